/*
 * Turns the bytes of a command stream into timed replies. receive() cuts the stream into frames,
 * and command() recognises them, applies the faults that are due, moves the plates and hands the
 * answer to send(), which splits it and gives the pieces to the host. One-shot faults wait in
 * members until the next recognised command takes them, while recurring ones follow from the
 * command count.
 */
#include "sim/device.h"

#include "link/protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace sim {

const QByteArray kNoise = QByteArray::fromHex("007F2345FF");

namespace {
constexpr int kMotionFrameSize = 7;
// Origin 1 has no motion code on the wire; the plates stand at the middle of every axis.
constexpr Device::Position kOrigin1{7, 7, 7};

QByteArray reply(std::initializer_list<char> body) {
    QByteArray f;
    f.append(wire::kRepStart);
    for (char c : body)
        f.append(c);
    f.append(wire::kEnd);
    return f;
}

QByteArray versionFrame(const BoardVersion &v) {
    return reply({'V', char(v.year), char(v.month), char(v.day), char(v.version), v.board});
}

QByteArray stateFrame(quint8 value, char board) {
    return reply({wire::kSideRight, 'O', char(value), board});
}

// The size is tested first, so that the indexing of bytes 4 and 5 stays inside the frame.
bool isMotionFrame(const QByteArray &f) {
    return f.size() == kMotionFrameSize && (f[4] == wire::kSideRight || f[4] == wire::kSideLeft) &&
           (f[5] == wire::kFlagOff || f[5] == wire::kFlagOn);
}

// The test for n above 0 also keeps the remainder from dividing by zero. With n = 3, commands 3, 6
// and 9 match.
bool every(int n, int count) {
    return n > 0 && count % n == 0;
}
} // namespace

Device::Device(Host &host, DeviceConfig config)
    : m_host(host), m_config(config), m_random(config.jitterSeed) {}

void Device::receive(const QByteArray &bytes) {
    for (const char b : bytes) {
        // This comes before the test for being in a frame, so a start byte abandons a half-read
        // frame: "$C$VE" runs only "$VE".
        if (b == wire::kCmdStart) {
            m_frame = QByteArray(1, b);
            m_inFrame = true;
            continue;
        }
        if (!m_inFrame)
            continue;
        m_frame.append(b);
        // The end byte must be tested before the length, because a complete motion frame reaches
        // the limit of seven bytes with its 'E'.
        if (b == wire::kEnd) {
            m_inFrame = false;
            command(m_frame);
        } else if (m_frame.size() >= kMotionFrameSize) {
            // No command is this long: the frame is junk, and so is everything up to the next '$'.
            m_inFrame = false;
        }
    }
}

// The axis with the farthest to go sets the time. From 7, 7, 7 to 9, 4, 7 the largest change is 3,
// so the defaults give 300 + 150 * 3 = 750 ms, or 375 ms at speed 2.
qint64 Device::travelMs(Position from, Position to) const {
    const int steps =
        std::max({std::abs(from.po1 - to.po1), std::abs(from.po2 - to.po2), std::abs(from.po3 - to.po3)});
    const double speed = m_config.speed > 0 ? m_config.speed : 1.0;
    return std::llround(double(m_config.baseMs + m_config.stepMs * steps) / speed);
}

// Call it once for each move, since it advances m_moves. With 1 % per 1,000 moves and 500 moves
// made, 750 ms grows by 0.5 % to 754 ms. The floor of 1 catches noise that would push a short move
// to zero or below.
qint64 Device::worn(qint64 travelMs) {
    double ms = double(travelMs);
    // The moves made before this one have worn it.
    const double grown = m_config.driftPercentPerKMoves / 100.0 * double(m_moves++) / 1000.0 +
                         m_config.driftPercentPerHour / 100.0 * double(m_host.elapsedMs()) / 3600000.0;
    ms *= 1.0 + grown;
    if (m_config.jitterMs > 0.0)
        ms += std::normal_distribution<double>(0.0, m_config.jitterMs)(m_random);
    return std::max<qint64>(1, std::llround(ms));
}

void Device::command(const QByteArray &frame) {
    const bool motion = isMotionFrame(frame);
    const char letter = frame.size() == 3 ? frame[1] : 0;
    // Leaving before the count means that junk neither uses up a one-shot fault nor shifts the
    // commands on which recurring faults fall.
    if (!motion && letter != 'C' && letter != 'V' && letter != 'O' && letter != 'D')
        return;
    ++m_commands;
    if (onCommand)
        onCommand(frame);

    if (every(m_config.garbageEvery, m_commands))
        garbage(kNoise);
    const qint64 extra = std::exchange(m_extraDelay, 0);
    // The exchange stands left of the || so that it always runs. On the right, a command already
    // dropped by dropEvery would leave the flag set for the next one.
    const bool drop = std::exchange(m_dropNext, false) || every(m_config.dropEvery, m_commands);
    // A one-shot alarm wins over the recurring one. The mark for none is -1, because 0 is a code
    // that alarm() accepts.
    int alarmCode = std::exchange(m_alarmCode, -1);
    if (alarmCode < 0 && every(m_config.alarmEvery, m_commands))
        alarmCode = m_config.alarmCode;

    if (alarmCode >= 0) {
        // The controller stops where it stands and reports the alarm of its BP board.
        if (!drop)
            send(m_config.latencyMs + extra, stateFrame(quint8(alarmCode), 'B'));
        return;
    }

    qint64 delay = m_config.latencyMs;
    QByteArray answer;
    if (motion) {
        const Position to{quint8(frame[1]), quint8(frame[2]), quint8(frame[3])};
        // The travel time has to be taken before m_position changes, or the distance would be 0.
        delay = worn(travelMs(m_position, to));
        m_position = to;
        answer = frame;
        answer[0] = wire::kRepStart;
    } else if (letter == 'D') {
        delay = worn(travelMs(m_position, kOrigin1));
        m_position = kOrigin1;
        answer = reply({'I'});
    } else if (letter == 'C') {
        answer = reply({'C'});
    } else if (letter == 'V') {
        answer = versionFrame(m_config.sp) + versionFrame(m_config.bp);
    } else {
        answer = stateFrames();
    }
    if (!drop)
        send(delay + extra, answer);
}

QByteArray Device::stateFrames() const {
    QByteArray out = stateFrame(0, m_config.sp.board) + stateFrame(0, 'B');
    if (m_config.twoHand)
        out += stateFrame(0, wire::kSideLeft);
    return out;
}

void Device::powerOn() {
    const char notice[2] = {wire::kRepStart, wire::kPower};
    send(m_config.latencyMs, QByteArray(notice, 2));
}

void Device::overloadReleased() {
    send(m_config.latencyMs, reply({'F'}));
}

void Device::garbage(const QByteArray &bytes) {
    send(1, bytes);
}

// The half-read frame is cleared so that bytes received after a return cannot complete it.
void Device::vanish() {
    m_inFrame = false;
    m_frame.clear();
    m_host.hangUp();
}

void Device::alarm(quint8 code) {
    m_alarmCode = code;
}

void Device::dropNextReply() {
    m_dropNext = true;
}

// Delays add up until a command takes them: 100 and then 50 make the next reply 150 ms late.
void Device::delayNextReply(qint64 ms) {
    m_extraDelay += ms;
}

void Device::send(qint64 delayMs, const QByteArray &bytes) {
    if (m_config.silent || bytes.isEmpty())
        return;
    // With a chunk size of 3, a 7-byte reply leaves as 3, 3 and 1 bytes at delayMs, delayMs + 1
    // and delayMs + 2.
    const int chunk = m_config.chunkSize > 0 ? m_config.chunkSize : int(bytes.size());
    for (int at = 0, i = 0; at < bytes.size(); at += chunk, ++i)
        m_host.sendAfter(delayMs + i, bytes.mid(at, chunk));
}

} // namespace sim
