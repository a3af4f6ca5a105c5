// Alarm codes of the controller's state replies as explanatory lines.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace rundata {

// "    (" + code + " = " + what the code means + ")".
QString alarmLine(qint32 code);
// What a code means, as its line says it ("플레이트 재시작 이상 ").
QString alarmText(qint32 code);
// The code of an alarm line as alarmLine writes it, else nothing.
std::optional<qint32> alarmCodeOfLine(const QString &line);
// Every code the alarm table names (the plate's own faults and each motor group's fifteen motor
// sets), ascending; alarmText of any other code is "정의되지 않은 코드".
const std::vector<qint32> &alarmCodes();

} // namespace rundata
