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

quint8 coordinate(quint8 v) {
    return v >= kLow && v <= kHigh ? v : kCentre;
}

void strikeUp(link::MotionCode &m) {
    if (m.po3 <= kLowerBandTop) {
        if (m.flag == link::kFlagOn && m.po3 == kLowerBandTop) {
            m.po3 = kLow;
            m.flag = link::kFlagOff;
        } else {
            ++m.po3;
        }
    } else if (m.flag == link::kFlagOff) {
        if (m.po3 == kHigh) {
            m.po3 = kUpperBandBottom;
            m.flag = link::kFlagOn;
        } else {
            ++m.po3;
        }
    } else if (m.po3 < kHigh) {
        ++m.po3;
    }
}

void strikeDown(link::MotionCode &m) {
    if (m.po3 >= kUpperBandBottom) {
        if (m.flag == link::kFlagOn && m.po3 == kUpperBandBottom) {
            m.po3 = kHigh;
            m.flag = link::kFlagOff;
        } else {
            --m.po3;
        }
    } else if (m.flag == link::kFlagOff) {
        if (m.po3 == kLow) {
            m.po3 = kLowerBandTop;
            m.flag = link::kFlagOn;
        } else {
            --m.po3;
        }
    } else if (m.po3 > kLow) {
        --m.po3;
    }
}

} // namespace

link::MotionCode baseMotion(const QByteArray &commMotion) {
    link::MotionCode b = link::MotionCode::fromBytes(commMotion);
    b.po1 = coordinate(b.po1);
    b.po2 = coordinate(b.po2);
    b.po3 = coordinate(b.po3);
    if (b.side != link::kSideLeft && b.side != link::kSideRight)
        b.side = link::kSideRight;
    if (b.flag != link::kFlagOff && b.flag != link::kFlagOn)
        b.flag = link::kFlagOff;
    return b;
}

link::MotionCode jogMotion(const link::MotionCode &base, Jog button) {
    link::MotionCode m = base;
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
    if (button == Jog::RightStrikeUp || button == Jog::RightStrikeDown)
        m.side = link::kSideRight;
    else if (button == Jog::LeftStrikeUp || button == Jog::LeftStrikeDown)
        m.side = link::kSideLeft;
    return m;
}

} // namespace manual
