// The status page's controls in the window: the check box "원격 보기", the port beside it, and,
// while the page is served, the link with its token (selectable and copyable). Ticking the box
// listens on the address given at start (this PC only unless told otherwise), unticking it
// stops; both are said in the journal. Off until the operator or the command line asks.
#pragma once

#include "remote/statusserver.h"

#include <QObject>
#include <QString>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class TFmMain;
namespace run {
class LiveRun;
}

namespace remote {

class RemoteView final : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 8080;

    // Puts the controls into the window (which owns them); the page reads the run.
    RemoteView(TFmMain &window, run::LiveRun &run);

    QCheckBox *checkBox() const { return m_box; }
    QSpinBox *portBox() const { return m_portBox; }
    QLineEdit *linkBox() const { return m_link; }
    StatusServer &server() { return m_server; }

    // The address the box listens on (127.0.0.1 unless set).
    void setAddress(const QString &address);
    QString address() const { return m_address; }
    // Sets address and port and ticks the box; true when the page is served.
    bool serve(const QString &address, quint16 port);

private:
    void toggled(bool on);
    void shown(bool listening);

    TFmMain &m_w;
    StatusServer m_server;
    QString m_address = QStringLiteral("127.0.0.1");
    QCheckBox *m_box = nullptr;
    QSpinBox *m_portBox = nullptr;
    QLineEdit *m_link = nullptr;
};

} // namespace remote
