// One sample of a Prometheus scrape read back, for the suites that check what a bench tells.
#pragma once

#include <QByteArray>
#include <QList>

#include <cmath>

// The value of the sample line that starts with prefix (name and labels), or NaN.
inline double sampleValue(const QByteArray &scrape, const QByteArray &prefix) {
    for (const QByteArray &line : scrape.split('\n'))
        if (line.startsWith(prefix + ' '))
            return line.mid(prefix.size() + 1).toDouble();
    return std::nan("");
}
