// The message ring that carries decoded replies to the status pump.
#include "journal/msgring.h"

#include "func/func.h"

namespace {
qint32 successor(qint32 i) {
    return i >= DEF_Msg_Size ? 1 : i + 1;
}
} // namespace

void _Msg_Post(qint32 kind, qint32 code, const QString &text) {
    _Msg_Tail_Inx = successor(_Msg_Tail_Inx);
    _Msg_Kind[_Msg_Tail_Inx] = kind;
    _Msg_Code[_Msg_Tail_Inx] = code;
    _Msg_Buff[_Msg_Tail_Inx] = text;
}
