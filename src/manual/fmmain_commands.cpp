// Version, state, origin and balance commands.
#include "link/protocol.h"
#include "main/fmmain.h"
#include "manual/movecommand.h"

#include <initializer_list>

namespace {

// A version or state read waits this long for its replies, whatever the operator chose for moves.
constexpr qint32 kReadTimeOutMs = 5000;

const QString kVersionSent = QStringLiteral(" 버전 읽기 전송");
const QString kVersionFailed = QStringLiteral(" 버전 읽기 전송 실패");
const QString kStateSent = QStringLiteral(" 상태 읽기 전송");
const QString kStateFailed = QStringLiteral(" 상태 읽기 전송 실패");

// A read: the boxes its replies fill are emptied first; it is supervised like a manual command
// but shows no progress, starts no travel-time measurement and writes no journal line.
void sendRead(TFmMain &w, const QByteArray &frame, std::initializer_list<QLineEdit *> replyBoxes,
              const QString &sentText, const QString &failedText) {
    if (!w.requirePortOpen())
        return;
    for (QLineEdit *box : replyBoxes)
        box->clear();
    w._TxBuf = frame;
    w.armReplyTimeout(TFmMain::kTagManual, kReadTimeOutMs);
    const bool written = w.VaComm1->WriteText(w._TxBuf);
    w.SetPanel(2, written ? sentText : failedText);
    w.ButtonActive(TFmMain::kButtonsAll, !written);
}

} // namespace

void TFmMain::Bt_VerClick(QObject *) {
    sendRead(*this, wire::versionFrame(), {Ed_SPVer, Ed_BPVer}, kVersionSent, kVersionFailed);
}

void TFmMain::Bt_StateClick(QObject *) {
    sendRead(*this, wire::stateFrame(), {Ed_SPState, Ed_BPState, Ed_LPState}, kStateSent, kStateFailed);
}

void TFmMain::Bt_Org1Click(QObject *Sender) {
    MoveCommand cmd;
    if (Sender == Bt_Org1) {
        cmd = manual::origin1Move();
    } else if (Sender == Bt_Org2) {
        cmd = manual::origin2Move();
    } else if (Sender == Bt_Bal) {
        cmd = manual::balanceMove();
    } else {
        return;
    }
    if (requirePortOpen())
        manualMove(cmd);
}
