#include "sim/livecontroller.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace sim {

LiveController::LiveController(const DeviceConfig &config, QObject *parent)
    : QObject(parent), m_device(*this, config) {
    m_started.start();
}

void LiveController::sendAfter(qint64 delayMs, const QByteArray &bytes) {
    if (!isServing())
        return;
    const quint64 generation = m_generation;
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(delayMs, 1)), Qt::PreciseTimer, this,
                       [this, generation, bytes] {
                           if (generation == m_generation && isServing())
                               writeLine(bytes);
                       });
}

void LiveController::hangUp() {
    dropPending();
    closeLine();
    Q_EMIT vanished();
}

} // namespace sim
