// The simulated controller on a real serial port, for a program on another machine (or another
// port of this one) connected through a null-modem cable.
#pragma once

#include "sim/livecontroller.h"

#include <QString>

namespace platform {
class QtSerialPort;
}

namespace sim {

class SerialController final : public LiveController {
    Q_OBJECT
public:
    explicit SerialController(const DeviceConfig &config = {}, QObject *parent = nullptr);

    // Opens the port at 19200 baud, 8N1, no flow control. False, with error set, on failure.
    bool open(const QString &portName, QString *error = nullptr);
    bool isServing() const override;

Q_SIGNALS:
    // The port itself went away (adapter pulled); it is closed.
    void lost();

private:
    void writeLine(const QByteArray &bytes) override;
    void closeLine() override;

    platform::QtSerialPort *m_port;
};

} // namespace sim
