/*
 * Works out the next motion in two steps: baseMotion repairs the confirmed bytes, then jogMotion
 * applies one button's rule to a copy. The strike jogs change po3 and flag through strikeUp and
 * strikeDown; the other jogs move po1 and po2 and leave the rest alone. The step rules count on
 * coordinates within 2..12, which baseMotion ensures. Nothing is kept between calls.
 */
#include "manual/jog.h"

namespace manual {

namespace {

constexpr quint8 kLow = 2;
constexpr quint8 kHigh = 12;
constexpr quint8 kCentre = 7;
// (P1, P2) coordinates lie on lines through the centre (7, 7); the 센서 line is P1 + P2 = 14.
constexpr int kSensorSum = 2 * kCentre;
// The strike order: five flag-'1' positions (2..6), the eleven flag-'0' positions (2..12),
// then five flag-'1' positions (8..12). (7, '1') lies outside it.
constexpr quint8 kLowerBandTop = 6;
constexpr quint8 kUpperBandBottom = 8;

// Out of range goes to the centre, not to the nearest limit: 13 gives 7, not 12.
quint8 coordinate(quint8 v) {
    return v >= kLow && v <= kHigh ? v : kCentre;
}

// (6, '1') goes to (2, '0') and (12, '0') to (8, '1'), while (12, '1') is the top and stays. From
// (7, '1') the step leads to (8, '1'), back into the order.
void strikeUp(wire::MotionCode &m) {
    if (m.po3 <= kLowerBandTop) {
        if (m.flag == wire::kFlagOn && m.po3 == kLowerBandTop) {
            m.po3 = kLow;
            m.flag = wire::kFlagOff;
        } else {
            ++m.po3;
        }
    } else if (m.flag == wire::kFlagOff) {
        if (m.po3 == kHigh) {
            m.po3 = kUpperBandBottom;
            m.flag = wire::kFlagOn;
        } else {
            ++m.po3;
        }
    } else if (m.po3 < kHigh) {
        ++m.po3;
    }
}

// The mirror of strikeUp: (8, '1') goes to (12, '0'), (2, '0') to (6, '1'), and (2, '1') stays.
void strikeDown(wire::MotionCode &m) {
    if (m.po3 >= kUpperBandBottom) {
        if (m.flag == wire::kFlagOn && m.po3 == kUpperBandBottom) {
            m.po3 = kHigh;
            m.flag = wire::kFlagOff;
        } else {
            --m.po3;
        }
    } else if (m.flag == wire::kFlagOff) {
        if (m.po3 == kLow) {
            m.po3 = kLowerBandTop;
            m.flag = wire::kFlagOn;
        } else {
            --m.po3;
        }
    } else if (m.po3 > kLow) {
        --m.po3;
    }
}

} // namespace

wire::MotionCode baseMotion(const QByteArray &commMotion) {
    wire::MotionCode b = wire::MotionCode::fromBytes(commMotion);
    b.po1 = coordinate(b.po1);
    b.po2 = coordinate(b.po2);
    b.po3 = coordinate(b.po3);
    if (b.side != wire::kSideLeft && b.side != wire::kSideRight)
        b.side = wire::kSideRight;
    if (b.flag != wire::kFlagOff && b.flag != wire::kFlagOn)
        b.flag = wire::kFlagOff;
    return b;
}

wire::MotionCode jogMotion(const wire::MotionCode &base, Jog button) {
    wire::MotionCode m = base;
    switch (button) {
    case Jog::UpperLeftUp:
        if (m.po1 < kHigh)
            ++m.po1;
        m.po2 = kCentre;
        break;
    case Jog::UpperLeftDown:
        if (m.po1 > kLow)
            --m.po1;
        m.po2 = kCentre;
        break;
    case Jog::UpperRightUp:
        m.po1 = kCentre;
        if (m.po2 < kHigh)
            ++m.po2;
        break;
    case Jog::UpperRightDown:
        m.po1 = kCentre;
        if (m.po2 > kLow)
            --m.po2;
        break;
    case Jog::ScreenUp:
        // Off the diagonal, the first press only joins it one place above the centre: (4, 9) gives
        // (8, 8), and the next press (9, 9).
        if (m.po1 != m.po2)
            m.po1 = m.po2 = kCentre + 1;
        else if (m.po1 < kHigh)
            m.po1 = m.po2 = m.po1 + 1;
        else
            m.po1 = m.po2 = kHigh;
        break;
    case Jog::ScreenDown:
        if (m.po1 != m.po2)
            m.po1 = m.po2 = kCentre - 1;
        else if (m.po2 > kLow)
            m.po1 = m.po2 = m.po2 - 1;
        else
            m.po1 = m.po2 = kLow;
        break;
    case Jog::SensorUp:
        if (m.po1 + m.po2 != kSensorSum) {
            m.po1 = kCentre - 1;
            m.po2 = kCentre + 1;
        } else if (m.po2 < kHigh) {
            // The sum stays 14, so po2 below 12 means po1 is above 2; one limit check covers both.
            --m.po1;
            ++m.po2;
        } else {
            m.po1 = kLow;
            m.po2 = kHigh;
        }
        break;
    case Jog::SensorDown:
        if (m.po1 + m.po2 != kSensorSum) {
            m.po1 = kCentre + 1;
            m.po2 = kCentre - 1;
        } else if (m.po2 > kLow) {
            ++m.po1;
            --m.po2;
        } else {
            m.po1 = kHigh;
            m.po2 = kLow;
        }
        break;
    case Jog::RightStrikeUp:
    case Jog::LeftStrikeUp:
        strikeUp(m);
        break;
    case Jog::RightStrikeDown:
    case Jog::LeftStrikeDown:
        strikeDown(m);
        break;
    }
    // The strikes share their step functions, so the side is set here, even when po3 is already at
    // its end and does not move.
    if (button == Jog::RightStrikeUp || button == Jog::RightStrikeDown)
        m.side = wire::kSideRight;
    else if (button == Jog::LeftStrikeUp || button == Jog::LeftStrikeDown)
        m.side = wire::kSideLeft;
    return m;
}

} // namespace manual
