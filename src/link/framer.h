// Reassembles reply frames from the byte chunks the serial port delivers. The controller starts
// a frame with 'S' and ends it with 'E'; its power-on notice is the two bytes "SP".
#pragma once

#include <QByteArray>

namespace wire {

// The assembly buffer holds at most this many bytes; one more ordinary byte empties it.
constexpr qsizetype kRxBufLimit = 1024;

// Walks one received chunk. The buffer it assembles into belongs to the caller and keeps the
// unfinished frame between chunks; the chunk must outlive the framer.
//
//     wire::Framer framer(rxBuf, chunk);
//     while (framer.next(frame))
//         decode(frame);
class Framer {
public:
    Framer(QByteArray &buffer, const QByteArray &chunk)
        : m_buf(buffer), m_p(chunk.constData()), m_end(chunk.constData() + chunk.size()) {}

    // Takes bytes until a frame completes and stores it in frame (the assembled bytes followed
    // by the byte that ended it); false once the chunk is used up without completing one.
    bool next(QByteArray &frame);

private:
    void appendOrdinary(const char *from, const char *to);
    static void storeFrame(QByteArray &frame, const char *body, qsizetype bodySize, char last);

    QByteArray &m_buf;
    const char *m_p;
    const char *m_end;
};

} // namespace wire
