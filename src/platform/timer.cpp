#include "platform/timer.h"

#include "platform/clock.h"

namespace platform {

Timer::Timer(Clock *clock, QObject *parent) : QObject(parent) {
    if (clock && clock->isVirtual()) {
        m_virtual = static_cast<VirtualClock *>(clock);
        m_virtual->attach(this);
    }
    m_qtimer.setTimerType(Qt::PreciseTimer);
    connect(&m_qtimer, &QTimer::timeout, this, &Timer::fire);
}

Timer::~Timer() {
    if (m_virtual)
        m_virtual->detach(this);
}

void Timer::setEnabled(bool on) {
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on)
        restart();
    else
        m_qtimer.stop();
    emit enabledChanged(on);
}

void Timer::setInterval(int ms) {
    if (ms == m_interval)
        return;
    m_interval = ms;
    if (m_enabled)
        restart();
}

void Timer::restart() {
    if (m_virtual)
        m_dueNs = m_virtual->counter() + qint64(qMax(m_interval, 1)) * 1000000;
    else
        m_qtimer.start(qMax(m_interval, 1));
}

void Timer::fire() {
    // A tick that is still running (it may let window messages through) is not entered again
    // by its own timer.
    if (!OnTimer || m_firing)
        return;
    m_firing = true;
    OnTimer();
    m_firing = false;
}

} // namespace platform
