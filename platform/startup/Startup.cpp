// The process's start-up: brings Qt up and calls WinMain, whose result is the exit code. The
// program takes no arguments: Qt gets the program's name alone.
#include "platform/startup/WinMain.h"

#include <QApplication>
#include <QIcon>

namespace {

// Also the name of the desktop entry and of the icon, so that desktops match them up.
constexpr const char* kApplicationId = "org.segdraw.Segdraw";
constexpr int kShowDefault = 10; // the show state of a program started the ordinary way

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
    char name[] = "segdraw";
    char* qtArguments[] = { argc > 0 && argv[0] ? argv[0] : name, nullptr };
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, qtArguments);
    QApplication::setApplicationName(name);
    QGuiApplication::setDesktopFileName(kApplicationId);
    QApplication::setWindowIcon(ApplicationIcon());

    char commandLine[] = "";
    return WinMain(nullptr, nullptr, commandLine, kShowDefault);
}
