/*
 * Blocks system sleep between hold() and release(), with m_held letting only the first of repeated
 * calls through. On Windows both calls switch one setting; on D-Bus hold() obtains a descriptor
 * from logind and keeps it in m_inhibitor, and release() destroys it. Elsewhere only the flag
 * changes.
 */
#include "platform/sleepguard.h"

#include "platform/screensaver.h"

#if defined(Q_OS_WIN)
#include "platform/win32/sleep_win32.h"
#elif defined(MORVIK_HAVE_DBUS)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#endif

namespace platform {

#if defined(MORVIK_HAVE_DBUS) && !defined(Q_OS_WIN)
namespace {
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

struct SystemSleepGuard::Inhibitor {
    // Sleep stays blocked while logind's descriptor is open; dropping it closes it.
    QDBusUnixFileDescriptor fd;
};
#else
// Empty, but still needed: unique_ptr can only destroy a complete type.
struct SystemSleepGuard::Inhibitor {};
#endif

SystemSleepGuard::SystemSleepGuard() = default;

SystemSleepGuard::~SystemSleepGuard() {
    release();
}

void SystemSleepGuard::hold() {
    if (m_held)
        return;
    // Stays set even when the request below fails, so the next attempt comes only after a
    // release().
    m_held = true;
#if defined(Q_OS_WIN)
    win32::holdSleepOff(true);
#elif defined(MORVIK_HAVE_DBUS)
    QDBusConnection bus = QDBusConnection::systemBus();
    // The lock arrives as a file descriptor, so a bus connection that cannot pass one is of no
    // use.
    if (!(bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing) ||
        !dbusServiceRegistered(bus, kLogin))
        return;
    QDBusInterface manager(kLogin, kLoginPath, kLoginManager, bus);
    manager.setTimeout(kDBusTimeoutMs);
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        manager.call(QStringLiteral("Inhibit"), QStringLiteral("sleep"), QStringLiteral("Morvik"),
                     QStringLiteral("endurance test running"), QStringLiteral("block"));
    // The copy shares the reply's descriptor and keeps it open once the reply is gone.
    if (reply.isValid() && reply.value().isValid())
        m_inhibitor = std::make_unique<Inhibitor>(Inhibitor{reply.value()});
#endif
}

void SystemSleepGuard::release() {
    if (!m_held)
        return;
    m_held = false;
#if defined(Q_OS_WIN)
    win32::holdSleepOff(false);
#endif
    // Does nothing when hold() obtained no descriptor.
    m_inhibitor.reset();
}

} // namespace platform
