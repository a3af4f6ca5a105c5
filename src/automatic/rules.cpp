/*
 * Stateless arithmetic that turns a strike level into a coordinate and flag, builds the motion
 * code from them, and formats elapsed seconds.
 */
#include "automatic/rules.h"

#include "link/protocol.h"

namespace automatic {

namespace {
constexpr qint32 kCentre = 7; // the middle position of a mechanism

bool inTravel(qint32 v) {
    return v >= 2 && v <= 12;
}
} // namespace

StrikeLevel strikeLevel(qint32 level) {
    // Outer levels reuse positions 2..12 with the flag set: 6 gives 8, 10 gives 12, -6 gives 6 and
    // -10 gives 2.
    if (level >= 6)
        return {level + 2, 1};
    if (level <= -6)
        return {level + 12, 1};
    return {kCentre + level, 0};
}

QByteArray strikeCode(const QByteArray &confirmed, qint32 l, qint32 v, qint32 h) {
    const QByteArray last = wire::lengthenedMotion(confirmed);
    const qint32 po1 = quint8(last.at(0));
    const qint32 po2 = quint8(last.at(1));
    wire::MotionCode c;
    // Each coordinate falls back alone: a 13 becomes 7 while a 5 beside it stays.
    c.po1 = quint8(inTravel(po1) ? po1 : kCentre);
    c.po2 = quint8(inTravel(po2) ? po2 : kCentre);
    c.po3 = quint8(inTravel(v) ? v : kCentre);
    c.side = l == 1 ? wire::kSideLeft : wire::kSideRight;
    c.flag = h == 1 ? wire::kFlagOn : wire::kFlagOff;
    return c.bytes();
}

QString phaseText(qint32 seconds) {
    // Minutes never roll into hours: 3725 seconds reads (62:05).
    return QStringLiteral("(%1:%2)")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString totalText(quint64 seconds) {
    // Leftover seconds are dropped: 93784 is 26 hours, shown as 01, 02 and 03.
    const quint64 hours = seconds / 3600;
    return QStringLiteral("(%1일 %2시간 %3분)")
        .arg(hours / 24, 2, 10, QLatin1Char('0'))
        .arg(hours % 24, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'));
}

} // namespace automatic
