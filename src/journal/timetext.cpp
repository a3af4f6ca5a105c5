/*
 * Formats the absolute value and puts the sign on last, so padding counts digits alone: -2.5 gives
 * "-02.50".
 */
#include "journal/timetext.h"

#include <cmath>

namespace journal {

QString secondsText(double seconds) {
    QString text = QString::number(std::fabs(seconds), 'f', 2);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0 && point < 2)
        text.prepend(QString(2 - point, QLatin1Char('0')));
    return seconds < 0 ? QLatin1Char('-') + text : text;
}

} // namespace journal
