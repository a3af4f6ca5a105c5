// Criteria for a run's travel times and the verdict they give: a JSON file that a QA engineer
// writes once and shares between benches,
//   {"default": {"median_max_s": 1.5, "p99_max_s": 2.0, "timeouts_max": 0, "alarms_max": 0,
//                "drift_max_pct": 10},
//    "moves": {"모션 12-5 R": {"median_max_s": 1.2}}}
// every key optional. A statistics row takes the default limits, then those of its own entry
// (by its name as the statistics window shows it). Pure logic: bytes in, values and texts out.
#pragma once

#include "stats/movestats.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace report {

// The limits of one row; an empty one does not apply.
struct Limits {
    std::optional<double> medianMaxS;  // the median travel time, seconds
    std::optional<double> p99MaxS;     // the p99 travel time, seconds
    std::optional<double> driftMaxPct; // the drift either way, percent
    std::optional<double> timeoutsMax; // time-outs, a whole number
    std::optional<double> alarmsMax;   // moves that ended in an alarm, a whole number

    bool empty() const { return !medianMaxS && !p99MaxS && !driftMaxPct && !timeoutsMax && !alarmsMax; }
    bool operator==(const Limits &o) const {
        return medianMaxS == o.medianMaxS && p99MaxS == o.p99MaxS && driftMaxPct == o.driftMaxPct &&
               timeoutsMax == o.timeoutsMax && alarmsMax == o.alarmsMax;
    }
};

struct Criteria {
    Limits defaults;
    std::map<QString, Limits> moves;
    // Whether criteria were given at all: a run is judged only then, even by an empty file.
    bool given = false;

    // The default limits with the row's own entry laid over them, key by key.
    Limits limitsFor(const QString &row) const;
    bool operator==(const Criteria &o) const {
        return given == o.given && defaults == o.defaults && moves == o.moves;
    }
};

// Reads a criteria file. On a fault *out is left as it was and *error holds one Korean line that
// names what is wrong (not JSON, an unknown key, a limit that is not a number, negative, or a
// count that is not whole, an entry of the wrong type). A read file is given.
bool parseCriteria(const QByteArray &json, Criteria *out, QString *error);
// The criteria as a file that parseCriteria reads back to the same criteria (UTF-8, indented).
QByteArray criteriaJson(const Criteria &c);
// The same for a file at path; *error names the file, and what is wrong with it.
bool loadCriteriaFile(const QString &path, Criteria *out, QString *error);
bool saveCriteriaFile(const QString &path, const Criteria &c, QString *error);

enum class Verdict { None, Pass, Fail };

// "pass", "fail", "none": the verdict in a file for machines.
const char *verdictWord(Verdict v);
// "합격", "불합격", or empty for no verdict: as the window and the report show it.
QString verdictText(Verdict v);

struct RowJudgement {
    Verdict verdict = Verdict::None;
    // One line a broken limit: which limit, the row's figure, the limit and by how much.
    QStringList reasons;
};

// Judges one row against its limits, on its figures as the table shows them (seconds to three
// decimals, drift to one): what the operator reads is what was judged. No limit: no verdict.
// A travel-time limit fails a row with no completed move, since nothing shows it was kept; the
// drift limit applies only where the row has a drift (enough moves).
RowJudgement judgeRow(const Limits &limits, const stats::RowFigures &figures, quint64 timeouts,
                      quint64 alarms);

// The run's verdict: none without criteria, else 불합격 when a row failed and 합격 otherwise.
Verdict runVerdict(const Criteria &c, const std::vector<RowJudgement> &rows);

} // namespace report
