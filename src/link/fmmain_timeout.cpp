// The reply time-out of every command and the progress bar of a waiting move.
#include "func/func.h"
#include "main/fmmain.h"

namespace {
const QString kReplyTimeOut = QStringLiteral(" 통신 타임 아웃");
} // namespace

void TFmMain::armReplyTimeout(qint32 tag, qint32 intervalMs) {
    // Every command gets a count of its own: a time-out still running for an earlier command
    // (a test stopped while it waited, a write that failed) is started afresh rather than
    // expiring early on the new one, as an enabled timer with the same interval would.
    Tmr_Over->setEnabled(false);
    Tmr_Over->Tag = tag;
    Tmr_Over->setInterval(intervalMs);
    Tmr_Over->setEnabled(true);
}

qint32 TFmMain::selectedTimeOutMs() const {
    const int i = Cb_TmrOut->currentIndex();
    return DEF_TimeOut[(i >= 0 && i < 3) ? i : 2];
}

void TFmMain::startProgressDisplay() {
    bool ok = false;
    const int seconds = Cb_TmrOut->currentText().toInt(&ok);
    PBar_Time->setValue(0);
    PBar_Time->setMaximum(ok ? seconds : selectedTimeOutMs() / 1000);
    PBar_Time->setValue(0);
    PBar_Time->show();
    Cb_TmrOut->hide();
    Tmr_PBar->setEnabled(true);
}

void TFmMain::endProgressDisplay() {
    Tmr_PBar->setEnabled(false);
    PBar_Time->hide();
    Cb_TmrOut->show();
}

void TFmMain::Tmr_OverTimer(QObject *) {
    Tmr_Over->setEnabled(false);
    // A move whose wait a reply not its own ended is not this time-out's (a read's, since).
    if ((Tmr_Over->Tag == kTagManual || Tmr_Over->Tag == kTagAutomatic) && m_pendingMoveSupervised)
        finishMoveUnanswered(MoveRecord::Outcome::Timeout);
    switch (Tmr_Over->Tag) {
    case kTagManual: // a manual command: the operator gets the controls back
        ButtonActive(kButtonsAll, true);
        SetPanel(2, kReplyTimeOut);
        break;
    case kTagAutomatic: // an automatic test: with alarms ignored it goes on as if the command had completed
        endProgressDisplay();
        SetPanel(2, kReplyTimeOut);
        if (CBox_Ignore->isChecked() && _Comm_QWait == 1)
            _Comm_QWait = 2;
        break;
    default: // the port search sees the disabled timer and moves on
        break;
    }
}

void TFmMain::Tmr_PBarTimer(QObject *) {
    // The window may be hidden (minimised, or offscreen); the bar counts while it is not hidden.
    if (!PBar_Time->isHidden() && PBar_Time->value() < PBar_Time->maximum())
        PBar_Time->setValue(PBar_Time->value() + 1);
}

void TFmMain::Label18DblClick(QObject *) {
    // Only a move wait, which shows the bar, can be cut short.
    if (!PBar_Time->isHidden() && Tmr_Over->Enabled()) {
        PBar_Time->setValue(PBar_Time->maximum());
        Tmr_OverTimer(Tmr_Over);
    }
}
