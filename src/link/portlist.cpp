/*
 * Orders port names by number instead of as plain text, so that 10 comes after 9. Both routes work
 * on their own list and leave the reported one as it was.
 */
#include "link/portlist.h"

#include "func/func.h"

#include <algorithm>

namespace wire {

namespace {
QStringList comNames(const QStringList &reported) {
    QStringList names;
    for (const QString &n : reported)
        if (n.startsWith(QLatin1String("COM"), Qt::CaseSensitive))
            names << n;
    // COM10, COM3, COM1 becomes COM3, COM10, COM1, then COM1, COM10, COM3, and the second pass
    // gives COM1, COM3, COM10.
    for (int i = 0; i + 1 < names.size(); ++i)
        for (int j = i + 1; j < names.size(); ++j)
            if (_StrToPortNum(names.at(j)) < _StrToPortNum(names.at(i)))
                names.swapItemsAt(i, j);
    return names;
}

// The number a device path ends in ("/dev/ttyUSB10" → 10), -1 when it ends in none.
qint64 trailingNumber(const QString &path) {
    int i = int(path.size());
    while (i > 0 && path.at(i - 1).isDigit())
        --i;
    if (i == path.size())
        return -1;
    bool ok = false;
    // Fifteen digits at most, so that a long serial number cannot overflow qint64.
    const qint64 n = path.mid(i).left(15).toLongLong(&ok);
    return ok ? n : -1;
}
} // namespace

QStringList orderPortNames(const QStringList &reported, PortNaming naming) {
    if (naming == PortNaming::Com)
        return comNames(reported);
    QStringList paths = reported;
    std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        const qint64 na = trailingNumber(a), nb = trailingNumber(b);
        // /dev/ttyACM0 and /dev/ttyUSB0 share the number 0, so the name decides.
        return na != nb ? na < nb : a < b;
    });
    return paths;
}

} // namespace wire
