#include "reconnect/reconnector.h"

#include "main/fmmain.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "reconnect/reconnecttext.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>

namespace reconnect {

Reconnector::Reconnector(TFmMain &window) : QObject(&window), m_w(window) {
    m_box = new QCheckBox(checkBoxText(), m_w.Pn_BaseTop);
    m_box->setObjectName(QStringLiteral("CBox_Reconnect"));
    m_box->setToolTip(checkBoxHint());
    m_box->setChecked(false);
    if (auto *bar = qobject_cast<QBoxLayout *>(m_w.Pn_BaseTop->layout()))
        bar->insertWidget(bar->indexOf(m_w.Bt_ComSearch) + 1, m_box);

    m_look = new platform::Timer(&m_w.clock(), this);
    m_look->setInterval(kLookMs);
    m_look->OnTimer = [this] { look(); };
    m_handshake = new platform::Timer(&m_w.clock(), this);
    m_handshake->setInterval(kHandshakeMs);
    m_handshake->OnTimer = [this] { giveUpHandshake(); };

    // After the window's own handlers: they have decoded the bytes, or stopped the test.
    connect(m_w.VaComm1, &platform::SerialPort::RxChar, this, [this] { received(); });
    for (QAbstractButton *b :
         {static_cast<QAbstractButton *>(m_w.Bt_ComClose), static_cast<QAbstractButton *>(m_w.Bt_SelfStop),
          static_cast<QAbstractButton *>(m_w.Bt_LStop)})
        connect(b, &QAbstractButton::clicked, this, [this] { end(); });
    connect(m_box, &QCheckBox::toggled, this, [this](bool on) {
        m_w.setAutoReconnect(on);
        if (!on)
            end();
    });
    m_w.setPortLossHandler([self = QPointer<Reconnector>(this)] { return self && self->takeOver(); });
}

Reconnector::~Reconnector() = default;

bool Reconnector::takeOver() {
    if (!m_box->isChecked() || m_w.closing())
        return false;
    if (m_state == State::Asking) {
        // Gone again while being asked: wait on, the outage goes on too.
        m_handshake->setEnabled(false);
        m_w._PortSearch_Wait = false;
        m_state = State::Away;
        m_look->setEnabled(true);
        return true;
    }
    if (m_state != State::Idle)
        return true;
    m_item = m_w.Cb_ComPort->currentText();
    m_device = m_w.portDeviceName(m_item);
    if (m_device.isEmpty())
        return false;
    // What the controller said before it went is taken in first, as the status pump's next pass
    // would have: a completion ends its move as done, an alarm stops the test.
    if (m_w.Tmr_MRun->Enabled())
        m_w.Tmr_MRunTimer(m_w.Tmr_MRun);
    m_downSince = m_w.clock().counterMs();
    const QString line = lostLine(platform::timeStamp(), m_item);
    m_w.addStatusLine(line);
    emit portAway(m_item, line);

    // The tests hold still while the port is away, and the test panel says so.
    m_testPanel = m_w.Panel(1);
    m_w.pauseTests();
    if (m_w.testsPaused())
        m_w.SetPanel(1, pausedTestPanel());
    // The command in flight will never be answered: it times out now, and "알람 무시" decides
    // as for any time-out.
    if (m_w.Tmr_Over->Enabled() &&
        (m_w.Tmr_Over->Tag == TFmMain::kTagManual || m_w.Tmr_Over->Tag == TFmMain::kTagAutomatic))
        m_w.Tmr_OverTimer(m_w.Tmr_Over);

    m_state = State::Away;
    m_w.SetPanel(0, waitingPanel(m_item));
    // Only closing stays possible while the port is waited for.
    m_w.CommOpenKind(1, true);
    m_look->setEnabled(true);
    return true;
}

void Reconnector::look() {
    if (m_state != State::Away || m_w.closing()) {
        m_look->setEnabled(false);
        return;
    }
    // A device path that is not there costs one look at the file system; a COM name is tried.
    if (m_device.startsWith(QLatin1Char('/')) && !QFileInfo::exists(m_device))
        return;
    if (!m_w.VaComm1->Open(m_device)) {
        m_w.VaComm1->Close();
        return;
    }
    m_look->setEnabled(false);
    m_state = State::Asking;
    m_w._Comm_C_Flag = false;
    // The status pump leaves the handshake's answer to us, as it does for the port search.
    m_w._PortSearch_Wait = true;
    if (!m_w.CommSend_PortSearch()) {
        giveUpHandshake();
        return;
    }
    m_handshake->setEnabled(true);
}

void Reconnector::received() {
    if (m_state == State::Asking && m_w._Comm_C_Flag)
        back();
}

void Reconnector::giveUpHandshake() {
    m_handshake->setEnabled(false);
    if (m_state != State::Asking)
        return;
    m_w._PortSearch_Wait = false;
    m_w.VaComm1->Close();
    m_w.SetPanel(0, waitingPanel(m_item));
    m_state = State::Away;
    m_look->setEnabled(true);
}

void Reconnector::back() {
    m_handshake->setEnabled(false);
    m_w._PortSearch_Wait = false;
    m_w._Comm_C_Flag = false;
    m_state = State::Idle;
    const qint64 downMs = m_w.clock().counterMs() - m_downSince;
    const QString line = backLine(platform::timeStamp(), m_item, downMs);
    m_w.addStatusLine(line);
    emit portBack(m_item, downMs, line);
    m_w.showPortConnected(m_item);
    m_w.CommOpenKind(1, true);
    // Only a test still paused goes on; one that ended meanwhile stays ended.
    if (m_w.resumeTests())
        m_w.SetPanel(1, m_testPanel);
}

void Reconnector::end() {
    if (m_state == State::Idle)
        return;
    m_look->setEnabled(false);
    m_handshake->setEnabled(false);
    m_w._PortSearch_Wait = false;
    m_state = State::Idle;
    if (m_w.VaComm1->Active())
        m_w.VaComm1->Close();
    m_w.portClosedEffects();
    // Panels as the close button leaves them.
    m_w.Bt_ComCloseClick(m_w.Bt_ComClose);
}

} // namespace reconnect
