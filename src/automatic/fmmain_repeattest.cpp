// The repeat test: one mechanism driven back and forth between the two steps of a pair
// (origin 2 and origin 1, or a strike at the upper and at the lower level), with a pause
// between the steps.
#include "automatic/rules.h"
#include "func/func.h"
#include "main/fmmain.h"

namespace {

const QString kOriginLoopRunning = QStringLiteral("원점 반복 동작 중...");
const QString kRightLoopRunning = QStringLiteral("우타격 반복 동작 중...");
const QString kLeftLoopRunning = QStringLiteral("좌타격 반복 동작 중...");

// Item indices of the "0" entries of the two level lists and of their neighbours.
constexpr int kUpperZero = 10;
constexpr int kUpperOne = 9;
constexpr int kLowerZero = 0;
constexpr int kLowerMinusOne = 1;

// Levels used when a list has no readable selection.
constexpr qint32 kFallbackUpper = 5;
constexpr qint32 kFallbackLower = 0;

// A travel time at or below this is followed by a longer pause, so the mechanism settles.
constexpr double kQuickMoveSec = 1.0;

} // namespace

void TFmMain::Bt_OLoopClick(QObject *Sender) {
    if (!requirePortOpen())
        return;
    _Loop_gInx = 0;
    _Comm_QWait = 0;
    if (Sender == Bt_OLoop) {
        _Loop_gInx = 2;
        SetPanel(1, kOriginLoopRunning);
    } else if (Sender == Bt_RLoop) {
        _Loop_gInx = 3;
        SetPanel(1, kRightLoopRunning);
    } else {
        _Loop_gInx = 5;
        SetPanel(1, kLeftLoopRunning);
    }
    _LoopTest_Run = 1;
    _Sec_cnt = 0;
    ButtonActive(kButtonsLoopTest, false);
    Tmr_Loop->setEnabled(true);
    tellTestStarted();
}

void TFmMain::Bt_LStopClick(QObject *) {
    // A command still in flight keeps its supervision: its reply or time-out is reported as usual.
    _Loop_gInx = 0;
    // A test paused for its port is over too: the port's return does not start it again. Its
    // timer was off already, so its end is told here.
    if (m_loopPaused)
        noteTestsChanged();
    m_loopPaused = false;
    Tmr_Loop->setEnabled(false);
    ButtonActive(kButtonsLoopTest, true);
    SetPanel(1, QString());
    tellTestEnded(m_stopCause.cause);
}

void TFmMain::Tmr_LoopTimer(QObject *) {
    if (!requirePortOpen()) {
        Tmr_Loop->setEnabled(false);
        ButtonActive(kButtonsLoopTest, true);
        SetPanel(1, QString());
        tellTestEnded(TestEnd::PortLost);
        return;
    }
    ++_Sec_cnt;
    if (_LoopTest_Run == 1) {
        _Loop_Motion_Func();
        return;
    }
    if (_LoopTest_Run != 2)
        return;
    if (_Loop_gInx == 1 || _Loop_gInx == 2) {
        if (_Sec_cnt < DEF_1Sec_Delay)
            return;
    } else {
        if (_Sec_cnt < DEF_2Sec_Delay)
            return;
        if (_Tick_Time <= kQuickMoveSec) {
            // Two more ticks of pause; the next check then finds a time above the limit.
            _Tick_Time = 2.0;
            _Sec_cnt = 0;
            return;
        }
    }
    _Loop_gInx = automatic::loopPartner(_Loop_gInx);
    _Sec_cnt = 0;
    _LoopTest_Run = 1;
}

void TFmMain::_Loop_Motion_Func() {
    if (_Loop_gInx < 1 || _Loop_gInx > 6)
        return;
    if (_Comm_QWait == 0) {
        _Comm_QWait = 1;
        if (_Loop_gInx == 1) {
            if (CBox_bal->isChecked())
                _Self_balance();
            else
                _Self_Org1();
        } else if (_Loop_gInx == 2) {
            _Self_Org2();
        } else {
            // Odd steps strike at the upper level, even ones at the lower; 5 and 6 are the left side.
            const bool upper = _Loop_gInx % 2 == 1;
            const automatic::StrikeLevel s = automatic::strikeLevel(upper ? _Loop_Lv1 : _Loop_Lv2);
            _Self_Motion_Bp(_Loop_gInx >= 5 ? 1 : 0, s.po3, s.h);
        }
    } else if (_Comm_QWait == 2) {
        _LoopTest_Run = 2;
        _Sec_cnt = 0;
        _Comm_QWait = 0;
    }
}

void TFmMain::Cb_Lv1Change(QObject *Sender) {
    // The list the operator did not touch gives way by one step, so both levels are never 0.
    if (Sender == Cb_Lv1) {
        if (Cb_Lv1->currentIndex() == kUpperZero && Cb_Lv2->currentIndex() == kLowerZero)
            Cb_Lv2->setCurrentIndex(kLowerMinusOne);
    } else {
        if (Cb_Lv2->currentIndex() == kLowerZero && Cb_Lv1->currentIndex() == kUpperZero)
            Cb_Lv1->setCurrentIndex(kUpperOne);
    }
    bool upperOk = false;
    bool lowerOk = false;
    const qint32 upper = Cb_Lv1->currentText().toInt(&upperOk);
    const qint32 lower = Cb_Lv2->currentText().toInt(&lowerOk);
    if (upperOk && lowerOk) {
        _Loop_Lv1 = upper;
        _Loop_Lv2 = lower;
    } else {
        _Loop_Lv1 = kFallbackUpper;
        _Loop_Lv2 = kFallbackLower;
    }
}

void TFmMain::Label20Click(QObject *) {
    CBox_bal->setChecked(!CBox_bal->isChecked());
}
