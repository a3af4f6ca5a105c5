// Alarm codes of a state reply go to the status list as explanatory lines, and are told by their
// code.
#include "main/fmmain.h"
#include "rundata/alarmline.h"

void TFmMain::_Alarm_Disp(qint32 _code) {
    // The state line that brought the alarm is the status list's last line.
    const qsizetype lines = Memo_Status->lineCount();
    const QString stateLine = lines > 0 ? Memo_Status->line(lines - 1) : QString();
    const QString line = rundata::alarmLine(_code);
    addStatusLine(line);
    emit alarmRaised(_code, stateLine, line);
}
