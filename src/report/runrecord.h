// The run record: the facts of one run (which log, which unit, when, on which port and device,
// what firmware, which tests ran and how they ended, outages, alarms) and the travel-time rows
// with their figures and verdicts, as JSON for a factory's quality system. The same facts, read
// back from a record beside a move file, give a report of that file its heading.
// Pure logic: values in, bytes out.
#pragma once

#include "forecast/forecast.h"
#include "func/runsnapshot.h"
#include "report/compare.h"
#include "report/criteria.h"
#include "stats/movestats.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

namespace report {

using ::TestSettings;
// The settings as the run record and the status page write them.
QJsonObject settingsObject(const TestSettings &s);

// Why a test ended. A new cause is one more value and one more row of the table in runrecord.cpp
// (its word in the record, its text in the report).
enum class TestEnd : quint8 {
    Running, // it had not ended when the record was written
    Stopped, // the operator's stop button (or a stop with no other cause seen)
    Alarm,   // an alarm state stopped it
    PortLost,
    Closed,   // the program closed while it ran
    Duration, // its planned time was reached
    Criteria, // a row failed its criteria with "기준 초과 시 정지" ticked
};
// "button", "alarm", ...: the record's ended_by.
QString testEndWord(TestEnd e);
// How the report says it ended: "정지 버튼으로 종료", "프로그램 종료", ...
QString testEndText(TestEnd e);

struct TestRun {
    enum class Kind : quint8 { Self, Repeat };
    Kind kind = Kind::Self;
    QString label; // the test panel's text while it ran ("Self 테스트(최대) 동작 중...")
    qint64 startMs = 0;
    qint64 endMs = 0; // 0 while it runs
    TestEnd end = TestEnd::Running;
    TestSettings settings;
    QString variant; // the device variant it ran in
    // For a test stopped by its criteria: the failing row and why it failed.
    QString failingRow;
    QStringList failingReasons;
};
QString testKindWord(TestRun::Kind k);
QString testKindText(TestRun::Kind k);
// The test named as the report names it, with how it ended: "Self 테스트 (분할), 정지 버튼으로
// 종료" (from its panel text "Self 테스트(분할) 동작 중...").
QString testTitle(const TestRun &t);

// An outage of the port, from the reconnection's journal lines; backMs 0 when it never came back.
struct Outage {
    QString port;
    qint64 lostMs = 0;
    qint64 backMs = 0;
    qint64 downMs = -1; // the length the journal said, -1 while it lasts
};

struct VariantChange {
    qint64 atMs = 0;
    QString variant; // the variant from then on
    QString from;    // the one before
};

struct RunFacts {
    QString log; // the log's base name, "M261216_070907.TXT"
    QString deviceId;
    QString operatorName; // who ran it, as typed ("작업자"); may be empty
    QString morvikVersion;
    // Made from a move file alone: what only the running program knows (tests, settings,
    // firmware, outages, alarms, port) is unknown, not absent.
    bool movesOnly = false;
    // Moves by source (manual, self test, repeat test), as the move file shows them.
    std::map<MoveRecord::Source, quint64> movesBySource;
    // How the times read: in this UTC offset (a move file that writes it), as wall-clock times of
    // an unknown zone kept as if UTC (an older move file alone), or else in this machine's zone.
    std::optional<qint32> utcOffsetSeconds;
    bool wallClock = false;
    qint64 startedMs = 0, endedMs = 0;
    QString port;
    QString variant;                           // as it stood last
    std::vector<VariantChange> variantChanges; // every change after the first variant seen
    QString spVersion, bpVersion;
    quint64 totalRunSeconds = 0; // the self test's run and rest seconds
    quint64 cycles = 0;          // commands sent by the automatic tests
    TestSettings settings;       // as they stood last
    std::vector<TestRun> tests;
    std::vector<Outage> outages;
    std::map<qint32, quint64> alarms; // alarm code → lines that showed it
    std::vector<quint64> unreadableLines;
    // The planned time of the last test, in seconds (none without a plan), and the time it ran
    // less its pauses.
    std::optional<qint64> plannedS;
    qint64 elapsedS = 0;
};

// Folds one journal line into the facts: reconnection lines make outages, alarm lines count
// their code. Lines start with their time stamp, from which an outage takes its times.
void noteJournalLine(RunFacts &facts, const QString &line);

// One row of the statistics as the record and the report give it.
struct RowResult {
    QString name;
    quint64 count = 0, timeouts = 0, alarms = 0;
    stats::RowFigures figures;
    RowJudgement judgement;
    // When the row's travel time reaches its limit, if it keeps drifting.
    forecast::Forecast forecast;
};

// A row's reasons for a quality system: [{"key", "limit", "value", "text"}], limit and value
// null where there is none.
QJsonArray reasonsJson(const RowJudgement &j);

struct Judged {
    std::vector<RowResult> rows;
    Verdict verdict = Verdict::None;
    // Rows that failed, in table order.
    QStringList failing() const;
};

// Every row of the table judged by the criteria, with its forecast, and the run's verdict.
Judged judgeTable(stats::MoveTable &table, const Criteria &criteria);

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
};
ReportPaths reportPathsForLog(const QString &logPath);
// The record that may lie beside a move file (same folder and base name, ".json").
QString recordPathForMoveFile(const QString &csvPath);

// "2026-12-16 07:09:07" for a time of the run in ms since the epoch, read as the run's times
// read (its offset, its wall clock, or this machine's zone); empty for 0.
QString timeText(const RunFacts &f, qint64 ms);

// The variant as the report names it: the variant the tests ran in (the last one seen when no
// test ran), and each change made while the tests ran, "한손형 (07:30:12에 양손형에서 한손형으로
// 바뀜)".
QString variantText(const RunFacts &f);

} // namespace report
