/*
 * Two signals drive the controls: the check box's toggle starts or stops the server and writes the
 * outcome to the journal, and the server's listeningChanged then updates the port and link boxes.
 * The second path follows the server itself, so a start that fails on a port never shows a link.
 * The port is read only when the box is ticked.
 */
#include "remote/remoteview.h"

#include "main/fmmain.h"
#include "platform/clock.h"
#include "remote/remotetext.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

namespace remote {

RemoteView::RemoteView(TFmMain &window, run::LiveRun &run)
    : QObject(&window), m_w(window), m_server(window, run, this) {
    m_box = new QCheckBox(checkBoxText(), m_w.Memo_Time->parentWidget());
    m_box->setObjectName(QStringLiteral("CBox_Remote"));
    m_box->setToolTip(checkBoxHint(m_address));
    m_portBox = new QSpinBox(m_w.Memo_Time->parentWidget());
    m_portBox->setObjectName(QStringLiteral("Ed_RemotePort"));
    // Comes before setValue: a spin box starts with the range 0 to 99 and would clamp 8080 to 99.
    m_portBox->setRange(1, 65535);
    m_portBox->setValue(kDefaultPort);
    m_portBox->setToolTip(portBoxHint());
    m_link = new QLineEdit(m_w.Memo_Time->parentWidget());
    m_link->setObjectName(QStringLiteral("Ed_RemoteLink"));
    m_link->setReadOnly(true);
    // Selected and copied with the mouse; like the window's other read-only boxes, not a Tab stop.
    m_link->setFocusPolicy(Qt::ClickFocus);
    m_link->setToolTip(linkBoxHint());
    m_link->setMinimumWidth(40);
    m_link->hide();
    // In the row of the travel-time list's buttons, before them; the link takes the free width.
    m_w.layTimeButtons->insertWidget(0, m_box);
    m_w.layTimeButtons->insertWidget(1, m_portBox);
    m_w.layTimeButtons->insertWidget(2, m_link, 1);
    QObject::connect(m_box, &QCheckBox::toggled, this, [this](bool on) { toggled(on); });
    QObject::connect(&m_server, &StatusServer::listeningChanged, this, [this](bool on) { shown(on); });
}

void RemoteView::setAddress(const QString &address) {
    m_address = address;
    m_box->setToolTip(checkBoxHint(m_address));
}

bool RemoteView::serve(const QString &address, quint16 port) {
    setAddress(address);
    m_portBox->setValue(port);
    // Ticking a ticked box emits nothing, so toggled is called directly; the server's start closes
    // the old listener before opening the new one.
    if (m_box->isChecked())
        toggled(true);
    else
        m_box->setChecked(true);
    return m_server.listening();
}

void RemoteView::toggled(bool on) {
    if (!on) {
        if (m_server.listening()) {
            m_server.stop();
            m_w.addStatusLine(stopLine(platform::timeStamp()));
        }
        return;
    }
    QString error;
    const QHostAddress address(m_address);
    const quint16 port = quint16(m_portBox->value());
    if (address.isNull()) {
        error = QStringLiteral("not an IP address");
    } else if (m_server.start(address, port, &error)) {
        // url() leaves out the token that link() carries, so the journal line is not given it.
        m_w.addStatusLine(startLine(platform::timeStamp(), m_server.url()));
        return;
    }
    m_w.addStatusLine(
        failLine(platform::timeStamp(), QStringLiteral("%1:%2").arg(m_address).arg(port), error));
    // With signals blocked, this untick resets the box without running toggled(false).
    const QSignalBlocker block(m_box);
    m_box->setChecked(false);
}

void RemoteView::shown(bool listening) {
    m_portBox->setEnabled(!listening);
    // Empty once stopped, so the old token does not stay in the hidden box.
    m_link->setText(m_server.link());
    // setText leaves the cursor at the end; a narrow box would then show the token's tail instead
    // of the address.
    m_link->setCursorPosition(0);
    m_link->setVisible(listening);
}

} // namespace remote
