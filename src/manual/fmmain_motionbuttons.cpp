// The twenty motion buttons.
#include "link/protocol.h"
#include "main/fmmain.h"
#include "manual/movecommand.h"

namespace {

using wire::kFlagOff;
using wire::kFlagOn;
using wire::kSideLeft;
using wire::kSideRight;

// The fixed motion of each button, Bt_Mot01 first. Motions 1 to 8 walk the corners and edge
// midpoints of the square 2..12 about the centre 7; only 15 to 20 use the left side.
constexpr wire::MotionCode kMotions[20] = {
    {12, 12, 7, kSideRight, kFlagOff}, {7, 12, 7, kSideRight, kFlagOff}, {2, 12, 7, kSideRight, kFlagOff},
    {2, 7, 7, kSideRight, kFlagOff},   {2, 2, 7, kSideRight, kFlagOff},  {7, 2, 7, kSideRight, kFlagOff},
    {12, 2, 7, kSideRight, kFlagOff},  {12, 7, 7, kSideRight, kFlagOff}, {4, 10, 4, kSideRight, kFlagOn},
    {10, 4, 10, kSideRight, kFlagOn},  {7, 7, 8, kSideRight, kFlagOn},   {7, 7, 6, kSideRight, kFlagOn},
    {10, 4, 12, kSideRight, kFlagOff}, {4, 10, 2, kSideRight, kFlagOff}, {10, 4, 4, kSideLeft, kFlagOn},
    {5, 9, 10, kSideLeft, kFlagOn},    {7, 7, 8, kSideLeft, kFlagOn},    {7, 7, 6, kSideLeft, kFlagOn},
    {5, 9, 12, kSideLeft, kFlagOff},   {10, 4, 2, kSideLeft, kFlagOff},
};

// " 모션-N 이동 전송" with the button's number N = 1..20.
QString motionSentText(int number) {
    return QStringLiteral(" 모션-%1 이동 전송").arg(number);
}

} // namespace

std::array<QPushButton *, 20> TFmMain::motionButtons() const {
    return {Bt_Mot01, Bt_Mot02, Bt_Mot03, Bt_Mot04, Bt_Mot05, Bt_Mot06, Bt_Mot07,
            Bt_Mot08, Bt_Mot09, Bt_Mot10, Bt_Mot11, Bt_Mot12, Bt_Mot13, Bt_Mot14,
            Bt_Mot15, Bt_Mot16, Bt_Mot17, Bt_Mot18, Bt_Mot19, Bt_Mot20};
}

void TFmMain::Bt_Mot01Click(QObject *Sender) {
    const std::array<QPushButton *, 20> buttons = motionButtons();
    for (int i = 0; i < 20; ++i) {
        if (Sender != buttons[i])
            continue;
        if (requirePortOpen())
            manualMove(manual::motionMove(kMotions[i], motionSentText(i + 1)));
        return;
    }
}
