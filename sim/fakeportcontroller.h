// The simulated controller behind the in-memory serial port, on virtual time: it hears what the
// window writes while the port is open on the simulator's port name, and delivers its replies
// through the virtual clock, never inside the write itself.
#pragma once

#include "sim/device.h"

#include <QString>

#include <functional>
#include <set>

namespace platform {
class FakeSerialPort;
class VirtualClock;
} // namespace platform

namespace sim {

class FakePortController final : private Host {
public:
    // Attaches to port (chaining its onWrite and onOpenChanged callbacks) as the controller on
    // portName. Must be destroyed before the port and the clock.
    FakePortController(platform::FakeSerialPort &port, platform::VirtualClock &clock, QString portName,
                       DeviceConfig config = {});
    ~FakePortController() override;
    FakePortController(const FakePortController &) = delete;
    FakePortController &operator=(const FakePortController &) = delete;

    Device &device() { return m_device; }
    QString portName() const { return m_name; }
    // True after the device vanished, until it comes back. Opening its port fails meanwhile.
    bool vanished() const { return m_vanished; }
    // The device is back: its port opens again. It does not announce itself; call
    // device().powerOn() for that.
    void comeBack();

private:
    void sendAfter(qint64 delayMs, const QByteArray &bytes) override;
    void hangUp() override;
    qint64 elapsedMs() const override;
    bool servesOpenPort() const;
    void dropPending();

    platform::FakeSerialPort &m_port;
    platform::VirtualClock &m_clock;
    QString m_name;
    Device m_device;
    bool m_vanished = false;
    qint64 m_startCounter = 0;
    std::set<quint64> m_pending;
    std::function<void(const QString &, const QByteArray &)> m_prevOnWrite;
    std::function<void(const QString &, bool)> m_prevOnOpenChanged;
};

} // namespace sim
