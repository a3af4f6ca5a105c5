// The status pump: drains the message ring to the panel, the lists and the log file, and acts
// on the reply flags.
#include "journal/msgring.h"
#include "journal/timetext.h"
#include "main/fmmain.h"

namespace {
const QString kOrigin1Done = QStringLiteral(" 1원점 이동 완료");
const QString kOverloadReleased = QStringLiteral(" 과부하(알람) 해제");
const QString kVersionRead = QStringLiteral(" 버전 읽기 성공");
const QString kStateRead = QStringLiteral(" 상태 읽기 성공");
const QString kMotionDone = QStringLiteral(" 모션 이동 성공");
} // namespace

void TFmMain::startTravelMeasurement() {
    _Tick_Motion = 1;
    _Tick_Start = clock().counter();
    _Tick_Freq = clock().frequency();
}

double TFmMain::measuredTravelSeconds() const {
    return static_cast<double>(_Tick_Stop - _Tick_Start) / static_cast<double>(_Tick_Freq);
}

void TFmMain::stopTravelMeasurement() {
    if (_Tick_Motion == 1) {
        _Tick_Stop = m_rxStamped ? m_rxCounter : clock().counter();
        _Tick_Motion = 2;
    }
}

void TFmMain::Tmr_MRunTimer(QObject *) {
    const quint64 failureNoticesBefore = m_journalFailureNotices;
    // Whether this pass brought the answer an automatic-test command waits for: its completion
    // or an alarm state in its place. Anything else the controller sends on its own leaves that
    // command's time-out running, so that a lost reply is still released by it.
    bool answered = false;
    // 1. Every pending message, oldest first.
    journal::RingMessage msg;
    while (journal::takeMessage(msg)) {
        switch (msg.kind) {
        case journal::kPanelMessage:
            SetPanel(2, QStringLiteral(" ") + msg.text);
            break;
        case journal::kStatusMessage:
            addStatusLine(msg.text);
            if (msg.code != 0) {
                _Alarm_Disp(msg.code);
                noteMoveAlarm(msg.code);
                answered = true;
                if (CBox_Ignore->isChecked()) {
                    // An ignored alarm counts as the completion the test waits for.
                    if (_Comm_QWait == 1) {
                        _Comm_QWait = 2;
                        if (pendingMoveIsAutomatic())
                            finishMove(MoveRecord::Outcome::Alarm);
                    }
                } else {
                    if (pendingMoveIsAutomatic() && (_Loop_gInx != 0 || _SelfTest_Mode != 0))
                        finishMove(MoveRecord::Outcome::Alarm);
                    // The test these stop ends by this alarm.
                    m_stopCause.cause = TestEnd::Alarm;
                    m_stopCause.alarmCode = msg.code;
                    if (_Loop_gInx != 0)
                        Bt_LStopClick(this);
                    if (_SelfTest_Mode != 0)
                        Bt_SelfStopClick(this);
                    m_stopCause = TestStop();
                }
            }
            break;
        case journal::kTimeMessage:
            // The span as the fields stand now: a measurement started again since the reply
            // leaves the line without a time.
            if (_Tick_Motion == 2) {
                _Tick_Time = measuredTravelSeconds();
                msg.text += QStringLiteral("(") + journal::secondsText(_Tick_Time) + QStringLiteral(" sec)");
            }
            addTimeLine(msg.text);
            break;
        default:
            break;
        }
    }

    // 2. The reply flags, in this order; the last text set stays on the panel.
    bool replied = false;
    auto take = [&replied](bool &flag) {
        if (!flag)
            return false;
        flag = false;
        replied = true;
        return true;
    };
    auto waitDone = [this] {
        if (_Comm_QWait == 1)
            _Comm_QWait = 2;
    };
    // While the port search waits for a port's answer it reads this flag itself; taking it
    // here would make the search pass over a port that did answer.
    if (!_PortSearch_Wait)
        take(_Comm_C_Flag);
    if (take(_Comm_I_Flag)) {
        answered = true;
        SetPanel(2, kOrigin1Done);
        waitDone();
        finishMove(MoveRecord::Outcome::Done);
    }
    if (take(_Comm_F_Flag))
        SetPanel(2, kOverloadReleased);
    if (take(_Comm_V_Flag)) {
        SetPanel(2, kVersionRead);
        emit firmwareRead(Ed_SPVer->text(), Ed_BPVer->text());
    }
    if (take(_Comm_A_Flag))
        SetPanel(2, kStateRead);
    if (take(_Comm_M_Flag)) {
        answered = true;
        SetPanel(2, kMotionDone);
        waitDone();
        finishMove(MoveRecord::Outcome::Done);
    }
    // A move the closed port left waiting was not completed by this pass: nothing will end it.
    if (m_pendingMoveCutOff) {
        m_pendingMoveCutOff = false;
        finishMoveUnanswered(MoveRecord::Outcome::Timeout);
    }

    // A journal file that began to fail in this pass stays the message, over the reply texts.
    if (m_journalFailureNotices != failureNoticesBefore)
        showLogFailure();

    // 3. A reply ends the wait of the command that is supervised, by whose wait it is; an
    // automatic-test command's wait only by its answer.
    if (replied && Tmr_Over->Enabled() && (Tmr_Over->Tag != kTagAutomatic || answered)) {
        Tmr_Over->setEnabled(false);
        // A move whose wait ends on an alarm state rather than on its completion has ended by
        // the alarm; one that completed in this pass is already on record.
        if (m_pendingMove && m_pendingMove->alarmCode != 0)
            finishMove(MoveRecord::Outcome::Alarm);
        // A move still waiting had its wait ended by a reply not its own: no time-out ends it
        // now; its completion, if it comes, still does, else the next move or the program's end.
        else if (m_pendingMove)
            m_pendingMoveSupervised = false;
        if (Tmr_Over->Tag == kTagManual)
            ButtonActive(kButtonsAll, true);
        else if (Tmr_Over->Tag == kTagAutomatic)
            endProgressDisplay();
    }

    syncSleepGuard();
}
