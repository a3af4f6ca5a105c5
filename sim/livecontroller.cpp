#include "sim/livecontroller.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace sim {

LiveController::LiveController(const DeviceConfig &config, QObject *parent)
    : QObject(parent), m_device(*this, config) {
    m_started.start();
}

void LiveController::sendAfter(qint64 delayMs, const QByteArray &bytes) {
    if (!isServing())
        return;
    const quint64 generation = m_generation;
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    // A timer can fire late by a little over a millisecond and by about a thousandth of its
    // interval; a precise hold wakes that much earlier and waits out the rest on the clock.
    const qint64 early = m_precise ? std::min<qint64>(delayMs, 2 + delayMs / 200) : 0;
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(delayMs - early, m_precise ? 0 : 1)),
                       Qt::PreciseTimer, this, [this, generation, bytes, due] {
                           if (generation != m_generation || !isServing())
                               return;
                           if (m_precise) {
                               std::this_thread::sleep_until(due - std::chrono::microseconds(200));
                               while (std::chrono::steady_clock::now() < due) {
                               }
                           }
                           writeLine(bytes);
                           if (onWritten)
                               onWritten(bytes);
                       });
}

void LiveController::hangUp() {
    dropPending();
    closeLine();
    Q_EMIT vanished();
}

} // namespace sim
