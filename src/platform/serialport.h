// The serial port as the window sees it: open by name, write a whole frame, read everything
// received, and two notifications on the user-interface thread: bytes arrived, and the device
// went away (the port has then closed itself).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace platform {

class SerialPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialPort() override = default;

    virtual bool Active() const = 0;
    // Opens the named port with the line settings (19200 8N1, no flow control, DTR and RTS
    // inactive). False when it cannot be opened; errorText then says why.
    virtual bool Open(const QString &name) = 0;
    virtual void Close() = 0;
    // Queues every byte for sending; true only when all of them were accepted.
    virtual bool WriteText(const QByteArray &bytes) = 0;
    // Returns and removes every received byte.
    virtual QByteArray ReadText() = 0;
    virtual QString portName() const = 0;
    virtual QString errorText() const { return m_error; }
    // True when the last failed Open was refused for lack of permission.
    virtual bool permissionDenied() const { return false; }

Q_SIGNALS:
    void RxChar(int count);
    // The device vanished (adapter pulled, far end closed); the port is closed already.
    void Lost();

protected:
    QString m_error;
};

} // namespace platform
