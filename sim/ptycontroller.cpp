#include "sim/ptycontroller.h"

#include <QSocketNotifier>

namespace sim {

PtyController::PtyController(const DeviceConfig &config, QObject *parent) : LiveController(config, parent) {}

PtyController::~PtyController() {
    closeLine();
}

bool PtyController::start(QString *error) {
    closeLine();
    if (!m_pty.open(error))
        return false;
    if (!m_link.isEmpty() && !platform::pointSymlink(m_link, m_pty.slavePath(), error)) {
        m_pty.close();
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_pty.descriptor(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &PtyController::onReadable);
    return true;
}

void PtyController::onReadable() {
    const QByteArray bytes = m_pty.read();
    if (!bytes.isEmpty())
        device().receive(bytes);
}

void PtyController::writeLine(const QByteArray &bytes) {
    // Bytes the terminal cannot take now (nobody has read it for a while) are lost, like bytes
    // sent on a line that nobody listens to.
    (void)m_pty.write(bytes);
}

void PtyController::closeLine() {
    dropPending();
    m_notifier.reset();
    m_pty.close();
    // The terminal's number is free now and the next terminal opened on this machine, by any
    // program, may get it: a link left pointing there would lead a program that looks for the
    // device by its link to a stranger's line (another simulator, which even answers). The link
    // goes with its terminal, as a device's link under /dev/serial does when it is unplugged.
    if (!m_link.isEmpty())
        platform::removeSymlink(m_link);
}

} // namespace sim
