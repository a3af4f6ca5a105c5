// The self test: run and rest phases, the two sequencers.
#include "main/fmmain.h"

void TFmMain::Bt_SelfStr1Click(QObject *) {} // TODO(automatic)
void TFmMain::Bt_SelfStopClick(QObject *) {} // TODO(automatic): stops the self test
void TFmMain::Tmr_SelfTimer(QObject *) {}    // TODO(automatic)
void TFmMain::_Self_Motion_Max() {}          // TODO(automatic)
void TFmMain::_Self_Motion_Step() {}         // TODO(automatic)
