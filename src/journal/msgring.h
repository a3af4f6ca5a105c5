// The message ring that carries decoded replies from reception to the status pump.
#pragma once

#include <QString>
#include <QtGlobal>

namespace journal {
// Where the status pump shows a message of the ring (_Msg_Kind): the message panel, the status
// list or the travel-time list. Any other kind is dropped.
enum MessageKind : qint32 { kPanelMessage = 0, kStatusMessage = 1, kTimeMessage = 2 };
} // namespace journal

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
