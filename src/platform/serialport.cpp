/*
 * Drains a port's waiting chunks through its ReadChunk, dropping their stamps, and stamps new
 * bytes from the given clock or one shared steady clock.
 */
#include "platform/serialport.h"

#include "platform/clock.h"

namespace platform {

QByteArray SerialPort::ReadText() {
    QByteArray out;
    Received chunk;
    while (ReadChunk(&chunk))
        out += chunk.bytes;
    return out;
}

Received receivedNow(const Clock *clock, QByteArray bytes) {
    static const RealClock steady;
    Received r;
    r.bytes = std::move(bytes);
    r.counter = (clock ? *clock : static_cast<const Clock &>(steady)).counter();
    r.wallMs = wallClockMs();
    return r;
}

} // namespace platform
