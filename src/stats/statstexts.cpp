/*
 * Builds the window's texts from the values handed in. Both title functions start from the parts
 * named() finds known, so a missing log or device leaves no gap between separators. Move times are
 * seconds from the run's start; they are turned into milliseconds and added to originMs before
 * being written as local time.
 */
#include "stats/statstexts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace stats {

namespace {
const QString kTitle = QStringLiteral("이동 통계");
const QString kCompared = QStringLiteral("비교: %1");
const QString kDevice = QStringLiteral("장치 %1");
const QString kRunVerdict = QStringLiteral("판정: %1");
const QString kMovesCounted = QStringLiteral("이동 %1회, 완료 %2회");
const QString kSince = QStringLiteral("초기화 이후 %1: ");
const QString kUnreadable = QStringLiteral("읽을 수 없어 건너뛴 줄 %1개 (줄 번호): %2");
// Unreadable lines named under the table; the rest are counted.
constexpr std::size_t kUnreadableNamed = 20;
const QString kSeparator = QStringLiteral(" · ");
const QString kReading = QStringLiteral("불러오는 중…");

// Rounds to a whole millisecond, but the format cuts the seconds off: 14:05:59 reads 14:05.
QString minutes(double ms) {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QStringList named(const RunInfo &info) {
    QStringList parts;
    if (!info.logName.isEmpty())
        parts << info.logName;
    if (!info.deviceId.isEmpty())
        parts << kDevice.arg(info.deviceId);
    return parts;
}
} // namespace

RunInfo runInfoOf(const QString &path, const run::RunFacts &facts) {
    const QFileInfo file(path);
    // completeBaseName drops only the last extension: run.a.csv gives run.a.
    const QString log =
        facts.log.isEmpty() ? file.completeBaseName() : QFileInfo(facts.log).completeBaseName();
    return RunInfo{log, file.absolutePath(), facts.deviceId};
}

QString statsTitle() {
    return kTitle;
}

QString readingText() {
    return kReading;
}

QString statsWindowTitle(const RunInfo &info, const QString &comparedWith) {
    QStringList parts = named(info);
    if (!comparedWith.isEmpty())
        parts << kCompared.arg(comparedWith);
    // With no parts there must be no dash left hanging after the title; with a device alone the
    // separator takes the dash's place.
    if (parts.isEmpty())
        return kTitle;
    // The log's name follows a dash, what else is known follows it.
    if (info.logName.isEmpty())
        return kTitle + kSeparator + parts.join(kSeparator);
    return kTitle + QStringLiteral(" — ") + parts.join(kSeparator);
}

QString plotTitleText(const RunInfo &info, const rundata::MoveTable &table, double originMs, qint64 nowMs) {
    QStringList parts = named(info);
    // Any real time replaces these starting values, so first stays infinite only when no row has a
    // time.
    double first = std::numeric_limits<double>::infinity(), last = -first;
    for (int i = 0; i < table.rowCount(); ++i) {
        const rundata::MoveRow &row = table.row(i);
        if (!row.at.empty()) {
            // Looking only at the ends relies on the times within a row rising.
            first = std::min(first, double(row.at.front()));
            last = std::max(last, double(row.at.back()));
        }
    }
    // An infinite value must not reach llround. With originMs at 14:00:00 and first at 90, 90 *
    // 1000 ms gives 14:01.
    if (std::isfinite(first))
        parts << minutes(originMs + first * 1000.0) + QStringLiteral(" ~ ") +
                     minutes(originMs + last * 1000.0);
    else
        parts << minutes(double(nowMs));
    return kTitle + QStringLiteral(" — ") + parts.join(kSeparator);
}

QString summaryText(const rundata::MoveTable &table, std::optional<qint64> sinceMs,
                    const run::Criteria &criteria, const run::Judged &run, const QString &notice) {
    quint64 done = 0;
    // Each completed move is counted by its entry in travel, while moves() gives the count of all
    // moves.
    for (int i = 0; i < table.rowCount(); ++i)
        done += table.row(i).travel.size();
    QString text = kMovesCounted.arg(table.moves()).arg(done);
    if (sinceMs)
        text.prepend(
            kSince.arg(QDateTime::fromMSecsSinceEpoch(*sinceMs).toString(QStringLiteral("HH:mm:ss"))));
    // The verdict comes from run, not from table: after a reset the window passes the shown moves
    // but the whole run's judgement.
    if (criteria.given)
        text += QStringLiteral("   ") + kRunVerdict.arg(run::verdictLine(criteria, run));
    if (!notice.isEmpty())
        text += QStringLiteral("   ") + notice;
    return text;
}

QString unreadableLinesText(const std::vector<quint64> &lines) {
    QStringList numbers;
    for (std::size_t i = 0; i < lines.size() && i < kUnreadableNamed; ++i)
        numbers << QString::number(lines[i]);
    // With 23 lines, 20 numbers and an ellipsis are listed while the count still says 23.
    if (lines.size() > kUnreadableNamed)
        numbers << QStringLiteral("…");
    return kUnreadable.arg(lines.size()).arg(numbers.join(QStringLiteral(", ")));
}

} // namespace stats
