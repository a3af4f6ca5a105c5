// Reassembling reply frames from the received bytes and decoding them.
#include "journal/msgring.h"
#include "link/decoder.h"
#include "link/framer.h"
#include "link/protocol.h"
#include "main/fmmain.h"
#include "platform/clock.h"

namespace {
QLineEdit *replyBox(TFmMain &w, wire::ReplyBox box) {
    switch (box) {
    case wire::ReplyBox::SPVer:
        return w.Ed_SPVer;
    case wire::ReplyBox::BPVer:
        return w.Ed_BPVer;
    case wire::ReplyBox::SPState:
        return w.Ed_SPState;
    case wire::ReplyBox::BPState:
        return w.Ed_BPState;
    case wire::ReplyBox::LPState:
        return w.Ed_LPState;
    case wire::ReplyBox::None:
        break;
    }
    return nullptr;
}

bool *replyFlag(TFmMain &w, wire::ReplyFlag flag) {
    switch (flag) {
    case wire::ReplyFlag::PortSearch:
        return &w._Comm_C_Flag;
    case wire::ReplyFlag::Origin1:
        return &w._Comm_I_Flag;
    case wire::ReplyFlag::Overload:
        return &w._Comm_F_Flag;
    case wire::ReplyFlag::Version:
        return &w._Comm_V_Flag;
    case wire::ReplyFlag::State:
        return &w._Comm_A_Flag;
    case wire::ReplyFlag::MotionDone:
        return &w._Comm_M_Flag;
    case wire::ReplyFlag::None:
        break;
    }
    return nullptr;
}
} // namespace

void TFmMain::VaComm1RxChar(QObject *, int) {
    // The framer works on _RxBuf itself, so an unfinished frame waits there for the next chunk;
    // each frame is decoded as soon as its last byte is taken, stamped with the arrival of the
    // chunk that completed it.
    platform::Received chunk;
    while (VaComm1->ReadChunk(&chunk)) {
        m_rxStamped = true;
        m_rxCounter = chunk.counter;
        m_rxWallMs = chunk.wallMs;
        wire::Framer framer(_RxBuf, chunk.bytes);
        while (framer.next(_RxData))
            _DataAnalysis();
    }
    m_rxStamped = false;
}

bool TFmMain::_DataAnalysis() {
    const wire::DecodedReply d =
        wire::decodeReply(_RxData, m_rxStamped ? platform::timeStampAt(m_rxWallMs) : platform::timeStamp());
    _RxData = d.frame;
    if (d.stop == wire::StopMeasurement::BeforePost)
        stopTravelMeasurement();
    if (d.setsMotion)
        _Comm_Motion = d.motion;
    for (const wire::ReplyEffect &e : d.effects) {
        if (QLineEdit *box = replyBox(*this, e.box))
            box->setText(e.boxText);
        if (bool *flag = replyFlag(*this, e.flag))
            *flag = true;
        _Msg_Post(e.kind, e.code, e.text);
    }
    if (d.stop == wire::StopMeasurement::AfterPost)
        stopTravelMeasurement();
    if (d.recognised())
        emit controllerReplied(m_rxStamped ? m_rxWallMs : platform::wallClockMs());
    return d.recognised();
}
