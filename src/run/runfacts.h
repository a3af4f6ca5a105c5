// The facts of one run besides its moves: which log, which unit, when, on which port and device,
// what firmware, which tests ran and how each ended, the outages and alarms. A log read back beside
// a move file has its alarm and reconnection lines read here, once; the live run is told the same
// facts as they happen and folds them in with noteJournalEvent, reading no line. Pure logic:
// values and lines in, values out.
#pragma once

#include "func/runsnapshot.h"
#include "rundata/moverecord.h"
#include "rundata/wholelines.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

namespace run {

// Why a test ended, as the window tells it. A new cause is one more value and one more row of
// the table in runrecord.cpp (its word in the record, its text in the report).
using TestEnd = ::TestEnd;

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
    // For a test ended by an alarm: its code.
    qint32 alarmCode = 0;
    // Its planned time in seconds (none without a plan), and the time it ran less its pauses
    // (while it runs, up to when the facts were taken).
    std::optional<qint64> plannedS;
    qint64 elapsedS = 0;
};

// An outage of the port, from the reconnection's journal lines: from the line saying the port's
// device went away (lostMs) to the line saying it answered again (backMs, 0 while it is away).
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

// One run of a move file that holds several: its number from 1, its lines and its moves' times.
struct FileRunSpan {
    int number = 0;
    quint64 firstLine = 0, lastLine = 0;
    quint64 moves = 0;
    qint64 firstMs = 0, lastMs = 0;
};

// A line of a move file with why it was set aside.
struct LineReason {
    quint64 line = 0;
    QString reason;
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
    // Read from a move file: every run it holds and which of them these facts are (fileRun from
    // 1; 0 when not read from a file), said as "이 파일의 실행 2개 중 마지막" when there are more than one.
    std::vector<FileRunSpan> fileRuns;
    int fileRun = 0;
    QString fileRunText;
    // Why the run record beside the move file was not taken (empty when it was, or there is none).
    QString recordNotUsed;
    // The run's unreadable lines with a reason beyond their form, the lines that repeated an
    // earlier line (read once), and the lines whose time went back.
    std::vector<LineReason> unreadableReasons;
    std::vector<quint64> duplicateLines;
    std::vector<quint64> backwardLines;
    // The planned time of the last test, in seconds (none without a plan), and the time it ran
    // less its pauses.
    std::optional<qint64> plannedS;
    qint64 elapsedS = 0;
    // As the journal showed them: the last alarm line with the status line before it (its time
    // and state), and every reconnection line, oldest first.
    QString lastAlarm;
    QStringList outageLines;
    // Lines the log and the move file could not take when they came (a full disk).
    rundata::LinesNotWritten logLinesNotWritten, moveLinesNotWritten;
    const rundata::LinesNotWritten &linesNotWritten(rundata::LineFile file) const {
        return file == rundata::LineFile::Log ? logLinesNotWritten : moveLinesNotWritten;
    }
    rundata::LinesNotWritten &linesNotWritten(rundata::LineFile file) {
        return file == rundata::LineFile::Log ? logLinesNotWritten : moveLinesNotWritten;
    }

    // Alarm lines of every code; the outages' lengths as the lines saying the port was back give them.
    quint64 alarmLines() const;
    double outageSeconds() const;
};

// What one journal line tells about the run.
struct JournalEvent {
    enum class Kind : quint8 { Other, Alarm, Lost, Back };
    Kind kind = Kind::Other;
    qint32 code = 0;   // Alarm: its code
    QString port;      // Lost, Back: the port
    qint64 atMs = -1;  // Lost, Back: the line's stamp, ms since the epoch
    qint64 downMs = 0; // Back: the outage's length as the line says it
};
JournalEvent readJournalLine(const QString &line);

// Folds one line of the status list into the facts. An alarm line counts its code; a lost line
// opens an outage of its port (a second while that port is away changes nothing); a back line
// ends the last open outage of its port, or, with no loss seen (the facts began during the
// outage), makes one of its own dated back by its length. lineBefore is the status line before
// this one, for the last alarm's time and state.
void noteJournalLine(RunFacts &facts, const QString &line, const QString &lineBefore = QString());
// The same for a line already read.
void noteJournalEvent(RunFacts &facts, const JournalEvent &e, const QString &line, const QString &lineBefore);

// Reads the reconnection lines of a log file (CR LF, in the journal's encoding) into the facts'
// outages, without holding the file; false when it cannot be read.
bool readLogOutages(const QString &path, RunFacts &facts);

} // namespace run
