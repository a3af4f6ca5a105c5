// `morvik --report FILE.csv [--criteria C.json] [--compare OTHER.csv] [--operator NAME] -o OUT.pdf`:
// the report and
// run record of a move file, written with no window, for a factory script to judge a run by the
// exit status. Needs a QGuiApplication (fonts), which may run on the offscreen platform.
#pragma once

#include "report/pdfreport.h"
#include "run/criteria.h"
#include "run/runfacts.h"
#include "stats/movestats.h"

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
    // Replace an existing output that is not this run's own report or record (`--force`); an
    // input, and a symbolic link, never.
    bool force = false;
    // Criteria already read (a window's): judged by these, and criteriaFile only named.
    std::optional<run::Criteria> criteria;
    // What writes the files (writeReportFiles unless given).
    ReportWriter writeFiles;
};

// The exit statuses.
constexpr int kExitPass = 0; // 합격, or no verdict
constexpr int kExitFail = 1; // 불합격
// A file could not be used: an input unreadable, an output refused or not written.
constexpr int kExitUnusable = 2;

// Writes the report; complaint gets one line naming the file that could not be used and why.
int runReportCommand(const ReportCommand &cmd, const std::function<void(const QString &)> &complaint);

// Reads a move file into table, as the report reads it: a file with no readable move is refused
// (complaint gets the line). With facts, the moves by source, the unreadable lines, how the times
// read and, where the facts have none, the first and last time written go to them; with
// originMs, the wall clock at the run's second 0.
bool readMoveTable(const QString &path, stats::MoveTable &table, run::RunFacts *facts,
                   const std::function<void(const QString &)> &complaint, double *originMs = nullptr);

// The record's path for a report's PDF path: the same name with ".json".
QString recordPathForPdf(const QString &pdfPath);

} // namespace report
