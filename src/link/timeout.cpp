// The reply time-out of every command and the progress bar of a waiting move.
#include "func/func.h"
#include "main/fmmain.h"

void TFmMain::armReplyTimeout(qint32 tag, qint32 intervalMs) {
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
    // TODO(journal/link): the expiry by tag arrives with the reply supervision.
}

void TFmMain::Tmr_PBarTimer(QObject *) {
    // TODO(link): the progress tick arrives with the reply supervision.
}

void TFmMain::Label18DblClick(QObject *) {
    // TODO(link): the forced time-out arrives with the reply supervision.
}
