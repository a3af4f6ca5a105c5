// Finding the controller's port, opening and closing it.
#include "func/func.h"
#include "link/portlist.h"
#include "link/protocol.h"
#include "main/fmmain.h"

#include <cstdio>

namespace {
const QString kNone = QStringLiteral("None");
const QString kClosed = QStringLiteral(" 통신 : 닫혀 있습니다.");
const QString kSearching = QStringLiteral(" 통신 포트를 찾고 있습니다.");
const QString kNoPorts = QStringLiteral(" 사용 할 수 있는 통신 포트가 없습니다.");
const QString kFound = QStringLiteral(" 통신 포트를 찾았습니다.");
const QString kNotFound = QStringLiteral(" 통신 포트를 찾을 수 없습니다.");
const QString kSendFailed = QStringLiteral(" 포트 찾기 전송 실패");
const QString kOpenFailed = QStringLiteral(" 통신 : 열기 실패");
const QString kInUse = QStringLiteral(" 통신 포트를 다른 프로그램에서 사용중 입니다.");
const QString kSelfIdle = QStringLiteral("(00:00)");

// The panels of a closed port: no test runs, no message stands.
void showPortClosed(TFmMain &w) {
    w.SetPanel(0, kClosed);
    w.SetPanel(1, QString());
    w.SetPanel(2, QString());
}

QString connectedText(const QString &name) {
    return QStringLiteral(" 통신 : ") + name + QStringLiteral("에 연결 되었습니다.");
}
} // namespace

QString TFmMain::portDeviceName(const QString &item) const {
    if (portList().naming() != platform::PortNaming::Com)
        return item.size() > 3 ? item : QString();
    // COM names: the port is opened by its number.
    if (item.size() <= 3)
        return QString();
    const qint32 n = _StrToPortNum(item);
    return n > 0 ? QStringLiteral("COM%1").arg(n) : QString();
}

bool TFmMain::openPort(const QString &device) {
    if (VaComm1->Open(device))
        return true;
    if (VaComm1->permissionDenied()) {
        // The window shows the outcome the operator expects; the usual cause on Linux goes to
        // the terminal, where it can be acted on.
        std::fprintf(stderr,
                     "morvik: no permission to open %s; add the user to the group that owns it "
                     "(usually: sudo usermod -aG dialout $USER) and log in again\n",
                     qUtf8Printable(device));
    }
    VaComm1->Close();
    return false;
}

void TFmMain::CommPSearch() {
    Cb_ComPort->clear();
    const QStringList names = wire::orderPortNames(portList().ports(), portList().naming());
    Cb_ComPort->addItems(names);
    if (names.isEmpty())
        Cb_ComPort->addItem(kNone);
    Cb_ComPort->setCurrentIndex(0);
}

void TFmMain::AutoCommOpen() {
    if (VaComm1->Active())
        VaComm1->Close();
    // A command's time-out left running from before the search ends here without acting: the
    // controls and the panels belong to the search while it runs.
    if (Tmr_Over->Enabled() && Tmr_Over->Tag != kTagPortSearch) {
        Tmr_Over->setEnabled(false);
        finishMoveUnanswered(MoveRecord::Outcome::Timeout);
    }
    CommOpenKind(0, false);
    ButtonActive(kButtonsAll, false);
    SetPanel(0, kClosed);
    SetPanel(2, kSearching);
    CommPSearch();
    m_searching = true;

    const int count = Cb_ComPort->count();
    for (int i = 0; i < count && !m_closing; ++i) {
        const QString item = Cb_ComPort->itemText(i);
        if (item == kNone) {
            SetPanel(2, kNoPorts);
            CommOpenKind(1, false);
            ButtonActive(kButtonsAll, true);
            m_searching = false;
            return;
        }
        const QString device = portDeviceName(item);
        if (device.isEmpty())
            continue;
        openPort(device);
        if (VaComm1->Active()) {
            _Comm_C_Flag = false;
            clock().processEvents();
            clock().sleepMs(20);
            Tmr_Over->setInterval(DEF_PortSearch_TmrOver);
            if (CommSend_PortSearch()) {
                Tmr_Over->Tag = kTagPortSearch;
                Tmr_Over->setEnabled(true);
                // The status pump may run inside this wait; it leaves the port-search reply to
                // the search while this flag is up.
                _PortSearch_Wait = true;
                clock().processEvents();
                clock().sleepMs(20);
                while (Tmr_Over->Enabled() && !m_closing) {
                    clock().processEvents();
                    clock().sleepMs(20);
                    if (_Comm_C_Flag)
                        break;
                }
                _PortSearch_Wait = false;
            }
            if (_Comm_C_Flag && VaComm1->Active() && !m_closing) {
                Tmr_Over->setEnabled(false);
                // The answer is the search's: the status pump must not take it later for the
                // reply of a command sent just after.
                _Comm_C_Flag = false;
                Cb_ComPort->setCurrentIndex(i);
                SetPanel(0, connectedText(item));
                SetPanel(2, kFound);
                CommOpenKind(1, true);
                ButtonActive(kButtonsAll, true);
                m_searching = false;
                return;
            }
        }
        if (VaComm1->Active())
            VaComm1->Close();
    }
    m_searching = false;
    if (m_closing)
        return;
    CommOpenKind(1, false);
    ButtonActive(kButtonsAll, true);
    SetPanel(0, kClosed);
    SetPanel(2, kNotFound);
}

bool TFmMain::CommSend_PortSearch() {
    if (!VaComm1->Active())
        return false;
    _TxBuf = wire::portSearchFrame();
    const bool written = VaComm1->WriteText(_TxBuf);
    if (!written)
        SetPanel(2, kSendFailed);
    return written;
}

void TFmMain::Bt_ComOpenClick(QObject *Sender) {
    Bt_ComCloseClick(Sender);
    const QString text = Cb_ComPort->currentText();
    bool open = false;
    if (text != kNone && text.size() > 3) {
        const QString device = portDeviceName(text);
        if (device.isEmpty() || !openPort(device)) {
            SetPanel(0, kOpenFailed);
            SetPanel(2, kInUse);
            return;
        }
        SetPanel(0, connectedText(text));
        SetPanel(2, QString());
        open = true;
    }
    CommOpenKind(1, open);
    if (!open)
        SetPanel(0, kClosed);
}

void TFmMain::portClosedEffects() {
    m_selfPaused = m_loopPaused = false;
    // No completion can come through a closed port: a move still waiting ends at the status
    // pump's next pass, after what the controller said before the port closed.
    m_pendingMoveCutOff = m_pendingMove.has_value();
    CommOpenKind(1, false);
    _SelfTest_Mode = 0;
    Tmr_Self->setEnabled(false);
    La_SelfRun->setText(kSelfIdle);
    La_SelfRest->setText(kSelfIdle);
    Tmr_Loop->setEnabled(false);
    ButtonActive(kButtonsAll, true);
    tellTestEnded(TestEnd::PortLost);
}

void TFmMain::Bt_ComCloseClick(QObject *) {
    if (VaComm1->Active()) {
        VaComm1->Close();
        portClosedEffects();
    }
    showPortClosed(*this);
}

void TFmMain::Bt_ComSearchClick(QObject *) {
    AutoCommOpen();
}

void TFmMain::showPortConnected(const QString &item) {
    SetPanel(0, connectedText(item));
}

void TFmMain::VaComm1Lost() {
    // During a search the port being asked is simply passed over.
    if (m_searching)
        return;
    const QString port = Cb_ComPort->currentText();
    // With "자동 재연결" ticked the port is waited for instead, and a running test pauses.
    if (m_portLossHandler && m_portLossHandler()) {
        emit portLost(port, true);
        return;
    }
    emit portLost(port, false);
    portClosedEffects();
    showPortClosed(*this);
}
