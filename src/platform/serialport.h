// The serial port as the window sees it: open by name, write a whole frame, read what was
// received chunk by chunk with the moment each chunk arrived, and two notifications on the
// user-interface thread: bytes arrived, and the device went away (the port has then closed itself).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace platform {

class Clock;

// Bytes as the system handed them over, and when: the clock's counter and the wall clock (ms
// since the epoch) read at that moment. A travel time ends at its reply's counter, so whatever
// the window was doing when the bytes came is not part of it.
struct Received {
    QByteArray bytes;
    qint64 counter = 0;
    qint64 wallMs = 0;
};

// Bytes stamped with now: the counter of clock (the steady clock when null) and the wall clock.
Received receivedNow(const Clock *clock, QByteArray bytes = {});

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
    // Returns and removes the oldest chunk received; false when none waits.
    virtual bool ReadChunk(Received *out) = 0;
    // Returns and removes every received byte (the waiting chunks joined).
    QByteArray ReadText();
    // The counter value at which the last accepted write was handed to the system, or -1 when
    // this port does not take one.
    virtual qint64 lastWriteCounter() const { return -1; }
    // The clock whose counter stamps the chunks (the window's; the steady clock when none is set).
    void setClock(std::shared_ptr<const Clock> clock) { m_clock = std::move(clock); }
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
    std::shared_ptr<const Clock> m_clock;
};

} // namespace platform
