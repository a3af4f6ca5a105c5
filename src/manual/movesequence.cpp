// The steps every move command shares, whoever sends it.
#include "link/protocol.h"
#include "main/fmmain.h"
#include "manual/movecommand.h"

TFmMain::MoveCommand manual::motionMove(const link::MotionCode &code, const QString &statusText) {
    TFmMain::MoveCommand cmd;
    cmd.frame = link::motionFrame(code);
    cmd.journalText = link::motionCommandText(cmd.frame);
    cmd.statusText = statusText;
    const link::CoordinateTexts boxes = link::coordinateTexts(cmd.frame);
    for (int i = 0; i < 5; ++i)
        cmd.boxes[i] = boxes.po[i];
    return cmd;
}

bool TFmMain::requirePortOpen() {
    if (VaComm1->Active())
        return true;
    SetPanel(2, QStringLiteral(" 통신 포트가 닫혀 있습니다."));
    return false;
}

bool TFmMain::sendMoveCommand(const MoveCommand &cmd, qint32 tag) {
    armReplyTimeout(tag, selectedTimeOutMs());
    startProgressDisplay();
    const QString journalLine = link::timeStamp() + cmd.journalText;
    _TxBuf = cmd.frame;
    QLineEdit *boxes[5] = {Ed_Po1, Ed_Po2, Ed_Po3, Ed_Po4, Ed_Po5};
    for (int i = 0; i < 5; ++i)
        boxes[i]->setText(cmd.boxes[i]);
    // Taken before the write, so the travel time includes it.
    startTravelMeasurement();
    const bool written = VaComm1->WriteText(_TxBuf);
    if (written) {
        Memo_Time->appendPlainText(journalLine);
        SetPanel(2, cmd.statusText);
        _log_save(journalLine);
    } else {
        SetPanel(2, QStringLiteral(" 이동 명령 전송 실패"));
    }
    return written;
}

void TFmMain::manualMove(const MoveCommand &cmd) {
    const bool written = sendMoveCommand(cmd, 1);
    ButtonActive(0, !written);
}
