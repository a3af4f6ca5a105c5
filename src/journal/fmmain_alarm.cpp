// Alarm codes of a state reply go to the status list as explanatory lines.
#include "main/fmmain.h"
#include "rundata/alarmline.h"

void TFmMain::_Alarm_Disp(qint32 _code) {
    addStatusLine(rundata::alarmLine(_code));
}
