/*
 * Each build gets one of three guards: a system setting switched off and put back, an inhibit
 * request exchanged for a cookie over the session bus, or bare bookkeeping. In the first two,
 * m_suspended turns repeated calls into no-ops. On D-Bus the cookie links the pair: suspend()
 * stores it and restore() hands it back.
 */
#include "platform/screensaver.h"

#if defined(Q_OS_WIN)
#include "platform/win32/screensaver_win32.h"
#elif defined(MORVIK_HAVE_DBUS)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QString>
#endif

namespace platform {

#if defined(Q_OS_WIN)
void SystemScreenSaverGuard::suspend() {
    if (m_suspended)
        return;
    // Stored by the first call only: a repeat would overwrite the remembered state with the one
    // set here.
    m_wasActive = win32::switchOffScreenSaver();
    m_suspended = true;
}

void SystemScreenSaverGuard::restore() {
    if (!m_suspended)
        return;
    win32::restoreScreenSaver(m_wasActive);
    m_suspended = false;
}
#elif defined(MORVIK_HAVE_DBUS)
namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
} // namespace

bool dbusServiceRegistered(const QDBusConnection &bus, const QString &service) {
    if (!bus.isConnected() || !bus.interface())
        return false;
    QDBusConnectionInterface *daemon = bus.interface();
    const int before = daemon->timeout();
    // The connection owns this interface and shares it with its other users, so the time-out is
    // put back after the call.
    daemon->setTimeout(kDBusTimeoutMs);
    const QDBusReply<bool> registered = daemon->isServiceRegistered(service);
    daemon->setTimeout(before);
    return registered.isValid() && registered.value();
}

void SystemScreenSaverGuard::suspend() {
    if (m_suspended)
        return;
    // Set before anything can fail: without the service, later calls return at once until
    // restore() has run.
    m_suspended = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!dbusServiceRegistered(bus, kService))
        return;
    QDBusInterface saver(kService, kPath, kService, bus);
    saver.setTimeout(kDBusTimeoutMs);
    const QDBusReply<quint32> reply =
        saver.call(QStringLiteral("Inhibit"), QStringLiteral("morvik"), QStringLiteral("bench test running"));
    if (reply.isValid()) {
        m_cookie = reply.value();
        // A flag of its own, so that a cookie of 0 is released too.
        m_haveCookie = true;
    }
}

void SystemScreenSaverGuard::restore() {
    if (!m_suspended)
        return;
    m_suspended = false;
    if (!m_haveCookie)
        return;
    m_haveCookie = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusInterface saver(kService, kPath, kService, bus);
    saver.setTimeout(kDBusTimeoutMs);
    saver.call(QStringLiteral("UnInhibit"), m_cookie);
}
#else
void SystemScreenSaverGuard::suspend() {
    m_suspended = true;
}
void SystemScreenSaverGuard::restore() {
    m_suspended = false;
}
#endif

} // namespace platform
