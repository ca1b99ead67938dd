// The process's start-up: brings Qt up and calls WinMain, whose result is the exit code. The
// program takes no arguments: Qt gets the program's name alone.
#include "platform/startup/AddressSpaceBudget.h"
#include "platform/startup/ProcessDefaults.h"
#include "platform/startup/StandardDescriptors.h"
#include "platform/startup/WarmUps.h"
#include "platform/startup/WinMain.h"
#include "platform/threading/AddressSpaceLeft.h"
#include "platform/threading/LoopTurns.h"
#include "platform/threading/WorkerPool.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Also the name of the desktop entry and of the icon, so that desktops match them up.
constexpr const char* kApplicationId = "org.segdraw.Segdraw";
constexpr int kShowDefault = 10; // the show state of a program started the ordinary way
// How long warm-ups that met a handler's turn wait before they look again.
constexpr std::chrono::milliseconds kPutOff { 1 };

// Qt's messages while it starts are kept until it has started. Without a display to open it
// ends with a fatal one, and would abort; the start-up then says so in one line of its own and
// ends the program with exit code 1, leaving no core file.
struct StartupMessage {
    QtMsgType type;
    const char* category; // Qt's categories are names that live as long as the program
    QString text;
};
std::vector<StartupMessage> startupMessages;

const char* Describe(const char* variable, std::string& value)
{
    const char* set = std::getenv(variable);
    value = variable;
    value += set ? "=" : " not set";
    if (set) value += set;
    return value.c_str();
}

void WhileQtStarts(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::string x11, wayland;
        std::fprintf(stderr, "segdraw: found no display to show its window on (%s, %s)\n",
            Describe("DISPLAY", x11), Describe("WAYLAND_DISPLAY", wayland));
        std::_Exit(1);
    }
    startupMessages.push_back({ type, context.category, text });
}

void AfterQtHasStarted(QtMessageHandler previous)
{
    qInstallMessageHandler(previous);
    for (const StartupMessage& message : startupMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category);
        qt_message_output(message.type, context, message.text);
    }
    startupMessages.clear();
}

// The device pixels of the windows shown.
std::size_t WindowPixels()
{
    std::size_t pixels = 0;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        const QSize device = (QSizeF(window->size()) * window->devicePixelRatioF()).toSize();
        pixels += std::size_t(device.width()) * std::size_t(device.height());
    }
    return pixels;
}

// Once the message loop runs and the window shows, and so, as a rule, before the first click can
// come: the workers where they have room, then the program's warm-ups, which start them first.
// Inside a handler's turn of the loop the warm-ups refuse to run, and are tried again later.
void ReadyForTheFirstClick()
{
    if (platform::Threading::InLoopsPartOfATurn()) {
        QTimer::singleShot(kPutOff, ReadyForTheFirstClick);
        return;
    }
    const platform::Startup::Readying& readying = platform::Startup::HandedDown();
    platform::Startup::BudgetWorkers(WindowPixels(), readying.readerBytes);
    platform::Startup::RunWarmUps(readying.warmUps);
}

QIcon ApplicationIcon()
{
    QIcon icon;
    for (const char* size : { "16", "32", "48", "64", "128", "256" })
        icon.addFile(QString(":/icons/%1.png").arg(size));
    return icon;
}

} // namespace

int main(int argc, char** argv)
{
    platform::Startup::OpenClosedStandardDescriptors();
    platform::Startup::SetProcessDefaults("segdraw");
    platform::Startup::NarrowThreadStacksUnderALimit();
    char name[] = "segdraw";
    char* qtArguments[] = { argc > 0 && argv[0] ? argv[0] : name, nullptr };
    int qtArgumentCount = 1;
    const QtMessageHandler previous = qInstallMessageHandler(WhileQtStarts);
    QApplication application(qtArgumentCount, qtArguments);
    AfterQtHasStarted(previous);
    QApplication::setApplicationName(name);
    QGuiApplication::setDesktopFileName(kApplicationId);
    QApplication::setWindowIcon(ApplicationIcon());
    // Under a limit on memory there are no workers until the window has shown at its size, which
    // tells whether they have room: nothing meanwhile makes memory for them.
    if (platform::Threading::MemoryLeft()) platform::Threading::WorkerPool::Shared().FollowTheCores(0);
    QTimer::singleShot(0, ReadyForTheFirstClick);

    char commandLine[] = "";
    return WinMain(nullptr, nullptr, commandLine, kShowDefault);
}
