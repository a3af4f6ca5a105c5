// An in-memory serial port for tests and the in-process simulator: records every write,
// delivers injected bytes as received (on the caller's thread, stamped with the clock set, so
// a virtual clock gives its virtual counter), and can refuse an open or a write.
#pragma once

#include "platform/serialport.h"

#include <QList>
#include <QSet>

#include <deque>

#include <functional>

namespace platform {

class FakeSerialPort final : public SerialPort {
    Q_OBJECT
public:
    using SerialPort::SerialPort;

    bool Active() const override { return m_open; }
    bool Open(const QString &name) override;
    void Close() override;
    bool WriteText(const QByteArray &bytes) override;
    bool ReadChunk(Received *out) override;
    QString portName() const override { return m_name; }
    bool permissionDenied() const override { return m_permissionDenied; }

    // Received bytes: stamped now, appended to the input and announced at once (or, while
    // holdDelivery is set, when deliver() is called: a window busy elsewhere meanwhile).
    void inject(const QByteArray &bytes);
    void deliver();
    bool holdDelivery = false;
    // The device goes away: the port closes and says so.
    void vanish();

    // Ports whose open fails (as if missing or held by another program).
    QSet<QString> failOpen;
    // Ports whose open fails for lack of permission.
    QSet<QString> denyOpen;
    // Writes from now on fail while this is true.
    bool failWrites = false;
    // Writes accepted, in order, and the ports they went to.
    QList<QByteArray> writes;
    QStringList writePorts;
    // Every successful open, in order.
    QStringList opened;
    // Called after each accepted write with the open port's name (for a device model).
    std::function<void(const QString &port, const QByteArray &bytes)> onWrite;
    // Called whenever the port opens or closes.
    std::function<void(const QString &port, bool open)> onOpenChanged;

private:
    bool m_open = false;
    bool m_permissionDenied = false;
    QString m_name;
    std::deque<Received> m_input;
};

} // namespace platform
