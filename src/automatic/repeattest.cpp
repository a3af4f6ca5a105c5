// The repeat test: origin and strike loops.
#include "main/fmmain.h"

void TFmMain::Bt_OLoopClick(QObject *) {} // TODO(automatic)
void TFmMain::Bt_LStopClick(QObject *) {} // TODO(automatic): stops the repeat test
void TFmMain::Tmr_LoopTimer(QObject *) {} // TODO(automatic)
void TFmMain::_Loop_Motion_Func() {}      // TODO(automatic)
void TFmMain::Cb_Lv1Change(QObject *) {}  // TODO(automatic)
void TFmMain::Label20Click(QObject *) {}  // TODO(automatic)
