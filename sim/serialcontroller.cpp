/*
 * Joins the device model to a serial port: arriving bytes go straight to device().receive(),
 * writeLine() sends bytes out, and a lost port runs dropPending() before lost() is emitted.
 */
#include "sim/serialcontroller.h"

#include "platform/qtserialport.h"

namespace sim {

SerialController::SerialController(const DeviceConfig &config, QObject *parent)
    : LiveController(config, parent), m_port(new platform::QtSerialPort(this)) {
    connect(m_port, &platform::SerialPort::RxChar, this, [this] { device().receive(m_port->ReadText()); });
    connect(m_port, &platform::SerialPort::Lost, this, [this] {
        dropPending();
        Q_EMIT lost();
    });
}

// error may be null and is left untouched on success.
bool SerialController::open(const QString &portName, QString *error) {
    if (m_port->Open(portName))
        return true;
    if (error)
        *error = m_port->errorText();
    return false;
}

bool SerialController::isServing() const {
    return m_port->Active();
}

// The write's result is discarded, so the caller never learns of a failure.
void SerialController::writeLine(const QByteArray &bytes) {
    (void)m_port->WriteText(bytes);
}

void SerialController::closeLine() {
    dropPending();
    m_port->Close();
}

} // namespace sim
