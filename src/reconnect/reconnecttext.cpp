/*
 * Builds the Korean texts of a lost and regained port and reads the two journal lines back.
 * Writers and parsers share the prefix constants, and the patterns in downtimeMsOf mirror the
 * forms of downtimeText. Changing a text on one side therefore needs the same change on the other,
 * and lines journaled before it no longer parse.
 */
#include "reconnect/reconnecttext.h"

#include <QRegularExpression>

namespace reconnect {

namespace {
const QString kLost = QStringLiteral("통신 끊김 : ");
const QString kBack = QStringLiteral("통신 재연결 : ");
const QString kDownOpen = QStringLiteral(" (끊긴 시간 ");

QString twoDigits(qint64 n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
} // namespace

QString checkBoxText() {
    return QStringLiteral("자동 재연결");
}

QString checkBoxHint() {
    return QStringLiteral(
        "장치가 끊기면 같은 포트가 돌아올 때까지 기다렸다가 다시 연결하고 테스트를 이어 간다.");
}

QString lostLine(const QString &stamp, const QString &port) {
    return stamp + kLost + port;
}

QString backLine(const QString &stamp, const QString &port, qint64 downMs) {
    return stamp + kBack + port + kDownOpen + downtimeText(downMs) + QStringLiteral(")");
}

QString waitingPanel(const QString &port) {
    return QStringLiteral(" 통신 : ") + port + QStringLiteral(" 재연결 기다리는 중...");
}

QString pausedTestPanel() {
    return QStringLiteral("테스트 일시 정지 (통신 대기)");
}

QString downtimeText(qint64 downMs) {
    // A negative span reads as 0.0초.
    downMs = qMax<qint64>(downMs, 0);
    if (downMs < 60000) {
        // Rounds to the nearest tenth: 449 ms gives 4, so 0.4초. From 59950 ms on this gives 600,
        // which would read 60.0초, so the code falls through and writes 1분 00초.
        const qint64 tenths = (downMs + 50) / 100;
        if (tenths < 600)
            return QStringLiteral("%1.%2초").arg(tenths / 10).arg(tenths % 10);
    }
    const qint64 seconds = (downMs + 500) / 1000;
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    if (h == 0)
        return QStringLiteral("%1분 %2초").arg(m).arg(twoDigits(s));
    return QStringLiteral("%1시간 %2분 %3초").arg(h).arg(twoDigits(m), twoDigits(s));
}

std::optional<QString> portOfLostLine(const QString &line, qsizetype stampLength) {
    // The stamp is skipped by its length alone; its content is not checked.
    if (line.size() <= stampLength || QStringView(line).mid(stampLength, kLost.size()) != kLost)
        return std::nullopt;
    return line.mid(stampLength + kLost.size());
}

std::optional<BackLine> parseBackLine(const QString &line, qsizetype stampLength) {
    if (line.size() <= stampLength || QStringView(line).mid(stampLength, kBack.size()) != kBack ||
        !line.endsWith(QLatin1Char(')')))
        return std::nullopt;
    // The port name may itself hold blanks and brackets; the length is the last bracket's.
    const qsizetype open = line.lastIndexOf(kDownOpen);
    // The marker must lie after the prefix. When it is missing, lastIndexOf gives -1, which the
    // same test turns away.
    const qsizetype portAt = stampLength + kBack.size();
    if (open < portAt)
        return std::nullopt;
    // Takes what stands between the marker and the closing bracket, which the 1 leaves off.
    const auto down =
        downtimeMsOf(line.mid(open + kDownOpen.size(), line.size() - 1 - open - kDownOpen.size()));
    if (!down)
        return std::nullopt;
    return BackLine{line.mid(portAt, open - portAt), *down};
}

std::optional<qint64> downtimeMsOf(const QString &text) {
    // The three forms downtimeText writes, matched whole.
    static const QRegularExpression tenths(QStringLiteral("^(\\d+)\\.(\\d)초$"));
    static const QRegularExpression minutes(QStringLiteral("^(?:(\\d+)시간 )?(\\d+)분 (\\d\\d)초$"));
    if (const auto m = tenths.match(text); m.hasMatch())
        return m.captured(1).toLongLong() * 1000 + m.captured(2).toLongLong() * 100;
    // Without the hours part captured(1) is empty and converts to 0: 3분 05초 gives (0 * 60 + 3) *
    // 60 + 5 = 185 seconds, so 185000.
    if (const auto m = minutes.match(text); m.hasMatch())
        return ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 +
                m.captured(3).toLongLong()) *
               1000;
    return std::nullopt;
}

} // namespace reconnect
