// The texts of the statistics window: its title, the title line of a saved plot, the summary
// beside the buttons and the notice of unreadable lines. Pure logic: values in, texts out.
#pragma once

#include "run/criteria.h"
#include "run/judged.h"
#include "run/runfacts.h"
#include "rundata/movestats.h"

#include <QString>

#include <optional>
#include <vector>

namespace stats {

// What the window says about the run it shows: its log name, the folder of its files, the
// device's number where one is known.
struct RunInfo {
    QString logName;
    QString folder;
    QString deviceId;
};
// A run's: named by its file (a move file, a log), or by the log its facts name where they do.
RunInfo runInfoOf(const QString &path, const run::RunFacts &facts);

// "이동 통계 — M261216_140709 · 장치 SN0123 · 비교: M261201_080000" (the parts it has).
QString statsWindowTitle(const RunInfo &info, const QString &comparedWith);
// "이동 통계 — M261216_140709 · 장치 SN0123 · 2026-12-16 14:00 ~ 2026-12-16 15:00": the moves'
// first and last clock time (originMs the clock at the run's second 0), or nowMs's without moves.
QString plotTitleText(const RunInfo &info, const rundata::MoveTable &table, double originMs, qint64 nowMs);
// What the window counts: moves and completed ones, since when where "초기화" was pressed, the
// run's verdict where there are criteria, and a notice.
QString summaryText(const rundata::MoveTable &table, std::optional<qint64> sinceMs,
                    const run::Criteria &criteria, const run::Judged &run, const QString &notice);
// The lines of a move file that could not be read: how many, and the first of their numbers.
QString unreadableLinesText(const std::vector<quint64> &lines);
// A saved table's or plot's name without the log's: the window's title.
QString statsTitle();
// What a window says while a move file it asked for is being read.
QString readingText();

} // namespace stats
