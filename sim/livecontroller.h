// The simulated controller on real time: replies go out on single-shot timers after the delays
// the device model asks for. A transport derives from it and supplies the line.
#pragma once

#include "sim/device.h"

#include <QElapsedTimer>
#include <QObject>

namespace sim {

class LiveController : public QObject, protected Host {
    Q_OBJECT
public:
    Device &device() { return m_device; }
    // True while the line is open and the device answers on it.
    virtual bool isServing() const = 0;

Q_SIGNALS:
    // The device vanished: the line is closed and pending replies are dropped.
    void vanished();

protected:
    LiveController(const DeviceConfig &config, QObject *parent);

    // Puts bytes on the line now.
    virtual void writeLine(const QByteArray &bytes) = 0;
    virtual void closeLine() = 0;
    // Replies still waiting for their time are never sent.
    void dropPending() { ++m_generation; }

    void sendAfter(qint64 delayMs, const QByteArray &bytes) override;
    void hangUp() override;
    qint64 elapsedMs() const override { return m_started.elapsed(); }

private:
    Device m_device;
    quint64 m_generation = 0;
    QElapsedTimer m_started;
};

} // namespace sim
