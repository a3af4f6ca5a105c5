/*
 * Queues messages in a ring of global arrays, where the head is the slot read last and the tail
 * the slot written last.
 */
#include "journal/msgring.h"

#include "func/func.h"

namespace journal {

qint32 msgSuccessor(qint32 i) {
    return i >= DEF_Msg_Size ? 1 : i + 1;
}

bool takeMessage(RingMessage &out) {
    if (_Msg_Head_Inx == _Msg_Tail_Inx)
        return false;
    _Msg_Head_Inx = msgSuccessor(_Msg_Head_Inx);
    out.kind = _Msg_Kind[_Msg_Head_Inx];
    out.code = _Msg_Code[_Msg_Head_Inx];
    out.text = _Msg_Buff[_Msg_Head_Inx];
    return true;
}

} // namespace journal

void _Msg_Post(qint32 kind, qint32 code, const QString &text) {
    using journal::msgSuccessor;
    // Equal indexes mean empty, so one slot stays unused: a tail about to meet the head drops the
    // oldest message first.
    if (msgSuccessor(_Msg_Tail_Inx) == _Msg_Head_Inx)
        _Msg_Head_Inx = msgSuccessor(_Msg_Head_Inx);
    _Msg_Tail_Inx = msgSuccessor(_Msg_Tail_Inx);
    _Msg_Kind[_Msg_Tail_Inx] = kind;
    _Msg_Code[_Msg_Tail_Inx] = code;
    _Msg_Buff[_Msg_Tail_Inx] = text;
}
