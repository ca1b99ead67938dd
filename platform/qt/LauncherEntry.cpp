#include "platform/qt/LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QVariantMap>

namespace platform::Desktop {

namespace {

// Whether a session bus is there to connect to, without asking D-Bus to start one: it would
// start a bus of its own for an X display that has none.
bool SessionBusThere()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(QDir(runtime).filePath("bus")).exists();
}

} // namespace

LauncherEntry::LauncherEntry()
    : application("application://" + QGuiApplication::desktopFileName() + ".desktop")
{
}

void LauncherEntry::Show(double share)
{
    Update(share, true);
}

void LauncherEntry::Hide(double share)
{
    Update(share, false);
}

void LauncherEntry::Update(double share, bool visible)
{
    if (!tried) {
        tried = true;
        connected = SessionBusThere() && QDBusConnection::sessionBus().isConnected();
    }
    if (!connected) return;
    // Any path under this prefix names the entry's sender; the entry is named by the argument.
    QString path = QGuiApplication::desktopFileName();
    path.replace(QLatin1Char('.'), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
    QDBusMessage update = QDBusMessage::createSignal("/com/canonical/unity/launcherentry/" + path,
        "com.canonical.Unity.LauncherEntry", "Update");
    update << application << QVariantMap { { "progress", share }, { "progress-visible", visible } };
    QDBusConnection::sessionBus().send(update);
}

} // namespace platform::Desktop
