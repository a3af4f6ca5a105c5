// The sections of the report, written down its pages in this order: the heading (the run's facts
// and its verdict), the tests, outages and alarms, the statistics table with the forecasts and
// the comparison with an earlier run, the criteria, and a plot for every row.
#pragma once

#include "report/pdfreport.h"

#include <QString>

namespace report {

class Pages;

// The report's title, at the head of its first page and in the document's properties.
inline const QString kTitle = QStringLiteral("이동 시간 시험 보고서");

void writeHeading(Pages &pages, const ReportInput &in);
void writeEvents(Pages &pages, const run::RunFacts &f);
void writeTable(Pages &pages, const ReportInput &in);
void writeCriteria(Pages &pages, const ReportInput &in);
void writePlots(Pages &pages, const ReportInput &in);

} // namespace report
