// The wire protocol to the plate controller: command frames ('$' body 'E'), the letters of the
// reply frames ('S' body 'E', and the power-on notice "SP"), and the texts that name a motion.
#pragma once

#include <QByteArray>
#include <QString>

namespace wire {

constexpr char kCmdStart = '$';
constexpr char kRepStart = 'S';
constexpr char kEnd = 'E';
constexpr char kPower = 'P';
constexpr char kSideRight = 'R';
constexpr char kSideLeft = 'L';
constexpr char kFlagOff = '0';
constexpr char kFlagOn = '1';

// Command frames without a motion code.
QByteArray portSearchFrame(); // "$CE"
QByteArray versionFrame();    // "$VE"
QByteArray stateFrame();      // "$OE"
QByteArray origin1Frame();    // "$DE"

// A motion code: Po1, Po2, Po3 as raw byte values, side letter, flag character.
struct MotionCode {
    quint8 po1 = 7, po2 = 7, po3 = 7;
    char side = kSideRight;
    char flag = kFlagOff;

    QByteArray bytes() const;
    static MotionCode fromBytes(const QByteArray &five);
    bool operator==(const MotionCode &o) const {
        return po1 == o.po1 && po2 == o.po2 && po3 == o.po3 && side == o.side && flag == o.flag;
    }
};

// A motion code as the controller last confirmed it, lengthened to five bytes with zero bytes
// when it is shorter (nothing confirmed yet, or a short reply).
QByteArray lengthenedMotion(const QByteArray &confirmed);

// '$', the five bytes of the code, 'E'.
QByteArray motionFrame(const QByteArray &code);
inline QByteArray motionFrame(const MotionCode &c) {
    return motionFrame(c.bytes());
}

constexpr MotionCode kOrigin2{7, 7, 7, kSideRight, kFlagOff};
constexpr MotionCode kBalance{1, 1, 12, kSideRight, kFlagOff};

// "모션(Po1, Po2, Po3, flag) 이동 명령" for a motion frame (7 bytes); the side letter is not shown.
QString motionCommandText(const QByteArray &frame);
// "모션(Po1, Po2, Po3, flag) 이동 완료" for a motion reply (7 bytes).
QString motionDoneText(const QByteArray &frame);

// The texts of the five coordinate boxes for a motion frame: Po1..Po3 in decimal, then the side
// letter and the flag as characters.
struct CoordinateTexts {
    QString po[5];
};
CoordinateTexts coordinateTexts(const QByteArray &frame);
// The fixed box texts of origin 1, whose frame carries no code.
CoordinateTexts origin1CoordinateTexts();

} // namespace wire
