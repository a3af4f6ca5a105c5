// The serial ports the system knows, as names the port can be opened by.
#pragma once

#include "func/func.h"

#include <QString>
#include <QStringList>

namespace platform {

using ::PortNaming;

class PortList {
public:
    virtual ~PortList() = default;
    // Names as the system reports them, in its own order.
    virtual QStringList ports() const = 0;
    virtual PortNaming naming() const = 0;
};

// The system's ports: Windows COM names; on Linux the device paths of the serial ports, never
// a device that is the system console.
class SystemPortList final : public PortList {
public:
    QStringList ports() const override;
    PortNaming naming() const override;
};

// Exactly the given names (the command line's --port, the simulator's pseudo-terminal, tests).
class FixedPortList final : public PortList {
public:
    explicit FixedPortList(QStringList names, PortNaming naming = defaultNaming())
        : m_names(std::move(names)), m_naming(naming) {}
    QStringList ports() const override { return m_names; }
    PortNaming naming() const override { return m_naming; }
    void setPorts(QStringList names) { m_names = std::move(names); }
    static PortNaming defaultNaming();

private:
    QStringList m_names;
    PortNaming m_naming;
};

// Drops every path that names a console device listed in activeConsoles (the text of
// /sys/class/tty/console/active, e.g. "tty0 ttyS0").
QStringList withoutConsoles(const QStringList &paths, const QString &activeConsoles);

} // namespace platform
