// Throughput of the reply framer, alone and with the decoder as the window runs it (a time stamp
// read for every frame), on the controller's own traffic and on random bytes, in the chunk sizes
// a serial port delivers at 19200 baud and in large chunks. The reference is the line itself:
// 19200 baud, 8N1, carries at most 1920 bytes a second.
#include "benchutil.h"

#include "link/decoder.h"
#include "link/framer.h"
#include "link/protocol.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace {
constexpr double kLineBytesPerSecond = 1920.0;

// What a test bench receives: port-search, origin, version and state replies, many motion
// replies, now and then a power-on notice and an overload release.
QByteArray realisticTraffic(qsizetype size) {
    const QByteArray state = QByteArray::fromHex("53524f005045 53524f004245 53524f154c45");
    const QByteArray versions = QByteArray::fromHex("5356180b0c0c5045 5356180214 0a4245");
    QRandomGenerator random(1);
    QByteArray out;
    out.reserve(size + 64);
    while (out.size() < size) {
        const quint32 pick = random.bounded(100);
        if (pick < 70) {
            QByteArray m = QByteArray::fromHex("53070707523045");
            for (int i = 1; i <= 3; ++i)
                m[i] = char(2 + random.bounded(11));
            m[5] = random.bounded(2) ? '1' : '0';
            out += m;
        } else if (pick < 80) {
            out += state;
        } else if (pick < 88) {
            out += versions;
        } else if (pick < 95) {
            out += "SCE";
        } else if (pick < 98) {
            out += "SIE";
        } else if (pick < 99) {
            out += "SP";
        } else {
            out += "SFE";
        }
    }
    return out;
}

QByteArray randomBytes(qsizetype size) {
    QByteArray out(size, '\0');
    QRandomGenerator(2).fillRange(reinterpret_cast<quint32 *>(out.data()), size / 4);
    return out;
}

enum class Decode { No, FixedStamp, StampPerFrame };

// Bytes per second through the framer (and the decoder, unless No), in chunks of the given size;
// repeated until a second has passed.
double throughput(const QByteArray &data, qsizetype chunkSize, Decode decode) {
    std::vector<QByteArray> chunks;
    for (qsizetype at = 0; at < data.size(); at += chunkSize)
        chunks.push_back(data.mid(at, chunkSize));
    QByteArray buffer;
    QByteArray frame;
    const QString fixedStamp = platform::timeStamp();
    qint64 bytes = 0;
    qint64 recognised = 0;
    const auto t0 = bench::Clock::now();
    double elapsed = 0;
    do {
        for (const QByteArray &chunk : chunks) {
            wire::Framer framer(buffer, chunk);
            while (framer.next(frame)) {
                if (decode == Decode::No)
                    continue;
                const QString stamp = decode == Decode::FixedStamp ? fixedStamp : platform::timeStamp();
                recognised += wire::decodeReply(frame, stamp).recognised() ? 1 : 0;
            }
        }
        bytes += data.size();
        elapsed = bench::secondsSince(t0);
    } while (elapsed < 1.0);
    (void)recognised;
    return double(bytes) / elapsed;
}

void row(const char *name, const QByteArray &data, qsizetype chunk, Decode decode) {
    const double bps = throughput(data, chunk, decode);
    bench::figure(name, bps / 1e6, "MB/s",
                  QStringLiteral("%1x the line rate").arg(bps / kLineBytesPerSecond, 0, 'f', 0));
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QByteArray traffic = realisticTraffic(1 << 20);
    const QByteArray noise = randomBytes(4 << 20);

    bench::heading("Framer and decoder throughput (reference: the line, 1920 B/s)");
    row("framer, controller traffic, 8-byte chunks", traffic, 8, Decode::No);
    row("framer, controller traffic, 4096-byte chunks", traffic, 4096, Decode::No);
    row("framer, random bytes, 8-byte chunks", noise, 8, Decode::No);
    row("framer, random bytes, 4096-byte chunks", noise, 4096, Decode::No);
    row("framer+decoder, controller traffic, 8-byte", traffic, 8, Decode::StampPerFrame);
    row("framer+decoder, controller traffic, 4096-byte", traffic, 4096, Decode::StampPerFrame);
    row("framer+decoder, random bytes, 8-byte chunks", noise, 8, Decode::StampPerFrame);
    row("framer+decoder, random bytes, 4096-byte", noise, 4096, Decode::StampPerFrame);
    // The share of the time stamp: the same traffic with one stamp read beforehand.
    row("framer+decoder, traffic, stamp read once", traffic, 8, Decode::FixedStamp);
    return 0;
}
