// The steps every move command shares, whoever sends it.
#include "link/protocol.h"
#include "main/fmmain.h"
#include "manual/movecommand.h"

namespace {
const QString kOrigin1Journal = QStringLiteral("1원점 이동 명령");
const QString kOrigin1Sent = QStringLiteral(" 1원점 이동 전송");
const QString kOrigin2Sent = QStringLiteral(" 2원점 이동 전송");
const QString kBalanceJournal = QStringLiteral("1원점 발란스 명령");
const QString kBalanceSent = QStringLiteral(" 1원점 발란스 전송");
} // namespace

TFmMain::MoveCommand manual::motionMove(const link::MotionCode &code, const QString &statusText) {
    return motionMove(code.bytes(), statusText);
}

// The journal text and the boxes are read from the finished frame, not from code, so they show
// what is really sent.
TFmMain::MoveCommand manual::motionMove(const QByteArray &code, const QString &statusText) {
    TFmMain::MoveCommand cmd;
    cmd.frame = link::motionFrame(code);
    cmd.journalText = link::motionCommandText(cmd.frame);
    cmd.statusText = statusText;
    const link::CoordinateTexts boxes = link::coordinateTexts(cmd.frame);
    for (int i = 0; i < 5; ++i)
        cmd.boxes[i] = boxes.po[i];
    return cmd;
}

// Built without motionMove, because this frame has no coordinates to read; texts and boxes come
// from fixed values.
TFmMain::MoveCommand manual::origin1Move() {
    TFmMain::MoveCommand cmd;
    cmd.frame = link::origin1Frame();
    cmd.journalText = kOrigin1Journal;
    cmd.statusText = kOrigin1Sent;
    const link::CoordinateTexts boxes = link::origin1CoordinateTexts();
    for (int i = 0; i < 5; ++i)
        cmd.boxes[i] = boxes.po[i];
    return cmd;
}

TFmMain::MoveCommand manual::origin2Move() {
    return motionMove(link::kOrigin2, kOrigin2Sent);
}

// Only the journal text is replaced; the boxes still show the coordinates of the balance code.
TFmMain::MoveCommand manual::balanceMove() {
    TFmMain::MoveCommand cmd = motionMove(link::kBalance, kBalanceSent);
    cmd.journalText = kBalanceJournal;
    return cmd;
}

bool TFmMain::requirePortOpen() {
    if (VaComm1->Active())
        return true;
    SetPanel(2, QStringLiteral(" 통신 포트가 닫혀 있습니다."));
    return false;
}

bool TFmMain::sendMoveCommand(const MoveCommand &cmd, qint32 tag) {
    // The timeout is armed before the write, so it is already in place when a reply comes.
    armReplyTimeout(tag, selectedTimeOutMs());
    startProgressDisplay();
    // Stamped before the write, so the line carries the time of sending; it is used only if the
    // write succeeds.
    const QString journalLine = link::timeStamp() + cmd.journalText;
    _TxBuf = cmd.frame;
    QLineEdit *boxes[5] = {Ed_Po1, Ed_Po2, Ed_Po3, Ed_Po4, Ed_Po5};
    // The boxes take the target before the outcome is known, so they show it after a failed write
    // too.
    for (int i = 0; i < 5; ++i)
        boxes[i]->setText(cmd.boxes[i]);
    // Taken before the write, so the travel time includes it.
    startTravelMeasurement();
    const bool written = VaComm1->WriteText(_TxBuf);
    // A failed write leaves no journal line, neither on screen nor in the log; only the panel
    // tells of it.
    if (written) {
        Memo_Time->appendPlainText(journalLine);
        SetPanel(2, cmd.statusText);
        _log_save(journalLine);
    } else {
        SetPanel(2, QStringLiteral(" 이동 명령 전송 실패"));
    }
    return written;
}

// The buttons follow the write: a good one passes false, a failed one true.
void TFmMain::manualMove(const MoveCommand &cmd) {
    const bool written = sendMoveCommand(cmd, 1);
    ButtonActive(0, !written);
}
