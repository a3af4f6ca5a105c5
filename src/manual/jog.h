// The jog rules of the twelve control buttons: from the last confirmed motion to the motion one
// step away along the button's axis. Pure functions, no window.
#pragma once

#include "link/protocol.h"

#include <QByteArray>

namespace manual {

// The twelve jog buttons by axis and direction.
enum class Jog {
    UpperLeftUp,     // 좌상 Up: P1 up, P2 held at 7
    UpperLeftDown,   // 좌상 Down
    UpperRightUp,    // 우상 Up: P2 up, P1 held at 7
    UpperRightDown,  // 우상 Down
    ScreenUp,        // 스크린 Up: along P1 = P2 towards (12, 12)
    ScreenDown,      // 스크린 Down: towards (2, 2)
    SensorUp,        // 센서 Up: along P1 + P2 = 14 towards (2, 12)
    SensorDown,      // 센서 Down: towards (12, 2)
    RightStrikeUp,   // 타격 Up on the right side: one place up the strike order
    RightStrikeDown, // 타격 Down on the right side
    LeftStrikeUp,    // 타격 Up on the left side
    LeftStrikeDown,  // 타격 Down on the left side
};

// The base motion of a jog from the first five bytes of the last confirmed motion: a coordinate
// outside 2..12 becomes 7, a side other than 'L'/'R' becomes 'R', a flag other than '0'/'1'
// becomes '0'. Missing bytes count as zero bytes.
wire::MotionCode baseMotion(const QByteArray &commMotion);

// The motion a jog button sends from a base motion: the button's rule applied, and the side
// letter kept for the 좌상, 우상, 스크린 and 센서 buttons, forced to the strike side otherwise.
wire::MotionCode jogMotion(const wire::MotionCode &base, Jog button);

} // namespace manual
