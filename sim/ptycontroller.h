// The simulated controller on a pseudo-terminal: a program opens path() as its serial port and
// talks to the device model in real time.
#pragma once

#include "platform/pty.h"
#include "sim/livecontroller.h"

#include <QString>

#include <memory>

class QSocketNotifier;

namespace sim {

class PtyController final : public LiveController {
    Q_OBJECT
public:
    explicit PtyController(const DeviceConfig &config = {}, QObject *parent = nullptr);
    ~PtyController() override;

    // Keep a symbolic link at linkPath that points at the current terminal while there is one;
    // set it before start(). It is removed when the terminal closes (the device vanished, or the
    // controller goes).
    void setLinkPath(const QString &linkPath) { m_link = linkPath; }
    // Serves the device on a new pseudo-terminal. After device().vanish() it brings the device
    // back, on a new terminal whose path may differ from the last one; the link follows it.
    // False, with error set, where pseudo-terminals are unavailable.
    bool start(QString *error = nullptr);
    // The path to open: the link when one is kept, else the terminal's own path.
    QString path() const { return m_link.isEmpty() ? m_pty.slavePath() : m_link; }
    QString slavePath() const { return m_pty.slavePath(); }
    bool isServing() const override { return m_pty.isOpen(); }

private:
    void writeLine(const QByteArray &bytes) override;
    void closeLine() override;
    void onReadable();

    platform::PtyMaster m_pty;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QString m_link;
};

} // namespace sim
