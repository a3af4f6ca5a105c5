// Time for the program: the performance counter, the short sleep of the port search, and the
// timers. Production runs on the steady clock and Qt's event loop; tests run on a virtual clock
// that they advance by hand, so that hours of a run take no wall time.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <vector>

namespace platform {

class Timer;

// The wall clock in ms since the epoch.
qint64 wallClockMs();
// The journal time stamp of now (timeStampText of the local date and time), and of a wall-clock
// time in ms since the epoch. The window's thread only: the text of the last second is kept.
QString timeStamp();
QString timeStampAt(qint64 ms);

class Clock {
public:
    virtual ~Clock() = default;
    // Performance counter value and its frequency (counts per second).
    virtual qint64 counter() const = 0;
    virtual qint64 frequency() const { return 1000000000; }
    // The counter in milliseconds.
    qint64 counterMs() const { return counter() / qMax<qint64>(1, frequency() / 1000); }
    // Process pending window messages (timer ticks, received bytes, input).
    virtual void processEvents();
    // Wait in place for about ms milliseconds.
    virtual void sleepMs(int ms) = 0;
    virtual bool isVirtual() const { return false; }
};

class RealClock final : public Clock {
public:
    qint64 counter() const override;
    void sleepMs(int ms) override;
};

// A clock that stands still until advanced. Timers created on it fire from advance(), in the
// order of their deadlines; scheduled calls (the in-process simulator's replies) likewise.
class VirtualClock final : public Clock {
public:
    // Timers may outlive the clock (children of a window whose members go first): they are told,
    // and then no longer reach for it.
    ~VirtualClock() override;
    qint64 counter() const override { return m_nowNs; }
    void sleepMs(int ms) override;
    bool isVirtual() const override { return true; }

    qint64 nowMs() const { return m_nowNs / 1000000; }
    // Moves time forward by ms, firing every timer and call that falls due on the way.
    void advance(qint64 ms);
    // Runs fn once when the clock reaches now + delayMs; returns an id for cancel().
    quint64 callAfter(qint64 delayMs, std::function<void()> fn);
    void cancel(quint64 id);
    bool hasPendingCalls() const { return !m_calls.empty(); }

private:
    friend class Timer;
    void attach(Timer *t);
    void detach(Timer *t);
    void advanceToNs(qint64 targetNs);

    qint64 m_nowNs = 0;
    quint64 m_nextId = 1;
    struct Call {
        qint64 dueNs;
        std::function<void()> fn;
    };
    std::map<quint64, Call> m_calls;
    std::vector<Timer *> m_timers;
};

} // namespace platform
