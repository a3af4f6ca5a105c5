// The senders of the automatic tests' commands. Each checks the port, counts the command and
// hands it to the shared move steps with tag 2, so that neither its reply nor its time-out
// gives the device controls back while the test runs.
#include "automatic/rules.h"
#include "func/func.h"
#include "link/protocol.h"
#include "main/fmmain.h"
#include "manual/movecommand.h"

namespace {

const QString kStrikeSent = QStringLiteral(" 타격 이동 전송");

// The common start of every automatic-test command: the port check, then the count, which
// rises also when the write fails. False when the port is closed: nothing is sent.
bool countTestCommand(TFmMain &w) {
    if (!w.requirePortOpen())
        return false;
    // Counts on for as long as the program runs; wraps instead of overflowing.
    w._Loop_Cnt = qint32(quint32(w._Loop_Cnt) + 1u);
    if (w._Loop_Cnt > 0)
        w.Ed_SelfCnt->setText(QString::number(w._Loop_Cnt));
    return true;
}

} // namespace

void TFmMain::_Self_Org1() {
    if (!countTestCommand(*this))
        return;
    sendMoveCommand(manual::origin1Move(), kTagAutomatic);
}

void TFmMain::_Self_Org2() {
    if (countTestCommand(*this))
        sendMoveCommand(manual::origin2Move(), kTagAutomatic);
}

void TFmMain::_Self_balance() {
    if (countTestCommand(*this))
        sendMoveCommand(manual::balanceMove(), kTagAutomatic);
}

void TFmMain::_Self_Motion_Move(qint32 _m, qint32 _s) {
    if (!countTestCommand(*this))
        return;
    const QString status = QStringLiteral(" 모션-(%1, %2) 이동 전송").arg(_m).arg(_s);
    sendMoveCommand(manual::tableMove(_m, _s, status), kTagAutomatic);
}

void TFmMain::_Self_Motion_Bp(qint32 _l, qint32 _v, qint32 _h) {
    if (!countTestCommand(*this))
        return;
    // The strike keeps the first two coordinates of the position last confirmed; a short code
    // is lengthened in place so that it reads as five bytes from now on.
    _Comm_Motion = wire::lengthenedMotion(_Comm_Motion);
    sendMoveCommand(manual::motionMove(automatic::strikeCode(_Comm_Motion, _l, _v, _h), kStrikeSent),
                    kTagAutomatic);
}
