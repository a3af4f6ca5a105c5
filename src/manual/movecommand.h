// A move command for a motion frame: the frame of the code, its motion text, the status text
// the sender gives, and the coordinate boxes filled from the frame.
#pragma once

#include "link/protocol.h"
#include "main/fmmain.h"

namespace manual {

TFmMain::MoveCommand motionMove(const link::MotionCode &code, const QString &statusText);

} // namespace manual
