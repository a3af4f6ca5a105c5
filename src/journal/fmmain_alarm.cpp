// Alarm codes of a state reply go to the status list as explanatory lines.
#include "journal/alarmline.h"
#include "main/fmmain.h"

void TFmMain::_Alarm_Disp(qint32 _code) {
    addStatusLine(journal::alarmLine(_code));
}
