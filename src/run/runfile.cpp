/*
 * Reads a past run from its move file and joins it with the record and the log of the same base
 * name. The moves are read first, since the span of the chosen run decides whether the record may
 * be taken; then the facts come from the record or start empty, the move file's own findings are
 * laid over them, and outages from the log replace the record's. A summary of the whole file
 * travels through these steps, and a run is tied to it by its index. Failure of the move file ends
 * the read, while a refused record only leaves a note.
 */
#include "run/runfile.h"

#include "run/runrecord.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <array>
#include <limits>

namespace run {

namespace {
// A run record is a few hundred lines; anything far larger is not one.
constexpr qint64 kRecordMax = 1 << 20;
// Line numbers named in a note; the rest are counted.
constexpr std::size_t kLinesNamed = 20;

const QString kRunOfFileLast = QStringLiteral("이 파일의 실행 %1개 중 마지막");
const QString kRunOfFileNumber = QStringLiteral("이 파일의 실행 %1개 중 %2번째");
const QString kNoSuchRun = QStringLiteral("이동 기록 파일에 실행이 %1개뿐입니다 (%2번째를 고름): %3");
const QString kRecordNotUsed = QStringLiteral("옆의 실행 기록 %1을 쓰지 않았습니다: %2");
const QString kRecordUnreadable = QStringLiteral("실행 기록으로 읽을 수 없음 (%1)");
const QString kRecordOtherLog = QStringLiteral("다른 로그 %1의 기록");
const QString kRecordEndsFirst = QStringLiteral("기록의 끝 %1이 시작 %2보다 이름");
const QString kRecordWithoutTimes = QStringLiteral("기록에 시각이 없어 이 이동들의 것인지 알 수 없음");
const QString kReaderZone = QStringLiteral("파일에 시간대가 없어 이 컴퓨터의 시간대(%1)로 읽음");
const QString kOfFile = QStringLiteral("%1: %2");
const QString kRecordElsewhen = QStringLiteral("이동(%1 ~ %2)이 기록의 시간(%3 ~ %4) 밖에 있음");
const QString kDuplicates = QStringLiteral("똑같은 줄 %1개는 한 번만 읽었습니다 (줄 번호): %2");
const QString kBackward = QStringLiteral("시각이 앞 줄보다 이른 줄 %1개 (줄 번호): %2");
const QString kLineReason = QStringLiteral("줄 %1: %2");
const QString kMoreLines = QStringLiteral(" 외 %1개");

// Where run (by index) lies in the file; the whole file when it has no run.
rundata::MoveFileRun spanOf(const rundata::MoveFileSummary &summary, std::size_t index) {
    if (index < summary.runs.size())
        return summary.runs[index];
    // The widest range of lines, so that within() keeps every line note of a file without runs.
    rundata::MoveFileRun all;
    all.firstLine = 1;
    all.lastLine = std::numeric_limits<quint64>::max();
    return all;
}

template <typename T, typename Line>
std::vector<T> within(const std::vector<T> &lines, const rundata::MoveFileRun &span, Line line) {
    std::vector<T> out;
    for (const T &l : lines) {
        if (line(l) >= span.firstLine && line(l) <= span.lastLine)
            out.push_back(l);
    }
    return out;
}

QString lineList(const std::vector<quint64> &lines) {
    QStringList numbers;
    // With 25 lines the first 20 are named and " 외 5개" follows.
    for (std::size_t i = 0; i < lines.size() && i < kLinesNamed; ++i)
        numbers << QString::number(lines[i]);
    QString text = numbers.join(QStringLiteral(", "));
    if (lines.size() > kLinesNamed)
        text += kMoreLines.arg(lines.size() - kLinesNamed);
    return text;
}

// A move's time as an instant: an older file's wall-clock times (kept as if UTC) read in this
// machine's zone, where it was written.
qint64 instantOf(const rundata::MoveFileSummary &summary, qint64 ms) {
    if (!summary.wallClock || summary.utcOffsetSeconds)
        return ms;
    // The date and time are taken out of UTC and read again as local time: in a zone at UTC+09:00,
    // 09:00 kept as if UTC becomes the instant 00:00 UTC.
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    return QDateTime(wall.date(), wall.time()).toMSecsSinceEpoch();
}
} // namespace

bool readMoveRuns(const QString &path, const RunChoice &choice, std::vector<FileRun> &runs,
                  rundata::MoveFileSummary &summary) {
    runs.clear();
    // No run has this index, so the first move always opens a run.
    std::size_t at = std::numeric_limits<std::size_t>::max();
    FileRun *into = nullptr;
    // The source's value is the index, so the array must be as long as the enum.
    std::array<quint64, 3> bySource{};
    const auto countSources = [&bySource](FileRun *run) {
        // Without a run to give them to, the counts are only reset. A source with no moves gets no
        // entry in the map.
        for (std::size_t s = 0; run && s < bySource.size(); ++s) {
            if (bySource[s])
                run->movesBySource[MoveRecord::Source(s)] = bySource[s];
        }
        bySource.fill(0);
    };
    const bool ok = rundata::readMoveFileRuns(
        path,
        [&](const MoveRecord &r, std::size_t run) {
            if (run != at) {
                // The counts go to the finished run before runs is cleared or grown, as either may
                // leave the pointer dangling.
                countSources(into);
                at = run;
                // Only the run wanted is kept: the last one drops each before it.
                if (choice.kind == RunChoice::Kind::Last)
                    runs.clear();
                into = nullptr;
                // run counts from 0 and the choice from 1: number 2 takes the run with index 1.
                // Moves of other runs find into null and are dropped.
                if (choice.kind != RunChoice::Kind::Number || int(run) + 1 == choice.number) {
                    runs.emplace_back();
                    into = &runs.back();
                    into->index = run;
                }
            }
            if (into) {
                into->table.add(r);
                ++bySource[std::size_t(r.source)];
            }
        },
        &summary);
    // The last run has no run after it to trigger the count, so it is closed here.
    countSources(into);
    if (!ok)
        return false;
    const int count = int(summary.runs.size());
    // How many runs there are is known only once the whole file was read, so the number is checked
    // afterwards.
    if (choice.kind == RunChoice::Kind::Number && (choice.number < 1 || choice.number > count)) {
        runs.clear();
        summary.error = kNoSuchRun.arg(count).arg(choice.number).arg(QDir::toNativeSeparators(path));
        return false;
    }
    // The file was readable but gave no move; with one empty run a caller can use runs.back()
    // without asking.
    if (runs.empty())
        runs.emplace_back();
    return true;
}

void addMoveFacts(RunFacts &facts, const rundata::MoveFileSummary &summary, const FileRun &run) {
    const rundata::MoveFileRun span = spanOf(summary, run.index);
    const auto line = [](quint64 n) { return n; };
    // The move file's lists replace whatever the facts held, so calling this again with the same
    // run adds nothing twice.
    facts.movesBySource = run.movesBySource;
    facts.unreadableLines = within(summary.unreadableLines, span, line);
    facts.duplicateLines = within(summary.duplicateLines, span, line);
    facts.backwardLines = within(summary.backwardLines, span, line);
    facts.unreadableReasons.clear();
    for (const rundata::LineNote &n :
         within(summary.unreadableReasons, span, [](const rundata::LineNote &n) { return n.line; }))
        facts.unreadableReasons.push_back(LineReason{n.line, n.reason});
    facts.fileRuns.clear();
    for (std::size_t i = 0; i < summary.runs.size(); ++i) {
        const rundata::MoveFileRun &r = summary.runs[i];
        facts.fileRuns.push_back(
            FileRunSpan{int(i) + 1, r.firstLine, r.lastLine, r.records, r.firstWrittenMs, r.lastWrittenMs});
    }
    facts.fileRun = int(run.index) + 1;
    const int count = int(summary.runs.size());
    // Of three runs, index 2 reads as the last of 3 and index 0 as number 1 of 3; a file with
    // fewer than two runs gets no text.
    facts.fileRunText = count < 2 ? QString()
                        : run.index + 1 == summary.runs.size()
                            ? kRunOfFileLast.arg(count)
                            : kRunOfFileNumber.arg(count).arg(run.index + 1);
    // Times as the file gives them: with its offset, or wall-clock times when a line had none
    // and no record beside it tells the instants.
    facts.utcOffsetSeconds = summary.utcOffsetSeconds;
    // This depends on movesOnly, so the caller settles that before calling.
    facts.wallClock = summary.wallClock && facts.movesOnly;
    // Zero stands for an unknown time; a start or end taken from the record is kept.
    if (facts.startedMs == 0)
        facts.startedMs = span.firstWrittenMs;
    if (facts.endedMs == 0)
        facts.endedMs = span.lastWrittenMs;
}

bool adoptRecord(const QString &movePath, const rundata::MoveFileSummary &summary, const FileRun &run,
                 RunFacts *facts, QString *notUsed) {
    notUsed->clear();
    const QString path = recordPathForMoveFile(movePath);
    QFile file(path);
    if (!file.exists())
        return false;
    const QString name = QFileInfo(path).fileName();
    // Sets the note and gives false, so that each refusal is a single return.
    const auto refuse = [&](const QString &why) {
        *notUsed = kRecordNotUsed.arg(name, why);
        return false;
    };
    RunFacts record;
    QString error;
    if (!file.open(QIODevice::ReadOnly))
        return refuse(kRecordUnreadable.arg(file.errorString()));
    // The size is tested first, so an oversized file is never read. error is then still empty, and
    // the note gives the size in bytes instead.
    if (file.size() > kRecordMax || !readRunFacts(file.read(kRecordMax), &record, &error))
        return refuse(
            kRecordUnreadable.arg(error.isEmpty() ? QStringLiteral("%1바이트").arg(file.size()) : error));
    // Extension and case do not count: a log "M261216_070907.TXT" matches a move file
    // "m261216_070907.csv".
    if (QFileInfo(record.log)
            .completeBaseName()
            .compare(QFileInfo(movePath).completeBaseName(), Qt::CaseInsensitive) != 0)
        return refuse(kRecordOtherLog.arg(record.log));
    if (record.endedMs != 0 && record.startedMs != 0 && record.endedMs < record.startedMs)
        return refuse(
            kRecordEndsFirst.arg(timeText(record, record.endedMs), timeText(record, record.startedMs)));
    // The record's time: from its start (or its first test's) to its end (or its last test's); a
    // move's line is written when it ends, up to the longest time-out after it was sent.
    qint64 from = record.startedMs, to = record.endedMs;
    // Tests can only widen the span. One still running has an end of 0 and leaves the end as it
    // is; if to stays 0, the end is open and only the start is checked below.
    for (const TestRun &t : record.tests) {
        if (t.startMs && (!from || t.startMs < from))
            from = t.startMs;
        if (t.endMs > to)
            to = t.endMs;
    }
    if (!from)
        return refuse(kRecordWithoutTimes);
    const rundata::MoveFileRun span = spanOf(summary, run.index);
    // A run without moves has nothing that could contradict the record, so the record is taken.
    if (span.records > 0) {
        const qint64 margin = rundata::longestTravelMs();
        const qint64 first = instantOf(summary, span.firstWrittenMs),
                     last = instantOf(summary, span.lastWrittenMs);
        // If the margin were 60000 ms, a record from 1000000 to 2000000 would take moves written
        // from 940000 to 2060000.
        if (first < from - margin || (to && last > to + margin)) {
            // Carries just the file's offset for timeText. first and last are already instants, so
            // wallClock stays false and they are not converted twice.
            RunFacts moves;
            moves.utcOffsetSeconds = summary.utcOffsetSeconds;
            return refuse(kRecordElsewhen.arg(timeText(moves, first), timeText(moves, last),
                                              timeText(record, from), to ? timeText(record, to) : QString()));
        }
    }
    *facts = record;
    return true;
}

QStringList fileNotes(const RunFacts &f) {
    QStringList notes;
    if (!f.fileRunText.isEmpty())
        notes << f.fileRunText;
    if (!f.recordNotUsed.isEmpty())
        notes << f.recordNotUsed;
    // Each unreadable line with a reason gets a note of its own, while repeated and backward lines
    // share one note per kind.
    for (const LineReason &r : f.unreadableReasons)
        notes << kLineReason.arg(r.line).arg(r.reason);
    if (!f.duplicateLines.empty())
        notes << kDuplicates.arg(f.duplicateLines.size()).arg(lineList(f.duplicateLines));
    if (!f.backwardLines.empty())
        notes << kBackward.arg(f.backwardLines.size()).arg(lineList(f.backwardLines));
    return notes;
}

QString readerZoneNote(const rundata::ClockZone &zone, qint64 atMs) {
    if (!zone.wallClock)
        return QString();
    // The label is taken at atMs because a zone with daylight saving has different offsets over
    // the year.
    return kReaderZone.arg(rundata::zoneLabel(rundata::clockTime(atMs, zone)));
}

QString readerZoneLine(const QString &path, const rundata::ClockZone &zone, qint64 atMs) {
    const QString note = readerZoneNote(zone, atMs);
    return note.isEmpty() ? QString() : kOfFile.arg(QDir::toNativeSeparators(path), note);
}

bool readRunFile(const QString &path, RunFile &out) {
    out = RunFile();
    out.path = path;
    std::vector<FileRun> runs;
    if (!readMoveRuns(path, RunChoice(), runs, out.summary))
        return false;
    // The default choice is the last run, and a successful read leaves at least one entry, so
    // back() is valid.
    FileRun &run = runs.back();
    QString notUsed;
    out.haveRecord = adoptRecord(path, out.summary, run, &out.facts, &notUsed);
    // Without a record the facts start afresh, with the move file's name standing in as the log.
    if (!out.haveRecord) {
        out.facts = RunFacts();
        out.facts.log = QFileInfo(path).fileName();
        out.facts.movesOnly = true;
    }
    // Set after the branch above, which would otherwise wipe the note, and before the move file's
    // facts are added.
    out.facts.recordNotUsed = notUsed;
    addMoveFacts(out.facts, out.summary, run);
    out.table = std::move(run.table);
    out.table.setZone(rundata::zoneOf(out.summary));
    // An older file's times are wall-clock times, read as if UTC: shown as they were written.
    if (out.table.moves() > 0)
        out.originMs = double(instantOf(out.summary, out.table.originMs()));
    // The journal beside the move file tells the outages as they happened.
    RunFacts fromLog;
    // When the log opens, its outages replace the record's even if it has none; otherwise the
    // record's stay. The other facts gathered from the log are dropped.
    if (readLogOutages(run::besideWithSuffix(path, ".TXT"), fromLog)) {
        out.facts.outages = fromLog.outages;
        out.facts.outageLines = fromLog.outageLines;
    }
    return true;
}

std::unique_ptr<RunFile> readRunFile(const QString &path, QString *error) {
    auto file = std::make_unique<RunFile>();
    // On failure the reason is copied out of the summary before the file object is freed, so error
    // must point to a string.
    if (readRunFile(path, *file))
        return file;
    *error = file->summary.error;
    return nullptr;
}

} // namespace run
