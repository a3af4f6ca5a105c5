// The rules of a planned end of a test ("시험 시간"): the durations the operator chooses or
// types, the command line's duration, the time a test has run less its pauses, the texts of the
// time left and of a test that ended as planned, the phase of a run as a word, and the row that
// stops a test by its criteria ("기준 초과 시 정지"). Pure logic: values in, values and texts out.
#pragma once

#include "func/runsnapshot.h"
#include "run/criteria.h"
#include "run/judged.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace plan {

// The choices of "시험 시간" in hours after "없음" (no planned end).
constexpr int kChoiceHours[] = {1, 8, 24, 48, 72, 168};
// "없음", then "1 시간" … "168 시간": the list as the window shows it.
QStringList choiceTexts();
// The planned seconds of a choice's text or of hours typed into it ("12", "1.5", "12 시간");
// 0 for "없음" or an empty text; nothing for a text that is neither.
std::optional<qint64> secondsOfChoice(const QString &text);

// `--duration`: a positive number and a unit, "45s", "90m", "72h", "7d" (decimals allowed);
// nothing for any other text.
std::optional<qint64> parseDuration(const QString &text);

// A length as the texts give it: whole hours as "72시간", else whole minutes as "90분", else
// seconds "45초".
QString durationText(qint64 seconds);
// "남은 시간 12:34:56" (hours past 99 as they are: "남은 시간 167:59:59").
QString remainingText(qint64 seconds);
// The test panel once a test ended as planned: "시험 완료 (72시간)".
QString doneText(qint64 plannedSeconds);
// The test panel once a row failed its criteria: "기준 초과로 정지 (모션 12-5 R)".
QString criteriaStopText(const QString &row);
// The report's line for a test that ended as planned: "계획된 시험 시간 72시간 완료".
QString plannedDoneLine(qint64 plannedSeconds);

// The phase of a run as a word, so that a viewer can tell a rest from a stall: "run", "rest",
// "paused" (the port is away), "ended" (the last test ended), or "none" before any test.
enum class Phase : quint8 { None, Run, Rest, Paused, Ended };
QString phaseWord(Phase p);
// The phase as the window's snapshot shows it; ended: a test ran and none runs now.
Phase phaseOf(const RunSnapshot &s, bool ended);

// Moves a failing row needs before it stops a test, where the criteria name no such count.
constexpr quint64 kStopMovesMin = 20;

struct FailingRow {
    QString name;
    QStringList reasons;
};
// The first row judged, in the table's order, that failed its criteria: at once for time-outs or
// alarms over their limit, else with at least the moves its criteria's moves_min asks (movesMin
// where they ask none; time-outs and alarms count as moves), never for too few completed moves
// alone; nothing without criteria or without such a row. judged: the table judged by criteria, as
// every view shows it.
std::optional<FailingRow> firstFailingRow(const run::Judged &judged, const run::Criteria &criteria,
                                          quint64 movesMin = kStopMovesMin);

} // namespace plan
