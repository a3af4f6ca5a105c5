// The serial port on QSerialPort.
#pragma once

#include "platform/serialport.h"

class QSerialPort;

namespace platform {

class QtSerialPort final : public SerialPort {
    Q_OBJECT
public:
    explicit QtSerialPort(QObject *parent = nullptr);
    ~QtSerialPort() override;

    bool Active() const override;
    bool Open(const QString &name) override;
    void Close() override;
    bool WriteText(const QByteArray &bytes) override;
    QByteArray ReadText() override;
    QString portName() const override;
    bool permissionDenied() const override { return m_permissionDenied; }

private:
    void onError(int error);
    void closeLost();

    QSerialPort *m_port;
    bool m_permissionDenied = false;
    bool m_lostPending = false;
};

} // namespace platform
