// The self test: run and rest phases of chosen length, and the two sequencers that walk the
// motion table, waiting on _Comm_QWait for each command's completion.
#include "automatic/rules.h"
#include "func/func.h"
#include "main/fmmain.h"

namespace {

const QString kMaxRunning = QStringLiteral("Self 테스트(최대) 동작 중...");
const QString kSplitRunning = QStringLiteral("Self 테스트(분할) 동작 중...");

// The motion limit of a mode: motions 15..20 exist only on the two-hand device.
qint32 motionLimit(qint32 mode) {
    return (mode == 1 || mode == 2) ? 14 : 20;
}

// One action of a sequencer at the current position: a skipped origin 1 is passed without a
// command; otherwise the command goes out when idle, and once it is done the sequence moves
// on, through the steps of the motion when throughSteps is set, else to the next motion.
void playPosition(TFmMain &w, qint32 step, bool throughSteps) {
    if (w._Self_gInx == 0) {
        if (w.CBox_Org1Skip->isChecked()) {
            w._Self_gInx = 1;
        } else if (w._Comm_QWait == 0) {
            w._Comm_QWait = 1;
            w._Self_Org1();
        } else if (w._Comm_QWait == 2) {
            w._Self_gInx = 1;
            w._Self_gStep = 1;
            w._Comm_QWait = 0;
        }
        return;
    }
    if (w._Self_gInx < 1 || w._Self_gInx > 20)
        return;
    if (w._Comm_QWait == 0) {
        w._Comm_QWait = 1;
        w._Self_Motion_Move(w._Self_gInx, step);
    } else if (w._Comm_QWait == 2) {
        if (throughSteps && w._Self_gStep < automatic::lastStep(w._Self_gInx)) {
            ++w._Self_gStep;
        } else {
            w._Self_gStep = 1;
            w._Self_gInx = w._Self_gInx >= motionLimit(w._SelfTest_Mode) ? 0 : w._Self_gInx + 1;
        }
        w._Comm_QWait = 0;
    }
}

void resetPhaseLabels(TFmMain &w) {
    w.La_SelfRun->setText(automatic::phaseText(0));
    w.La_SelfRest->setText(automatic::phaseText(0));
}

// Every end of the self test: no pattern, no tick, the controls back, the phase labels reset.
void endSelfTest(TFmMain &w) {
    w._SelfTest_Mode = 0;
    w.Tmr_Self->setEnabled(false);
    w.ButtonActive(TFmMain::kButtonsSelfTest, true);
    resetPhaseLabels(w);
    w.SetPanel(1, QString());
}

template <size_t N> qint32 periodAt(const qint32 (&table)[N], int index) {
    return table[qBound(0, index, int(N) - 1)];
}

} // namespace

void TFmMain::Bt_SelfStr1Click(QObject *Sender) {
    if (!requirePortOpen())
        return;
    _Self_gInx = 0;
    _Self_gStep = 1;
    _Comm_QWait = 0;
    _r_gInx = -1;
    _r_gStep = -1;
    const bool oneHand = Sb_Bp->isChecked();
    if (Sender == Bt_SelfStr1) {
        _SelfTest_Mode = oneHand ? 1 : 3;
        SetPanel(1, kMaxRunning);
    } else {
        _SelfTest_Mode = oneHand ? 2 : 4;
        SetPanel(1, kSplitRunning);
    }
    _SelfTest_Run = 1;
    _Self_Run_Cnt = periodAt(DEF_SelfRun, Cb_SelfRunT->currentIndex());
    _Self_Rest_Cnt = periodAt(DEF_SelfRest, Cb_SelfRestT->currentIndex());
    _Sec_cnt = 0;
    resetPhaseLabels(*this);
    ButtonActive(kButtonsSelfTest, false);
    Tmr_Self->setEnabled(true);
    tellTestStarted();
}

void TFmMain::Bt_SelfStopClick(QObject *) {
    // A command still in flight keeps its supervision: its reply or time-out is reported as usual.
    _Self_gInx = 0;
    _Self_gStep = 1;
    _Comm_QWait = 0;
    _SelfTest_Run = 0;
    // A test paused for its port is over too: the port's return does not start it again. Its
    // timer was off already, so its end is told here.
    if (m_selfPaused)
        noteTestsChanged();
    m_selfPaused = false;
    endSelfTest(*this);
    tellTestEnded(m_stopCause.cause);
}

void TFmMain::Tmr_SelfTimer(QObject *) {
    if (!requirePortOpen()) {
        // The sequence position and the wait are kept; the next start resets them.
        endSelfTest(*this);
        tellTestEnded(TestEnd::PortLost);
        return;
    }
    ++_Sec_cnt;
    if (_SelfTest_Run == 1) {
        if (_Sec_cnt < _Self_Run_Cnt) {
            La_SelfRun->setText(automatic::phaseText(_Sec_cnt));
            if (_SelfTest_Mode == 1 || _SelfTest_Mode == 3)
                _Self_Motion_Max();
            else if (_SelfTest_Mode == 2 || _SelfTest_Mode == 4)
                _Self_Motion_Step();
        } else {
            resetPhaseLabels(*this);
            _Sec_cnt = 0;
            _SelfTest_Run = 2;
        }
    } else if (_SelfTest_Run == 2) {
        if (_Sec_cnt < _Self_Rest_Cnt) {
            La_SelfRest->setText(automatic::phaseText(_Sec_cnt));
        } else {
            resetPhaseLabels(*this);
            _Sec_cnt = 0;
            _SelfTest_Run = 1;
        }
    }
    // Rest seconds count as well as run seconds.
    ++_Total_Run_Time;
    La_TTime->setText(automatic::totalText(_Total_Run_Time));
}

void TFmMain::_Self_Motion_Max() {
    if (CBox_Random->isChecked() && _Comm_QWait == 0) {
        const bool skipOrigin = CBox_Org1Skip->isChecked();
        const int span = motionLimit(_SelfTest_Mode) + 1;
        qint32 rInx = 0;
        bool _re_chk = true;
        while (_re_chk) {
            rInx = randomBelow(span);
            _re_chk = (skipOrigin && rInx == 0) || rInx == _r_gInx;
        }
        _r_gInx = rInx;
        _Self_gInx = rInx;
    }
    playPosition(*this, automatic::lastStep(_Self_gInx), false);
}

void TFmMain::_Self_Motion_Step() {
    if (CBox_Random->isChecked() && _Comm_QWait == 0) {
        const bool skipOrigin = CBox_Org1Skip->isChecked();
        const int span = motionLimit(_SelfTest_Mode) + 1;
        qint32 rInx = 0;
        qint32 rStep = 0;
        bool _re_chk = true;
        while (_re_chk) {
            rInx = randomBelow(span);
            rStep = 1 + randomBelow(automatic::lastStep(rInx));
            _re_chk = (skipOrigin && rInx == 0) || (rInx == 0 && _r_gInx == 0) ||
                      (rInx > 0 && rInx == _r_gInx && rStep == _r_gStep);
        }
        _r_gInx = rInx;
        _r_gStep = rStep;
        _Self_gInx = rInx;
        _Self_gStep = rStep;
    }
    playPosition(*this, _Self_gStep, true);
}
