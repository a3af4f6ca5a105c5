// The report of a run as a PDF (A4, Qt's own PDF writer): its heading facts, the tests, outages
// and alarms, the statistics table, the criteria and the verdict with the failing rows, and a
// plot of travel time against run time for every row, thinned as the window's plot is, so
// that a run of a million moves makes a file of a few hundred kilobytes. Printed in black and
// white it reads the same: the points are grey, the median line black, an earlier run laid
// beside it lighter with its median dashed. Korean text is embedded and can be copied out as shown.
#pragma once

#include "run/compare.h"
#include "run/runrecord.h"

#include <QString>

#include <functional>

namespace report {

struct ReportInput {
    const run::RunFacts *facts = nullptr;
    const run::Judged *judged = nullptr;
    const run::Criteria *criteria = nullptr;
    // The moves of the rows, for the plots, and the wall clock at the run's second 0 (ms since the
    // epoch) that their time axis reads; 0 when not known (the axis then counts run time).
    const rundata::MoveTable *table = nullptr;
    double clockOriginMs = 0;
    // An earlier run laid beside this one (none when reference is null): its name, its moves
    // and the rows of both compared.
    QString referenceName;
    const rundata::MoveTable *reference = nullptr;
    std::vector<run::RowComparison> compared;
};

// The font family the report writes with: NanumBarunGothic, else Noto Sans CJK KR, else the
// application's default (then Korean may not show).
QString reportFontFamily();

// Writes the PDF; false with error set (a Korean line naming the file) when it cannot.
bool writePdf(const QString &path, const ReportInput &in, QString *error);

// Writes the PDF and the run record beside it; false with error set when either fails.
bool writeReportFiles(const run::ReportPaths &paths, const ReportInput &in, QString *error);
// What writes a report's two files: writeReportFiles, or a stand-in of the tests.
using ReportWriter = std::function<bool(const run::ReportPaths &, const ReportInput &, QString *)>;

} // namespace report
