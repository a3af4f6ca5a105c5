// The senders of the automatic tests' commands.
#include "main/fmmain.h"

void TFmMain::_Self_Org1() {}                            // TODO(automatic)
void TFmMain::_Self_Org2() {}                            // TODO(automatic)
void TFmMain::_Self_balance() {}                         // TODO(automatic)
void TFmMain::_Self_Motion_Move(qint32, qint32) {}       // TODO(automatic)
void TFmMain::_Self_Motion_Bp(qint32, qint32, qint32) {} // TODO(automatic)
