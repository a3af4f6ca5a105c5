/*
 * Converts typed and command-line durations to whole seconds, formats seconds as display texts,
 * names a run's phase and picks the row that stops a test. Both parsers finish in wholeSeconds, so
 * they share its rounding and range, and the texts that name a length share durationText. An empty
 * optional means unusable text, whereas 0 from secondsOfChoice means no planned end. Nothing is
 * kept between calls, so their order does not matter.
 */
#include "plan/planrules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace plan {

namespace {
const QString kNone = QStringLiteral("없음");
const QString kHoursUnit = QStringLiteral("시간");
const QString kChoice = QStringLiteral("%1 시간");
const QString kHours = QStringLiteral("%1시간");
const QString kMinutes = QStringLiteral("%1분");
const QString kSeconds = QStringLiteral("%1초");
const QString kRemaining = QStringLiteral("남은 시간 %1:%2:%3");
const QString kDone = QStringLiteral("시험 완료 (%1)");
const QString kCriteriaStop = QStringLiteral("기준 초과로 정지 (%1)");
const QString kPlannedDone = QStringLiteral("계획된 시험 시간 %1 완료");

// A positive, finite number of seconds, whole.
std::optional<qint64> wholeSeconds(double s) {
    // isfinite is needed for NaN, which would pass both comparisons. The upper bound keeps llround
    // far inside the range of qint64.
    if (!std::isfinite(s) || s <= 0.0 || s > 1e10)
        return std::nullopt;
    const qint64 whole = std::llround(s);
    // Rounding can still reach zero: 0.4 becomes 0 and is refused, so a tiny duration is not taken
    // for no plan, while 0.5 becomes 1.
    if (whole <= 0)
        return std::nullopt;
    return whole;
}

QString twoDigits(qint64 v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
} // namespace

QStringList choiceTexts() {
    QStringList l{kNone};
    for (int h : kChoiceHours)
        l << kChoice.arg(h);
    return l;
}

std::optional<qint64> secondsOfChoice(const QString &text) {
    QString t = text.trimmed();
    // Only this branch yields 0. A typed "0" goes on to wholeSeconds and comes back as nothing.
    if (t.isEmpty() || t == kNone)
        return 0;
    // The unit is optional: "12 시간" is cut to "12" and gives 43200, and a bare "1.5" gives 5400.
    if (t.endsWith(kHoursUnit))
        t = t.chopped(kHoursUnit.size()).trimmed();
    bool ok = false;
    const double hours = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return wholeSeconds(hours * 3600.0);
}

std::optional<qint64> parseDuration(const QString &text) {
    // The pattern has no sign and takes lower-case units only, so "-5m" and "5M" do not match.
    // "90m" gives 5400.
    static const QRegularExpression re(QStringLiteral("^(\\d+(?:\\.\\d+)?)([smhd])$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const double v = m.captured(1).toDouble();
    const QChar unit = m.captured(2).at(0);
    // The pattern admits four unit letters, so the last branch can only be days: "7d" gives
    // 604800.
    const double scale = unit == QLatin1Char('s')   ? 1.0
                         : unit == QLatin1Char('m') ? 60.0
                         : unit == QLatin1Char('h') ? 3600.0
                                                    : 86400.0;
    return wholeSeconds(v * scale);
}

QString durationText(qint64 seconds) {
    // The largest unit that divides evenly wins: 5400 is no whole hour and reads as 90 minutes,
    // 3661 stays in seconds. Zero divides evenly and reads as 0 hours.
    if (seconds % 3600 == 0)
        return kHours.arg(seconds / 3600);
    if (seconds % 60 == 0)
        return kMinutes.arg(seconds / 60);
    return kSeconds.arg(seconds);
}

QString remainingText(qint64 seconds) {
    // A time already overrun shows as 00:00:00. 45296 splits into 12, 34 and 56; the width in
    // twoDigits is a minimum, so 167 hours keep three digits.
    const qint64 s = qMax<qint64>(seconds, 0);
    return kRemaining.arg(twoDigits(s / 3600), twoDigits(s / 60 % 60), twoDigits(s % 60));
}

QString doneText(qint64 plannedSeconds) {
    return kDone.arg(durationText(plannedSeconds));
}

QString criteriaStopText(const QString &row) {
    return kCriteriaStop.arg(row);
}

QString plannedDoneLine(qint64 plannedSeconds) {
    return kPlannedDone.arg(durationText(plannedSeconds));
}

QString phaseWord(Phase p) {
    switch (p) {
    case Phase::None:
        return QStringLiteral("none");
    case Phase::Run:
        return QStringLiteral("run");
    case Phase::Rest:
        return QStringLiteral("rest");
    case Phase::Paused:
        return QStringLiteral("paused");
    case Phase::Ended:
        return QStringLiteral("ended");
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return QString();
}

Phase phaseOf(const RunSnapshot &s, bool ended) {
    if (s.test == RunSnapshot::Test::None)
        return ended ? Phase::Ended : Phase::None;
    // Tested before resting, so a pause that falls within a rest reads as paused.
    if (s.paused)
        return Phase::Paused;
    return s.resting ? Phase::Rest : Phase::Run;
}

std::optional<FailingRow> firstFailingRow(const run::Judged &judged, const run::Criteria &criteria,
                                          quint64 movesMin) {
    if (!criteria.given)
        return std::nullopt;
    for (const run::RowResult &r : judged.rows) {
        if (r.judgement.verdict != run::Verdict::Fail)
            continue;
        // Time-outs and alarms over their limit stop the test as they come. Otherwise the row
        // needs enough moves, time-outs and alarms counted with the completed ones, so that a row
        // whose every move times out is stopped too.
        const auto &reasons = r.judgement.reasons;
        // Too few completed moves is mended by more moves, not by a stop.
        if (std::all_of(reasons.begin(), reasons.end(), run::isTooFewReason))
            continue;
        // At least one reason here is not a too-few one; a row with no reasons was skipped as
        // well, because all_of holds for an empty list.
        const bool counted = std::any_of(reasons.begin(), reasons.end(), run::isCountReason);
        const run::Limits limits = criteria.limitsFor(r.name);
        // The row's own minimum replaces the argument even when it is smaller. With 20 asked, 19
        // moves pass the row over and 20 stop the test.
        if (!counted && r.count < (limits.movesMin ? quint64(*limits.movesMin) : movesMin))
            continue;
        return FailingRow{r.name, r.judgement.reasonTexts()};
    }
    return std::nullopt;
}

} // namespace plan
