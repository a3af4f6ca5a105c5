// The message ring that carries decoded replies from reception to the status pump.
#pragma once

#include <QString>
#include <QtGlobal>

// Posts a message: the tail moves to the next slot, which then takes kind, code and text.
// A full ring (99 pending) first gives up its oldest pending message, so that the newest are
// kept and the ring never wraps into reading as empty.
void _Msg_Post(qint32 kind, qint32 code, const QString &text);

namespace journal {

// The slot after i; slot 1 follows the last.
qint32 msgSuccessor(qint32 i);

struct RingMessage {
    qint32 kind = 0;
    qint32 code = 0;
    QString text;
};

// Takes the oldest pending message off the ring: the head moves to the next slot and its
// contents are copied to out. False, with nothing moved, when the ring is empty.
bool takeMessage(RingMessage &out);

} // namespace journal
