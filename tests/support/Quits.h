#pragma once
// The ways a quit comes to a window from outside the program's own code: the window frame's
// close, a quit asked of Qt, and the Quit event that the session manager sends as the session
// ends. Each must end the message loop as the program's own close does.

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <functional>
#include <vector>

namespace testing_support {

struct WayToQuit {
    const char* name;
    std::function<void(QWidget& window)> quit;
};

inline const std::vector<WayToQuit>& QuitsFromOutside()
{
    static const std::vector<WayToQuit> ways {
        { "the frame", [](QWidget& window) { window.close(); } },
        { "QCoreApplication::quit", [](QWidget&) { QCoreApplication::quit(); } },
        { "the session's Quit",
            [](QWidget&) {
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            } },
    };
    return ways;
}

} // namespace testing_support
