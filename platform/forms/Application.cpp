#include "platform/forms/Application.h"

#include <QEventLoop>
#include <QGuiApplication>

namespace platform::Forms {

void Application::Run(Form& mainForm)
{
    // This loop ends with its form, and no other: Qt's own quitting when the last window
    // closes would stop loops that run later.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QEventLoop loop;
    mainForm.onClosed = [&loop] { loop.quit(); };
    mainForm.Show();
    if (mainForm.IsOpen()) loop.exec();
    mainForm.onClosed = nullptr;
}

} // namespace platform::Forms
