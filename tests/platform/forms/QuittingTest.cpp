// A form closes and its message loop ends however a close or a quit comes; while a handler runs,
// the close waits until it has returned, and what was held for the window after it is dropped.
#include "platform/forms/Application.h"
#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/qt/NativeControl.h"
#include "platform/threading/LoopTurns.h"
#include "tests/support/Quits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace platform;
using Forms::EventArgs;
using Forms::EventHandler;
using Forms::Object;
using namespace std::chrono_literals;

// A form with one button, whose handler runs until the quit it asks for has come and some
// turns after it, and notes what it finds then.
class BusyForm : public Forms::Form {
public:
    explicit BusyForm(std::function<void(BusyForm&)> quit)
        : quit(std::move(quit))
    {
        ClientSize({ 120, 60 });
        button.Click += EventHandler(this, &BusyForm::Press);
        Controls().Add(button);
    }

    QWidget& Window() { return *Forms::NativeOf(*this).widget; }
    QAbstractButton& ButtonWidget()
    {
        return static_cast<QAbstractButton&>(*Forms::NativeOf(button).widget);
    }

    std::function<void(BusyForm&)> quit;
    Forms::Button button;
    int presses = 0;
    int disposals = 0;
    bool stayedOpenAfterTheQuit = false;

protected:
    void Dispose(bool disposing) override
    {
        ++disposals;
        Form::Dispose(disposing);
    }

private:
    void Press(Object*, EventArgs*)
    {
        ++presses;
        bool quitCame = false;
        QTimer::singleShot(0, [&] {
            ButtonWidget().click(); // a click made by code, held behind the handler
            quit(*this);
            quitCame = true;
        });
        Spin([&] { return quitCame; });
        int turns = 0;
        Spin([&] { return ++turns > 5; });
        stayedOpenAfterTheQuit = Window().isVisible() && disposals == 0;
    }

    // Long work that offers the loop turns, until `done` or a time no test waits for.
    static void Spin(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
            Threading::OfferLoopTurn(Threading::Step::Large);
        }
    }
};

TEST(Quitting, DuringAHandlerWaitsForItAndDropsWhatWasHeldAfter)
{
    struct Way {
        const char* name;
        std::function<void(BusyForm&)> quit;
    };
    std::vector<Way> ways { { "Close", [](BusyForm& form) { form.Close(); } } };
    for (const testing_support::WayToQuit& way : testing_support::QuitsFromOutside())
        ways.push_back({ way.name, [&way](BusyForm& form) { way.quit(form.Window()); } });
    for (const auto& way : ways) {
        BusyForm form(way.quit);
        QTimer::singleShot(0, [&] { QTest::mouseClick(&form.ButtonWidget(), Qt::LeftButton); });
        bool stuck = false; // the loop did not end with the quit: it is ended here
        QTimer watchdog;
        watchdog.callOnTimeout([&] {
            stuck = true;
            QCoreApplication::exit();
        });
        watchdog.start(20s);
        Forms::Application::Run(form);
        ASSERT_FALSE(stuck) << way.name;
        EXPECT_TRUE(form.stayedOpenAfterTheQuit) << way.name;
        EXPECT_FALSE(form.Window().isVisible()) << way.name;
        EXPECT_EQ(form.disposals, 1) << way.name;
        EXPECT_EQ(form.presses, 1) << way.name << ": the click held behind the handler ran";
    }
}

} // namespace
