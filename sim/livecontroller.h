// The simulated controller on real time: replies go out on single-shot timers after the delays
// the device model asks for. A transport derives from it and supplies the line.
#pragma once

#include "sim/device.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

namespace sim {

class LiveController : public QObject, protected Host {
    Q_OBJECT
public:
    Device &device() { return m_device; }
    // True while the line is open and the device answers on it.
    virtual bool isServing() const = 0;
    // Holds every reply to its time on the steady clock to within microseconds: a timer wakes the
    // controller's thread a little early and the thread waits out the rest, so it suits a
    // controller on a thread of its own (a measurement), not one that shares the window's.
    void setPreciseHold(bool precise) { m_precise = precise; }
    // Told of every write to the line, right after it.
    std::function<void(const QByteArray &bytes)> onWritten;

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
    bool m_precise = false;
};

} // namespace sim
