#include "link/framer.h"

#include "link/protocol.h"

#include <cstring>

namespace wire {

namespace {
// The bytes that can start or end a frame; every other byte is appended as it is.
inline bool isMarker(char b) {
    return b == kRepStart || b == kEnd || b == kPower;
}
} // namespace

void Framer::appendOrdinary(const char *from, const char *to) {
    // Ordinary bytes are appended while the buffer holds at most kRxBufLimit bytes; the byte
    // that finds it fuller empties it and is lost, and assembly goes on after it.
    while (from != to) {
        const qsizetype size = m_buf.size();
        if (size > kRxBufLimit) {
            m_buf.resize(0);
            ++from;
            continue;
        }
        const qsizetype room = kRxBufLimit + 1 - size;
        const qsizetype n = qMin<qsizetype>(room, to - from);
        m_buf.append(from, n);
        from += n;
    }
}

void Framer::storeFrame(QByteArray &frame, const char *body, qsizetype bodySize, char last) {
    frame.resize(bodySize + 1);
    char *out = frame.data();
    if (bodySize > 0)
        std::memcpy(out, body, size_t(bodySize));
    out[bodySize] = last;
}

bool Framer::next(QByteArray &frame) {
    while (m_p != m_end) {
        const char *run = m_p;
        while (m_p != m_end && !isMarker(*m_p))
            ++m_p;
        if (run != m_p)
            appendOrdinary(run, m_p);
        if (m_p == m_end)
            break;

        const char b = *m_p++;
        if (b == kRepStart) {
            // Every 'S' starts a new frame; whatever was assembled before it is dropped. A frame
            // that lies whole in the chunk is taken from it directly.
            const char *start = m_p - 1;
            const char *q = m_p;
            while (q != m_end && !isMarker(*q))
                ++q;
            const qsizetype body = q - start;
            if (q != m_end && body <= kRxBufLimit + 1 && (*q == kEnd || (*q == kPower && body == 1))) {
                storeFrame(frame, start, body, *q);
                m_buf.resize(0);
                m_p = q + 1;
                return true;
            }
            m_buf.resize(1);
            m_buf[0] = kRepStart;
            appendOrdinary(m_p, q);
            m_p = q;
        } else if (b == kEnd || (m_buf.size() == 1 && m_buf.at(0) == kRepStart)) {
            // 'E' ends a frame whatever the buffer holds, even nothing; a 'P' right after the
            // 'S' is the power-on notice.
            storeFrame(frame, m_buf.constData(), m_buf.size(), b);
            m_buf.resize(0);
            return true;
        } else {
            appendOrdinary(m_p - 1, m_p);
        }
    }
    return false;
}

} // namespace wire
