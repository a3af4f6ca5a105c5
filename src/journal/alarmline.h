// Alarm codes of the controller's state replies as explanatory lines.
#pragma once

#include <QString>
#include <QtGlobal>

namespace journal {

// "    (" + code + " = " + what the code means + ")".
QString alarmLine(qint32 code);

} // namespace journal
