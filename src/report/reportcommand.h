// `morvik --report FILE.csv [--criteria C.json] [--compare OTHER.csv] [--operator NAME] [--device-id ID]
// -o OUT.pdf`:
// the report and
// run record of a move file, written with no window, for a factory script to judge a run by the
// exit status. Needs a QGuiApplication (fonts), which may run on the offscreen platform.
#pragma once

#include "report/pdfreport.h"
#include "run/criteria.h"
#include "run/runfacts.h"
#include "run/runfile.h"
#include "rundata/movestats.h"

#include <QString>

#include <functional>
#include <optional>

namespace report {

struct ReportCommand {
    QString moveFile;
    QString criteriaFile; // empty: no criteria, no verdict
    QString compareFile;  // empty: no comparison
    QString output;       // the PDF; the record goes beside it with ".json"
    QString operatorName; // who ran the test ("작업자"), when given
    QString deviceId;     // the unit tested ("장치 번호"), when given: over the record's
    // Which runs of the move file are reported (the last unless told); every one is reported
    // into files of its own, numbered after the output's name.
    run::RunChoice run;
    // Replace an existing output that is not this run's own report or record (`--force`); an
    // input, and a symbolic link, never.
    bool force = false;
    // Criteria already read (a window's): judged by these, and criteriaFile only named.
    std::optional<run::Criteria> criteria;
    // What writes the files (writeReportFiles unless given).
    ReportWriter writeFiles;
    // Where the notes on how the file was read go (which of its runs, a record beside it not
    // taken, lines set aside), one line each; nowhere unless given.
    std::function<void(const QString &)> notice;
};

// The exit statuses: a script reads only 0 as 합격.
constexpr int kExitPass = 0; // 합격
constexpr int kExitFail = 1; // 불합격
// A file could not be used: an input unreadable, an output refused or not written.
constexpr int kExitUnusable = 2;
constexpr int kExitNoVerdict = 3; // 판정 없음: no criteria, nothing judged, or a limit not judged

// The exit status of a written report with this verdict.
int exitStatusOf(run::Verdict v);

// Writes the report; complaint gets one line naming the file that could not be used and why.
int runReportCommand(const ReportCommand &cmd, const std::function<void(const QString &)> &complaint);

// Reads the last run of a move file into table, as the report reads it: a file with no readable
// move is refused (complaint gets the line). With facts, what the file tells of the run goes to
// them (run::addMoveFacts).
bool readMoveTable(const QString &path, rundata::MoveTable &table, run::RunFacts *facts,
                   const std::function<void(const QString &)> &complaint);

// The PDF of run number (from 1) of a report of every run: "OUT-2.pdf" for "OUT.pdf".
QString pdfPathForRun(const QString &pdfPath, int number);

// The record's path for a report's PDF path: the same name with ".json".
QString recordPathForPdf(const QString &pdfPath);

} // namespace report
