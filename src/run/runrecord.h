// The run record: the facts of one run (which log, which unit, when, on which port and device,
// what firmware, which tests ran and how they ended, outages, alarms) and the travel-time rows
// with their figures and verdicts, as JSON for a factory's quality system. The same facts, read
// back from a record beside a move file, give a report of that file its heading.
// Pure logic: values in, bytes out.
#pragma once

#include "func/runsnapshot.h"
#include "run/compare.h"
#include "run/judged.h"
#include "run/runfacts.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace run {

// The settings as the run record and the status page write them.
QJsonObject settingsObject(const TestSettings &s);

// "button", "alarm", ...: the record's ended_by.
QString testEndWord(TestEnd e);
// How the report says it ended: "정지 버튼으로 종료", "프로그램 종료", ...
QString testEndText(TestEnd e);

QString testKindWord(TestRun::Kind k);
QString testKindText(TestRun::Kind k);
// The test named as the report names it, with how it ended: "Self 테스트 (분할), 정지 버튼으로
// 종료" (from its panel text "Self 테스트(분할) 동작 중...").
QString testTitle(const TestRun &t);

// The record's "format": raised when a field changes its meaning, so that an older program refuses
// a newer record rather than misread it. A record without one is of format 1.
constexpr int kRecordFormat = 1;

// The record as JSON (UTF-8, indented). Seconds have three decimals, percentages one. With an
// earlier run compared, its rows go in "comparison".
QByteArray runRecordJson(const RunFacts &facts, const Judged &judged, const Criteria &criteria,
                         const std::vector<RowComparison> *comparison = nullptr);

// Reads the facts back from a record (rows, criteria and verdict are left: they are worked out
// again from the moves). False with error set when the bytes are not a run record.
bool readRunFacts(const QByteArray &json, RunFacts *out, QString *error);
// The same from a record already parsed.
bool readRunFacts(const QJsonDocument &doc, RunFacts *out, QString *error);

// Where the report and the record of a run go: beside its log, named after it.
struct ReportPaths {
    QString pdf;
    QString json;
    // Either may replace any file but a symbolic link, not only this run's own report or record.
    bool force = false;
};
ReportPaths reportPathsForLog(const QString &logPath);
// The file beside path with its folder and base name and another suffix (".json").
QString besideWithSuffix(const QString &path, const char *suffix);
// The record that may lie beside a move file (same folder and base name, ".json").
QString recordPathForMoveFile(const QString &csvPath);
// Where a past run's report and record go when its statistics window writes them: beside its move
// file, "<name>_report.pdf" and "<name>_report.json", so that no file of the run (its own record,
// its report) is overwritten.
ReportPaths reportPathsForPastRun(const QString &moveFile);
// The run's own record ("X.json") that a past run's record ("X_report.json") tells again, as a path
// or a bare name like the one given; empty for any other name.
QString ownRecordOfPastRunRecord(const QString &recordPath);

// "2026-12-16 07:09:07 UTC+09:00" for a time of the run in ms since the epoch, in the zone the
// run's times read in (its offset; an older file's wall clock in this machine's zone; or this
// machine's zone), with that zone; empty for 0.
QString timeText(const RunFacts &f, qint64 ms);

// The variant as the report names it: the variant the tests ran in (the last one seen when no
// test ran), and each change made while the tests ran, "한손형 (07:30:12에 양손형에서 한손형으로
// 바뀜)".
QString variantText(const RunFacts &f);

} // namespace run
