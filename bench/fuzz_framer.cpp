// libFuzzer target for the reply framer and decoder: arbitrary bytes cut into arbitrary chunks.
//
// The first input byte chooses how the rest is cut (one chunk, single bytes, or pseudo-random
// sizes up to a cap). Every chunk is copied into its own exactly sized heap block, and every frame
// into another, so that AddressSanitizer sees a read one byte past either. The target is built
// with Qt's assertions forced on, so an index outside a QByteArray aborts too.
//
// What must hold, checked after every frame and every chunk:
// - the frames and the buffer left over equal those of a byte-at-a-time model of the framing
//   rules ('S' restarts, 'E' ends whatever is held, 'P' right after a lone 'S' is the power-on
//   notice, an ordinary byte that finds more than 1024 bytes held empties the buffer and is lost);
// - the buffer never holds more than 1025 bytes, never holds an 'E', and holds an 'S' at most as
//   its first byte;
// - a frame is "SP", or it ends with its only 'E'. Before that 'E' an 'S' can stand only first:
//   a frame that does not start with 'S' (bytes that came without one) holds no 'S' at all. A
//   frame is at most 1026 bytes; an 'S'-frame never has 'P' as its second byte;
// - decoding changes at most the flag byte of the frame; a frame that does not start with 'S'
//   means nothing; a decoded motion reply's flag byte is '0' or '1' and its motion is the five
//   bytes after the 'S'.
#include "link/decoder.h"
#include "link/framer.h"

#include "fuzzcheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using fuzz::check;
using fuzz::fail;

// The framing rules one byte at a time, written for clarity rather than speed.
struct ByteModel {
    QByteArray buffer;

    // True when b completes a frame, which is then stored in frame.
    bool take(char b, QByteArray &frame) {
        if (b == 'S') {
            buffer = QByteArray(1, 'S');
            return false;
        }
        if (b == 'E' || (b == 'P' && buffer == "S")) {
            frame = buffer + b;
            buffer.clear();
            return true;
        }
        if (buffer.size() > wire::kRxBufLimit)
            buffer.clear();
        else
            buffer.append(b);
        return false;
    }
};

void checkBuffer(const QByteArray &buffer) {
    check(buffer.size() <= wire::kRxBufLimit + 1, "buffer above 1025 bytes", buffer);
    check(!buffer.contains('E'), "buffer holds an E", buffer);
    check(buffer.lastIndexOf('S') <= 0, "buffer holds an S after its first byte", buffer);
}

void checkFrame(const QByteArray &frame) {
    check(frame.size() <= wire::kRxBufLimit + 2, "frame above 1026 bytes", frame);
    if (frame == "SP")
        return;
    check(frame.endsWith('E'), "frame ends neither in E nor is SP", frame);
    check(frame.indexOf('E') == frame.size() - 1, "frame holds an E before its end", frame);
    check(frame.lastIndexOf('S') <= 0, "frame holds an S after its first byte", frame);
    if (frame.startsWith('S'))
        check(frame.size() < 2 || frame.at(1) != 'P', "S-frame with P second", frame);
}

void checkDecoded(const QByteArray &frame) {
    // An exactly sized copy: a read past the frame's end lands in ASan's red zone.
    const qsizetype n = frame.size();
    std::unique_ptr<char[]> exact(new char[size_t(n)]);
    std::memcpy(exact.get(), frame.constData(), size_t(n));
    const QByteArray view = QByteArray::fromRawData(exact.get(), n);
    const wire::DecodedReply d = wire::decodeReply(view, QStringLiteral("T "));

    check(d.frame.size() == n, "decoding changed the frame's length", frame);
    for (qsizetype i = 0; i < n; ++i)
        check(i == 5 || d.frame.at(i) == frame.at(i), "decoding changed a byte other than the flag", frame);
    if (!frame.startsWith('S')) {
        check(!d.recognised() && !d.setsMotion && d.stop == wire::StopMeasurement::Never,
              "a frame without a leading S meant something", frame);
        return;
    }
    for (const wire::ReplyEffect &e : d.effects) {
        if (e.flag != wire::ReplyFlag::MotionDone)
            continue;
        const char flag = d.frame.at(5);
        check(flag == '0' || flag == '1', "motion reply flag byte is neither 0 nor 1", frame);
        check(d.setsMotion && d.motion == d.frame.mid(1, 5), "motion reply confirms another motion", frame);
    }
    if (d.stop == wire::StopMeasurement::AfterPost)
        check(n >= 5, "a frame below five bytes stopped the measurement after its posts", frame);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const char *in = reinterpret_cast<const char *>(data + 1);
    const qsizetype total = qsizetype(size - 1);
    const qsizetype cap = fuzz::chunkCap(mode, 4096);
    const uint32_t seed = mode >> 3;

    QByteArray buffer;
    QByteArray frame;
    ByteModel model;
    QByteArray modelFrame;
    fuzz::forEachChunk(in, total, cap, seed, [&](const char *bytes, qsizetype len) {
        const QByteArray chunk = QByteArray::fromRawData(bytes, len);

        // The model's frames for this chunk, in order, to compare against the framer's.
        std::vector<QByteArray> expected;
        for (qsizetype i = 0; i < len; ++i)
            if (model.take(bytes[i], modelFrame))
                expected.push_back(modelFrame);

        wire::Framer framer(buffer, chunk);
        size_t count = 0;
        while (framer.next(frame)) {
            checkBuffer(buffer);
            checkFrame(frame);
            check(count < expected.size() && expected[count] == frame, "frame differs from the byte model",
                  frame);
            ++count;
            checkDecoded(frame);
        }
        check(count == expected.size(), "framer completed fewer frames than the byte model", chunk);
        checkBuffer(buffer);
        check(buffer == model.buffer, "buffer differs from the byte model", buffer);
        return true;
    });
    return 0;
}
