// Alarm codes of the controller's state replies as explanatory lines.
#include "main/fmmain.h"

void TFmMain::_Alarm_Disp(qint32) {
    // TODO(journal): arrives with alarm decoding.
}
