// The move commands that manual buttons and automatic tests share: a motion frame with its
// motion text and coordinate boxes, and the three origin moves with their fixed texts.
#pragma once

#include "link/protocol.h"
#include "main/fmmain.h"

namespace manual {

TFmMain::MoveCommand motionMove(const link::MotionCode &code, const QString &statusText);
TFmMain::MoveCommand motionMove(const QByteArray &code, const QString &statusText);
// "$DE": its frame carries no code, so the boxes show the position it stands for.
TFmMain::MoveCommand origin1Move();
TFmMain::MoveCommand origin2Move();
TFmMain::MoveCommand balanceMove();

} // namespace manual
