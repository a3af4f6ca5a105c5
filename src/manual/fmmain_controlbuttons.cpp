// The twelve jog buttons.
#include "main/fmmain.h"
#include "manual/jog.h"
#include "manual/movecommand.h"

namespace {

// The button is a pointer to member, so the table needs no window; this->*b.button gives the real
// button of the window that got the click.
struct JogButton {
    QPushButton *Ui_TFmMain::*button;
    manual::Jog jog;
    const char16_t *statusText;
};

// Rows go by axis, not by button number. The click handler searches by pointer, so the order is
// free, but each button must stay with its own jog and text.
const JogButton kJogButtons[12] = {
    {&Ui_TFmMain::Bt_Ctr01, manual::Jog::UpperLeftUp, u" 좌상 Up 이동 전송"},
    {&Ui_TFmMain::Bt_Ctr06, manual::Jog::UpperLeftDown, u" 좌상 Down 이동 전송"},
    {&Ui_TFmMain::Bt_Ctr03, manual::Jog::UpperRightUp, u" 우상 Up 이동 전송"},
    {&Ui_TFmMain::Bt_Ctr08, manual::Jog::UpperRightDown, u" 우상 Down 이동 전송"},
    {&Ui_TFmMain::Bt_Ctr02, manual::Jog::ScreenUp, u" 스크린 Up 이동 전송"},
    {&Ui_TFmMain::Bt_Ctr07, manual::Jog::ScreenDown, u" 스크린 Down 이동 전송"},
    {&Ui_TFmMain::Bt_Ctr05, manual::Jog::SensorUp, u" 센서 Up 이동 전송"},
    {&Ui_TFmMain::Bt_Ctr04, manual::Jog::SensorDown, u" 센서 Down 이동 전송"},
    {&Ui_TFmMain::Bt_Ctr09, manual::Jog::RightStrikeUp, u" 우타격  Up 이동 전송"},
    {&Ui_TFmMain::Bt_Ctr10, manual::Jog::RightStrikeDown, u" 우타격 Down 이동 전송"},
    {&Ui_TFmMain::Bt_Ctr11, manual::Jog::LeftStrikeUp, u" 좌타격  Up 이동 전송"},
    {&Ui_TFmMain::Bt_Ctr12, manual::Jog::LeftStrikeDown, u" 좌타격 Down 이동 전송"},
};

} // namespace

// In number order, unlike kJogButtons: index 0 is Bt_Ctr01 and index 11 is Bt_Ctr12.
std::array<QPushButton *, 12> TFmMain::jogButtons() const {
    return {Bt_Ctr01, Bt_Ctr02, Bt_Ctr03, Bt_Ctr04, Bt_Ctr05, Bt_Ctr06,
            Bt_Ctr07, Bt_Ctr08, Bt_Ctr09, Bt_Ctr10, Bt_Ctr11, Bt_Ctr12};
}

void TFmMain::Bt_Ctr01Click(QObject *Sender) {
    for (const JogButton &b : kJogButtons) {
        if (Sender != this->*b.button)
            continue;
        if (!requirePortOpen())
            return;
        // Each jog steps from the motion the controller last confirmed; a short value is
        // lengthened for good, its added bytes taking their defaults.
        _Comm_Motion = wire::lengthenedMotion(_Comm_Motion);
        // baseMotion repairs a copy, so an odd coordinate stays in _Comm_Motion. From 7, 7, 7
        // ScreenUp sends 8, 8, 7, with side and flag kept.
        const wire::MotionCode next = manual::jogMotion(manual::baseMotion(_Comm_Motion), b.jog);
        manualMove(manual::motionMove(next, QString::fromUtf16(b.statusText)));
        return;
    }
}
