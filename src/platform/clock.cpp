#include "platform/clock.h"

#include "func/func.h"
#include "platform/timer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <limits>

namespace platform {

qint64 wallClockMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

QString timeStamp() {
    return timeStampAt(wallClockMs());
}

QString timeStampAt(qint64 ms) {
    // Turning the clock into local date and time is most of what decoding a reply costs, and the
    // text changes once a second: keep the text of the last second asked for. Local time
    // (daylight saving included) only ever changes on a whole second, so the kept text is exact.
    static qint64 keptSecond = std::numeric_limits<qint64>::min();
    static QString kept;
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != keptSecond) {
        kept = timeStampText(QDateTime::fromMSecsSinceEpoch(second * 1000));
        keptSecond = second;
    }
    return kept;
}

void Clock::processEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

qint64 RealClock::counter() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RealClock::sleepMs(int ms) {
    QThread::msleep(static_cast<unsigned long>(std::max(ms, 0)));
}

void VirtualClock::sleepMs(int ms) {
    advance(ms);
}

void VirtualClock::advance(qint64 ms) {
    advanceToNs(m_nowNs + ms * 1000000);
}

quint64 VirtualClock::callAfter(qint64 delayMs, std::function<void()> fn) {
    const quint64 id = m_nextId++;
    m_calls.emplace(id, Call{m_nowNs + std::max<qint64>(delayMs, 0) * 1000000, std::move(fn)});
    return id;
}

void VirtualClock::cancel(quint64 id) {
    m_calls.erase(id);
}

VirtualClock::~VirtualClock() {
    for (Timer *t : m_timers)
        t->m_virtual = nullptr;
}

void VirtualClock::attach(Timer *t) {
    if (std::find(m_timers.begin(), m_timers.end(), t) == m_timers.end())
        m_timers.push_back(t);
}

void VirtualClock::detach(Timer *t) {
    m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), t), m_timers.end());
}

void VirtualClock::advanceToNs(qint64 targetNs) {
    // Handlers may advance the clock themselves (the port search sleeps inside a timer tick), so
    // every pass looks afresh for the earliest due event and never moves time backwards.
    for (;;) {
        qint64 best = targetNs + 1;
        Timer *bestTimer = nullptr;
        quint64 bestCall = 0;
        for (Timer *t : m_timers) {
            if (t->Enabled() && t->m_dueNs < best && !t->m_firing) {
                best = t->m_dueNs;
                bestTimer = t;
            }
        }
        for (const auto &[id, call] : m_calls) {
            if (call.dueNs < best) {
                best = call.dueNs;
                bestTimer = nullptr;
                bestCall = id;
            }
        }
        if (best > targetNs)
            break;
        m_nowNs = std::max(m_nowNs, best);
        if (bestTimer) {
            bestTimer->m_dueNs = m_nowNs + qint64(std::max(bestTimer->Interval(), 1)) * 1000000;
            bestTimer->fire();
        } else {
            auto fn = std::move(m_calls.at(bestCall).fn);
            m_calls.erase(bestCall);
            fn();
        }
        processEvents();
    }
    m_nowNs = std::max(m_nowNs, targetNs);
}

} // namespace platform
