#include "platform/forms/Application.h"

#include "platform/desktop/Progress.h"
#include "platform/qt/LauncherEntry.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace platform::Forms {

// The loop is Qt's own, so that a quit reaches it however it comes (QCoreApplication::quit, a
// desktop's quit action, the end of the session). Qt quits by closing every window first, and
// the loop ends when its form has closed, as it does when the form closes by itself. Qt's own
// quitting when the last window closes stays off: the quit it posts would meet a loop run
// later. While the loop runs, the progress of long work shows on the program's task-bar entry.
void Application::Run(Form& mainForm)
{
    Desktop::LauncherEntry taskBar;
    const Desktop::ProgressDisplayInUse progressShows(taskBar);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    mainForm.onClosed = [] { QCoreApplication::exit(0); };
    mainForm.Show();
    if (mainForm.IsOpen()) QCoreApplication::exec();
    mainForm.onClosed = nullptr;
}

} // namespace platform::Forms
