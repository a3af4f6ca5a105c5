// The serial port on QSerialPort, read on a thread of its own. The reader thread owns the
// QSerialPort: it stamps every chunk the moment the system hands it over and queues it; the
// window's thread is told that bytes wait and takes them in order with their stamps. Opening and
// closing are handed to the reader thread and waited for, so they keep their synchronous results.
// A write goes to the system from the window's thread itself, without waking the reader, and is
// stamped there as the system has taken it (where the system does not allow that, Windows, it is
// handed to the reader thread and waited for like opening).
#pragma once

#include "platform/serialport.h"

#include <QThread>

namespace platform {

class SerialReader;

class QtSerialPort final : public SerialPort {
    Q_OBJECT
public:
    explicit QtSerialPort(QObject *parent = nullptr);
    ~QtSerialPort() override;

    bool Active() const override { return m_open; }
    bool Open(const QString &name) override;
    void Close() override;
    bool WriteText(const QByteArray &bytes) override;
    bool ReadChunk(Received *out) override;
    qint64 lastWriteCounter() const override { return m_lastWriteCounter; }
    QString portName() const override { return m_name; }
    bool permissionDenied() const override { return m_permissionDenied; }

private Q_SLOTS:
    // Called from the reader thread, queued, with no arguments: what they concern waits in the
    // reader's shared state. Bytes wait; the reader closed a device that went away.
    void deliver();
    void lost();

private:
    QThread m_thread;
    SerialReader *m_reader = nullptr;
    bool m_open = false;
    bool m_permissionDenied = false;
    QString m_name;
    qint64 m_lastWriteCounter = -1;
    // Chunks the window's handler may still take in the delivery under way; -1 outside one.
    qsizetype m_batchLeft = -1;
};

} // namespace platform
