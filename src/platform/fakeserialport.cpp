/*
 * Stands in for a serial port in memory: accepted writes are logged and passed to a callback,
 * while injected bytes queue up, are announced by RxChar and leave through ReadChunk one chunk at
 * a time.
 */
#include "platform/fakeserialport.h"

namespace platform {

bool FakeSerialPort::Open(const QString &name) {
    // Runs before the refusal checks, so a refused open still leaves the earlier port closed.
    Close();
    m_error.clear();
    m_permissionDenied = denyOpen.contains(name);
    if (m_permissionDenied || failOpen.contains(name)) {
        m_error = m_permissionDenied ? QStringLiteral("Permission denied") : QStringLiteral("No such device");
        return false;
    }
    m_open = true;
    m_name = name;
    opened << name;
    if (onOpenChanged)
        onOpenChanged(name, true);
    return true;
}

void FakeSerialPort::Close() {
    if (!m_open)
        return;
    // Cleared before the callback, so a nested Close returns at once. Unread input is lost.
    m_open = false;
    m_input.clear();
    if (onOpenChanged)
        onOpenChanged(m_name, false);
}

bool FakeSerialPort::WriteText(const QByteArray &bytes) {
    if (!m_open || failWrites)
        return false;
    writes << bytes;
    writePorts << m_name;
    if (onWrite)
        onWrite(m_name, bytes);
    return true;
}

bool FakeSerialPort::ReadChunk(Received *out) {
    if (m_input.empty())
        return false;
    *out = std::move(m_input.front());
    m_input.pop_front();
    return true;
}

void FakeSerialPort::inject(const QByteArray &bytes) {
    if (!m_open || bytes.isEmpty())
        return;
    m_input.push_back(receivedNow(m_clock.get(), bytes));
    if (!holdDelivery)
        deliver();
}

void FakeSerialPort::deliver() {
    if (m_input.empty())
        return;
    // Counts the whole queue: held chunks of 3 and 5 bytes are announced as 8.
    qsizetype waiting = 0;
    for (const Received &r : m_input)
        waiting += r.bytes.size();
    Q_EMIT RxChar(int(waiting));
}

void FakeSerialPort::vanish() {
    if (!m_open)
        return;
    // Closing first means that handlers of Lost find the port inactive.
    Close();
    Q_EMIT Lost();
}

} // namespace platform
