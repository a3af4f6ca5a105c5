// The steps every move command shares, whoever sends it.
#include "link/protocol.h"
#include "main/fmmain.h"
#include "manual/movecommand.h"
#include "platform/clock.h"

bool TFmMain::requirePortOpen() {
    if (VaComm1->Active())
        return true;
    SetPanel(2, QStringLiteral(" 통신 포트가 닫혀 있습니다."));
    return false;
}

bool TFmMain::sendMoveCommand(const MoveCommand &cmd, qint32 tag) {
    // A move still waiting for its outcome when the next one goes out will never be measured.
    finishMoveUnanswered(MoveRecord::Outcome::Timeout);
    armReplyTimeout(tag, selectedTimeOutMs());
    startProgressDisplay();
    const QString journalLine = platform::timeStamp() + cmd.journalText;
    _TxBuf = cmd.frame;
    QLineEdit *boxes[5] = {Ed_Po1, Ed_Po2, Ed_Po3, Ed_Po4, Ed_Po5};
    for (int i = 0; i < 5; ++i)
        boxes[i]->setText(cmd.boxes[i]);
    // Taken before the write, and taken again where the port stamps the moment the system took
    // the frame.
    startTravelMeasurement();
    const bool written = VaComm1->WriteText(_TxBuf);
    if (written && VaComm1->lastWriteCounter() >= 0)
        _Tick_Start = VaComm1->lastWriteCounter();
    beginMove(cmd, tag);
    if (written) {
        emit moveSent(*m_pendingMove);
        SetPanel(2, cmd.statusText);
        addTimeLine(journalLine);
    } else {
        SetPanel(2, QStringLiteral(" 이동 명령 전송 실패"));
        finishMove(MoveRecord::Outcome::NotSent);
    }
    return written;
}

void TFmMain::manualMove(const MoveCommand &cmd) {
    const bool written = sendMoveCommand(cmd, kTagManual);
    ButtonActive(kButtonsAll, !written);
}

void TFmMain::beginMove(const MoveCommand &cmd, qint32 tag) {
    MoveRecord r = manual::recordOf(cmd);
    // The self test has a pattern exactly while it runs; the repeat test's step can outlive its
    // test (a lost port leaves it set), so it tells only when no self test runs.
    if (tag == kTagManual)
        r.source = MoveRecord::Source::Manual;
    else if (_SelfTest_Mode != 0 || _Loop_gInx == 0)
        r.source = MoveRecord::Source::Self;
    else
        r.source = MoveRecord::Source::Repeat;
    r.writtenMs = platform::wallClockMs();
    r.sinceStartSeconds = double(_Tick_Start - m_startCounter) / double(clock().frequency());
    m_pendingMove = r;
    m_pendingMoveSupervised = true;
    m_pendingMoveTimeOutMs = selectedTimeOutMs();
    m_pendingMoveCutOff = false;
}

void TFmMain::noteMoveAlarm(qint32 code) {
    if (m_pendingMove && m_pendingMove->alarmCode == 0)
        m_pendingMove->alarmCode = code;
}

void TFmMain::finishMove(MoveRecord::Outcome outcome) {
    if (!m_pendingMove)
        return;
    MoveRecord r = *m_pendingMove;
    m_pendingMove.reset();
    r.outcome = outcome;
    if (outcome == MoveRecord::Outcome::Done && _Tick_Motion == 2)
        r.travelSeconds = measuredTravelSeconds();
    emit moveFinished(r);
}

void TFmMain::finishMoveUnanswered(MoveRecord::Outcome ended) {
    if (!m_pendingMove)
        return;
    if (m_pendingMove->alarmCode != 0)
        finishMove(MoveRecord::Outcome::Alarm);
    else if (!m_pendingMoveSupervised)
        finishMove(MoveRecord::Outcome::Aborted);
    else
        finishMove(ended);
}

bool TFmMain::pendingMoveIsAutomatic() const {
    return m_pendingMove && m_pendingMove->source != MoveRecord::Source::Manual;
}
