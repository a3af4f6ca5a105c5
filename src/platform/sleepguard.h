// Keeps the PC from going to sleep while an endurance test runs: a sleeping PC suspends the USB
// serial adapter and ends the test.
#pragma once

#include <memory>

namespace platform {

class SleepGuard {
public:
    virtual ~SleepGuard() = default;
    // Both may be called any number of times; only a change of state reaches the system.
    virtual void hold() = 0;
    virtual void release() = 0;
};

class NullSleepGuard final : public SleepGuard {
public:
    void hold() override {}
    void release() override {}
};

// Windows: SetThreadExecutionState (system required, display free). Linux: a logind sleep
// inhibitor over the system bus, kept as the descriptor logind hands out and released by closing
// it; nothing where there is no system bus or no logind. Every D-Bus call has the short time-out
// of the screen-saver guard, so a hanging service costs at most that and the test goes on
// without the guard.
class SystemSleepGuard final : public SleepGuard {
public:
    SystemSleepGuard();
    ~SystemSleepGuard() override;
    void hold() override;
    void release() override;

private:
    struct Inhibitor;
    bool m_held = false;
    std::unique_ptr<Inhibitor> m_inhibitor;
};

} // namespace platform
