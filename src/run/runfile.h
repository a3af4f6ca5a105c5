// A past run read from its files: the move file, the run record beside it (its facts: device,
// port, tests, alarms) and the log beside it (its outages). The one reader of move files for every
// view of a past run (the statistics window, --stats, --history, --report and the live reporter):
// one set of rules for the header, the columns, the offsets, the unreadable lines and the runs a
// file holds. A file may hold several runs (a log name used again); each is read as its own and
// the last is the one shown unless another is chosen. Pure logic: files in, values out.
#pragma once

#include "run/runfacts.h"
#include "rundata/movefile.h"
#include "rundata/movestats.h"

#include <QString>
#include <QStringList>

#include <any>
#include <map>
#include <memory>
#include <vector>

namespace run {

// Which runs of a move file are read: the last, one by its number from 1, or every one.
struct RunChoice {
    enum class Kind : quint8 { Last, Number, All };
    Kind kind = Kind::Last;
    int number = 0;
};

// One run of a move file as read: its moves, and where it lies in the file.
struct FileRun {
    std::size_t index = 0; // in the file's runs, from 0
    rundata::MoveTable table;
    std::map<MoveRecord::Source, quint64> movesBySource;
};

// Reads the chosen runs of the move file at path into runs (in file order) and what the reader
// saw of the whole file into summary. False, with summary.error saying why in one line, when the
// file cannot be used or holds no run of the number chosen. A file with no readable move gives
// one empty run.
bool readMoveRuns(const QString &path, const RunChoice &choice, std::vector<FileRun> &runs,
                  rundata::MoveFileSummary &summary);

// What a move file tells of one of its runs, into facts: the moves by source, the run's
// unreadable, repeated and backward lines, the file's runs and which one this is, how the times
// read, and where the facts have none, the first and last time written.
void addMoveFacts(RunFacts &facts, const rundata::MoveFileSummary &summary, const FileRun &run);

// The facts of the run record beside a move file, when it is one of this run: its log is the move
// file's and its times hold the run's moves. False with why (a Korean line, for the terminal and
// the report) in notUsed when there is a record that is not taken, and with notUsed empty when
// there is none.
bool adoptRecord(const QString &movePath, const rundata::MoveFileSummary &summary, const FileRun &run,
                 RunFacts *facts, QString *notUsed);

// The notes a report and a window give about how the file was read: which of its runs this is,
// a record not taken and why, unreadable lines' reasons, repeated lines and times that went back.
QStringList fileNotes(const RunFacts &facts);

// "파일에 시간대가 없어 이 컴퓨터의 시간대(UTC+09:00)로 읽음": how the times of a move file without
// an offset (an older file) were read, in this machine's zone at the wall-clock time atMs (ms, as
// the table keeps such times); empty for times that carry their own offset.
QString readerZoneNote(const rundata::ClockZone &zone, qint64 atMs);
// The same for a terminal, once a file: "path: note"; empty where there is nothing to say.
QString readerZoneLine(const QString &path, const rundata::ClockZone &zone, qint64 atMs);

struct RunFile {
    QString path; // the move file
    rundata::MoveTable table;
    // The wall clock at the run's second 0 (ms since the epoch) as the window's plot reads it; 0
    // without moves.
    double originMs = 0;
    rundata::MoveFileSummary summary; // of the whole file
    // From the record beside the move file when it is this run's (else the move file's facts
    // alone), with the outages of the log beside it when that can be read.
    RunFacts facts;
    bool haveRecord = false;
    // What a view made of the run where it was read, for that view to take when it shows it
    // (empty when nothing was made).
    std::any view;
};

// Reads the move file at path (its last run) and what lies beside it. False, with summary.error
// saying why in one line, when the move file cannot be used.
bool readRunFile(const QString &path, RunFile &out);
// The same into a run of its own; nullptr, with error set, when the move file cannot be used.
std::unique_ptr<RunFile> readRunFile(const QString &path, QString *error);

} // namespace run
