// Criteria for a run's travel times and the verdict they give: a JSON file that a QA engineer
// writes once and shares between benches,
//   {"default": {"median_max_s": 1.5, "p99_max_s": 2.0, "timeouts_max": 0, "alarms_max": 0,
//                "drift_max_pct": 10, "moves_min": 100},
//    "moves": {"모션 12-5 R": {"median_max_s": 1.2}}}
// every key optional, none given twice in one object. A statistics row takes the default limits, then those
// of its own entry (by its name as the statistics window shows it). Pure logic: bytes in, values and texts
// out.
#pragma once

#include "rundata/movestats.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace run {

// The limits of one row; an empty one does not apply.
struct Limits {
    std::optional<double> medianMaxS;  // the median travel time, seconds
    std::optional<double> p99MaxS;     // the p99 travel time, seconds
    std::optional<double> driftMaxPct; // the drift either way, percent
    std::optional<double> timeoutsMax; // time-outs, a whole number
    std::optional<double> alarmsMax;   // moves that ended in an alarm, a whole number
    std::optional<double> movesMin;    // completed moves at least, a whole number from 1

    bool empty() const {
        return !medianMaxS && !p99MaxS && !driftMaxPct && !timeoutsMax && !alarmsMax && !movesMin;
    }
    bool operator==(const Limits &o) const {
        return medianMaxS == o.medianMaxS && p99MaxS == o.p99MaxS && driftMaxPct == o.driftMaxPct &&
               timeoutsMax == o.timeoutsMax && alarmsMax == o.alarmsMax && movesMin == o.movesMin;
    }
};

struct Criteria {
    Limits defaults;
    std::map<QString, Limits> moves;
    // Whether criteria were given at all: a run is judged only then, even by an empty file.
    bool given = false;
    // Where they came from, for the report: the file's name (empty when typed in the window) and
    // the SHA-256 of the bytes read, as lower-case hex.
    QString file;
    QString sha256;

    // The default limits with the row's own entry laid over them, key by key.
    Limits limitsFor(const QString &row) const;
    bool operator==(const Criteria &o) const {
        return given == o.given && defaults == o.defaults && moves == o.moves;
    }
};

// A row's limits in Korean with their units, "완료 최소 100회, 중앙값 최대 1.5초, ...", in key
// order; "한도 없음" for none.
QString limitsText(const Limits &l);

// Reads a criteria file. On a fault *out is left as it was and *error holds one Korean line that
// names what is wrong (not JSON, a key given twice in one object, an unknown key, a limit that is
// not a number, negative, or a count that is not whole, an entry of the wrong type). A read file
// is given, and carries the SHA-256 of json.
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

// Why a row failed, or a limit that could not be judged on it: the limit's key ("median_max_s";
// "done" for a row with moves and no completed one), the limit and the row's figure (empty where
// there is none) and one Korean line that says it all ("중앙값 1.610초, 기준 1.5초 (0.110초 초과)").
struct Reason {
    QString key;
    std::optional<double> limit;
    std::optional<double> value;
    QString text;
    bool operator==(const Reason &o) const {
        return key == o.key && limit == o.limit && value == o.value && text == o.text;
    }
};

struct RowJudgement {
    Verdict verdict = Verdict::None;
    // One a broken limit, in key order.
    std::vector<Reason> reasons;
    // The limits that apply but could not be judged on the row's figures, each with why ("변화
    // 기준 ±10%: 완료 10회로는 변화를 구할 수 없습니다 (20회부터)"): a row that broke no limit and has
    // one of these has no verdict.
    std::vector<Reason> unjudged;
    // The reasons, then the limits not judged.
    QStringList reasonTexts() const;
};

// Whether the table is all the run will have (a move file, a past run, a live run whose test
// ended) or may still grow (a live run whose test runs, or none has run yet): a row the criteria
// name that the table has not is missing from the first, not yet run in the second; a row short of
// its moves_min fails in the first, and has that limit not judged yet in the second.
enum class Rows { Final, MayGrow };

// Judges one row against its limits. Travel times are judged on their exact values, which are
// whole milliseconds, or half of one for the median of an even count. No limit: no verdict.
// A row with moves and no completed one fails ("완료 0회", key "done"), whatever its limits, as
// long as one applies: nothing shows it was kept. A drift limit on a row without a drift (too few
// moves, a first median of 0) is not judged and said so; the row then passes only by failing. So is
// moves_min on a row short of it while its moves may still grow ("최소 횟수 미달 (현재 40회, 기준
// 100회)"): more moves may reach it; once the rows are final, the row fails on it.
RowJudgement judgeRow(const Limits &limits, const rundata::RowFigures &figures, quint64 timeouts,
                      quint64 alarms, Rows rows = Rows::Final);

// The run's verdict: none without criteria; 불합격 when a row failed or a row the criteria name
// is missing from the run (missing); none when a row the criteria name has not run yet and may
// still run (notYetRun), when a row has a limit not judged or when no row was judged; 합격
// otherwise.
Verdict runVerdict(const Criteria &c, const std::vector<RowJudgement> &rows, const QStringList &missing = {},
                   const QStringList &notYetRun = {});

// A row's verdict as its cell shows it: verdictText, or "판정 없음" for a row left without one by a
// limit not judged.
QString rowVerdictText(const RowJudgement &j);

// "기준에 있는 행이 실행되지 않았습니다": the reason of a row the criteria name that the run has not.
QString missingRowText();
// "아직 실행되지 않음": the reason of a row the criteria name that a run still going has not had
// yet (its turn in a repeat test may come later).
QString notYetRunText();

// The run's verdict as the report and the window say it: "합격", "불합격", or "판정 없음" with why
// (no criteria, or no row they judge: "판정 없음 (판정할 이동이 없습니다)"). With the names of the
// rows missing from the run, "불합격 (기준에 있는 행이 실행되지 않았습니다: 모션 3-2 L)"; with those
// of the rows that have a limit not judged, "판정 없음 (판정하지 못한 기준이 있습니다: 모션 3-2 L)";
// with those of the rows not run yet, "판정 없음 (아직 실행되지 않음: 모션 3-2 L)" (both, one after the
// other, "; " between).
QString verdictLine(const Criteria &c, Verdict v, const QStringList &missing = {},
                    const QStringList &unjudged = {}, const QStringList &notYetRun = {});

// A reason about moves counted one by one (time-outs, alarms): exact from the first move, where a
// travel-time figure needs many moves before it means anything.
bool isCountReason(const Reason &r);
// A reason about a row's completed moves short of its moves_min: more moves mend it, stopping the
// test does not.
bool isTooFewReason(const Reason &r);

} // namespace run
