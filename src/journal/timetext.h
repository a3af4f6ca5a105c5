// The travel time as the journal shows it.
#pragma once

#include <QString>

namespace journal {

// Seconds with at least two digits before the point and exactly two after it, rounded:
// 2.5 gives "02.50", 123.456 gives "123.46".
QString secondsText(double seconds);

} // namespace journal
