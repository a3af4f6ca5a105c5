// Keeps the screen saver off while the program runs and puts back, at the end, the state it
// found at the start.
#pragma once

#include <QtGlobal>

#if defined(MORVIK_HAVE_DBUS) && !defined(Q_OS_WIN)
class QDBusConnection;
class QString;
#endif

namespace platform {

// The longest a call to a desktop service over D-Bus may take: a service that hangs must not
// hold up the start or the end of the program, which then goes on without the guard.
constexpr int kDBusTimeoutMs = 500;

#if defined(MORVIK_HAVE_DBUS) && !defined(Q_OS_WIN)
// Whether service is on the bus, asked with the short time-out; false without a bus.
bool dbusServiceRegistered(const QDBusConnection &bus, const QString &service);
#endif

class ScreenSaverGuard {
public:
    virtual ~ScreenSaverGuard() = default;
    virtual void suspend() = 0;
    virtual void restore() = 0;
};

class NullScreenSaverGuard final : public ScreenSaverGuard {
public:
    void suspend() override {}
    void restore() override {}
};

// Windows: the system setting (read first, written back at the end). Linux: an inhibit
// request to the session's screen saver over D-Bus, released at the end; nothing where no
// session bus exists.
class SystemScreenSaverGuard final : public ScreenSaverGuard {
public:
    ~SystemScreenSaverGuard() override { restore(); }
    void suspend() override;
    void restore() override;

private:
    bool m_suspended = false;
    bool m_wasActive = true;
    quint32 m_cookie = 0;
    bool m_haveCookie = false;
};

} // namespace platform
