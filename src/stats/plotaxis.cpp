/*
 * Picks round tick positions for plot axes. niceStep and decimalsForStep serve plain numbers: a
 * step, then the decimals its labels need. clockTicks serves time axes, choosing a clock step and
 * placing labelled ticks on round local times.
 */
#include "stats/plotaxis.h"

#include <QDate>

#include <cmath>
#include <limits>

namespace stats {

double niceStep(double span, int maxTicks) {
    if (!(span > 0) || maxTicks < 1)
        return 1.0;
    const double raw = span / maxTicks;
    // The largest power of ten not above raw, so the second round at the latest finds a step. A
    // span of 70 with 10 ticks gives raw 7 and power 1; 1, 2 and 5 are too small, and the next
    // round returns 10.
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (;;) {
        for (double m : {1.0, 2.0, 5.0}) {
            // The small allowance keeps a raw step a rounding error above 5 from jumping to 10.
            if (m * power >= raw * (1 - 1e-9))
                return m * power;
        }
        power *= 10;
    }
}

int decimalsForStep(double step) {
    int decimals = 0;
    // A step of 0.05 needs two decimals, 0.2 one, 5 none; ten at most, whatever the rounding.
    while (decimals < 10 && std::abs(step - std::round(step)) > step * 1e-6) {
        step *= 10;
        ++decimals;
    }
    return decimals;
}

namespace {
constexpr qint64 kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute, kDay = 24 * kHour;
// Round clock steps; past a week, whole weeks.
constexpr qint64 kSteps[] = {kSecond,      2 * kSecond,  5 * kSecond, 10 * kSecond, 15 * kSecond,
                             30 * kSecond, kMinute,      2 * kMinute, 5 * kMinute,  10 * kMinute,
                             15 * kMinute, 30 * kMinute, kHour,       2 * kHour,    3 * kHour,
                             6 * kHour,    12 * kHour,   kDay,        2 * kDay,     7 * kDay};

qint64 floorDiv(qint64 a, qint64 b) {
    // Rounds down for negative times too, where plain division rounds towards zero: -1 by 1000
    // gives -1, not 0. b must be positive.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

QString twoDigits(qint64 n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
} // namespace

std::vector<ClockTick> clockTicks(double msFrom, double msTo, int maxTicks, qint64 localOffsetMs) {
    std::vector<ClockTick> ticks;
    if (!(msTo > msFrom) || maxTicks < 1)
        return ticks;
    const double span = msTo - msFrom;
    qint64 step = 0;
    for (qint64 s : kSteps) {
        // maxTicks limits the intervals: an hour with 6 gives 10-minute steps, and 7 ticks if both
        // ends fall on one.
        if (span / double(s) <= maxTicks) {
            step = s;
            break;
        }
    }
    // Longer spans take several whole weeks: 100 days with 10 ticks gives 14 days.
    if (step == 0)
        step = qint64(std::ceil(span / double(maxTicks) / double(7 * kDay))) * 7 * kDay;
    // Local time counted from the epoch; the ticks are its multiples of the step, so that hours
    // and days fall on the local clock's round times.
    const qint64 localFrom = qint64(std::ceil(msFrom)) + localOffsetMs;
    const qint64 localTo = qint64(std::floor(msTo)) + localOffsetMs;
    qint64 lastDay = std::numeric_limits<qint64>::min();
    // Starts at the first multiple of the step not before localFrom: from 1500 with a step of
    // 1000, at 2000.
    for (qint64 t = floorDiv(localFrom + step - 1, step) * step; t <= localTo; t += step) {
        const qint64 day = floorDiv(t, kDay);
        const qint64 inDay = t - day * kDay;
        ClockTick tick;
        tick.ms = double(t - localOffsetMs);
        tick.time = twoDigits(inDay / kHour) + QLatin1Char(':') + twoDigits(inDay / kMinute % 60);
        if (step < kMinute)
            tick.time += QLatin1Char(':') + twoDigits(inDay / kSecond % 60);
        // Only the first tick and the first one of each later day carry a date.
        if (day != lastDay)
            tick.date = QDate(1970, 1, 1).addDays(day).toString(QStringLiteral("yyyy-MM-dd"));
        lastDay = day;
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

} // namespace stats
