// Keeps the screen saver off while the program runs and puts back, at the end, the state it
// found at the start.
#pragma once

#include <QtGlobal>

namespace platform {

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
