/*
 * Lists the ports Qt reports, as COM names on Windows and device paths elsewhere, the same split
 * that defaultNaming makes. Off Windows, active consoles are then filtered out.
 */
#include "platform/portlist.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace platform {

PortNaming FixedPortList::defaultNaming() {
#if defined(Q_OS_WIN)
    return PortNaming::Com;
#else
    return PortNaming::Path;
#endif
}

PortNaming SystemPortList::naming() const {
    return FixedPortList::defaultNaming();
}

QStringList SystemPortList::ports() const {
    QStringList names;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
#if defined(Q_OS_WIN)
        names << info.portName();
#else
        names << info.systemLocation();
#endif
    }
#if !defined(Q_OS_WIN)
    // Where this file cannot be opened, the list stays unfiltered.
    QFile active(QStringLiteral("/sys/class/tty/console/active"));
    if (active.open(QIODevice::ReadOnly))
        names = withoutConsoles(names, QString::fromLocal8Bit(active.readAll()));
#endif
    return names;
}

QStringList withoutConsoles(const QStringList &paths, const QString &activeConsoles) {
    // Splitting on whitespace also drops the newline that ends the file's text.
    const QStringList consoles =
        activeConsoles.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QStringList out;
    for (const QString &p : paths) {
        // Console names carry no directory, so the base name is compared: "tty0 ttyS0" drops
        // /dev/ttyS0 and keeps /dev/ttyUSB0.
        const QString base = QFileInfo(p).fileName();
        if (!consoles.contains(base) && p != QLatin1String("/dev/console"))
            out << p;
    }
    return out;
}

} // namespace platform
