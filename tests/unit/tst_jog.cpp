// The jog rules: from the last confirmed motion to the motion frame each control button sends.
#include "link/protocol.h"
#include "manual/jog.h"

#include <QTest>

using manual::Jog;

// Checks the whole path from stored motion bytes to the frame for the wire. Each row gives the
// last confirmed code, a button and the frame expected; the test lengthens the code to five bytes,
// replaces invalid ones to get a base, applies the button and encodes the result. Frames read 24,
// P1, P2, P3, side, flag, 45, with side 52 for 'R' or 4C for 'L' and flag 30 for '0' or 31 for
// '1'.
class TestJog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void jogStepsFromTheLastConfirmedMotion_data();
    void jogStepsFromTheLastConfirmedMotion();
};

namespace {
QByteArray code(int p1, int p2, int p3, char side, char flag) {
    const char b[5] = {char(p1), char(p2), char(p3), side, flag};
    // The length is passed because a code may hold zero bytes, at which a plain C string would
    // end.
    return QByteArray(b, 5);
}
} // namespace

void TestJog::jogStepsFromTheLastConfirmedMotion_data() {
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<int>("button");
    QTest::addColumn<QByteArray>("frame");

    auto row = [](const char *name, const QByteArray &last, Jog button, const char *hex) {
        // The button travels as an int to match its column and is cast back to Jog in the test.
        QTest::newRow(name) << last << int(button) << QByteArray::fromHex(hex);
    };
    // Stays empty, so these rows also cover the lengthening step.
    const QByteArray none;
    // Nothing confirmed yet: five zero bytes, base 7, 7, 7, 'R', '0'.
    row("empty, 좌상 Up", none, Jog::UpperLeftUp, "24 08 07 07 52 30 45");
    row("empty, 좌상 Down", none, Jog::UpperLeftDown, "24 06 07 07 52 30 45");
    row("empty, 우상 Up", none, Jog::UpperRightUp, "24 07 08 07 52 30 45");
    row("empty, 우상 Down", none, Jog::UpperRightDown, "24 07 06 07 52 30 45");
    row("empty, 스크린 Up", none, Jog::ScreenUp, "24 08 08 07 52 30 45");
    row("empty, 스크린 Down", none, Jog::ScreenDown, "24 06 06 07 52 30 45");
    // 센서 moves P1 and P2 in opposite directions, so their sum stays 14: (7, 7) goes to (6, 8). 스크린
    // moves both the same way and keeps them equal.
    row("empty, 센서 Up", none, Jog::SensorUp, "24 06 08 07 52 30 45");
    row("empty, 센서 Down", none, Jog::SensorDown, "24 08 06 07 52 30 45");
    row("empty, right strike Up", none, Jog::RightStrikeUp, "24 07 07 08 52 30 45");
    row("empty, right strike Down", none, Jog::RightStrikeDown, "24 07 07 06 52 30 45");
    row("empty, left strike Up", none, Jog::LeftStrikeUp, "24 07 07 08 4C 30 45");
    row("empty, left strike Down", none, Jog::LeftStrikeDown, "24 07 07 06 4C 30 45");
    // 0A 04 becomes 0A 04 00 00 00. P1 is valid and steps from 10 to 11, the button sets P2 to 7,
    // and the zero bytes take their defaults.
    row("short value keeps its bytes", QByteArray::fromHex("0A04"), Jog::UpperLeftUp, "24 0B 07 07 52 30 45");

    // Steps along each line and at its ends.
    row("좌상 Up at 12 keeps 12, sets P2 7", code(12, 3, 9, 'R', '1'), Jog::UpperLeftUp,
        "24 0C 07 09 52 31 45");
    row("좌상 Down at 2 keeps 2", code(2, 11, 7, 'R', '0'), Jog::UpperLeftDown, "24 02 07 07 52 30 45");
    row("우상 Up at 12 keeps 12, sets P1 7", code(4, 12, 7, 'R', '0'), Jog::UpperRightUp,
        "24 07 0C 07 52 30 45");
    row("우상 Down at 2 keeps 2", code(9, 2, 7, 'R', '0'), Jog::UpperRightDown, "24 07 02 07 52 30 45");
    row("스크린 Up on the diagonal", code(5, 5, 7, 'R', '0'), Jog::ScreenUp, "24 06 06 07 52 30 45");
    row("스크린 Down on the diagonal", code(5, 5, 7, 'R', '0'), Jog::ScreenDown, "24 04 04 07 52 30 45");
    row("스크린 Up from (12, 12) stays", code(12, 12, 7, 'R', '0'), Jog::ScreenUp, "24 0C 0C 07 52 30 45");
    row("스크린 Down from (2, 2) stays", code(2, 2, 7, 'R', '0'), Jog::ScreenDown, "24 02 02 07 52 30 45");
    // 9 + 5 = 14, so the point is on the line and steps from where it is, to (8, 6).
    row("센서 Up on its line", code(9, 5, 7, 'R', '0'), Jog::SensorUp, "24 08 06 07 52 30 45");
    row("센서 Down on its line", code(9, 5, 7, 'R', '0'), Jog::SensorDown, "24 0A 04 07 52 30 45");
    row("센서 Up from (2, 12) stays", code(2, 12, 7, 'R', '0'), Jog::SensorUp, "24 02 0C 07 52 30 45");
    row("센서 Down from (12, 2) stays", code(12, 2, 7, 'R', '0'), Jog::SensorDown, "24 0C 02 07 52 30 45");

    // From a point off the button's line.
    row("(10, 4) 좌상 Up steps from P1", code(10, 4, 7, 'R', '0'), Jog::UpperLeftUp, "24 0B 07 07 52 30 45");
    // 10 and 4 are not equal, so the step starts from the centre (7, 7) and not from the current
    // point. 센서 does the same when the sum isn't 14, as (12, 12) shows below.
    row("스크린 Up off the diagonal", code(10, 4, 7, 'R', '0'), Jog::ScreenUp, "24 08 08 07 52 30 45");
    row("스크린 Down off the diagonal", code(10, 4, 7, 'R', '0'), Jog::ScreenDown, "24 06 06 07 52 30 45");
    row("센서 Up off its line", code(12, 12, 7, 'R', '0'), Jog::SensorUp, "24 06 08 07 52 30 45");
    row("센서 Down off its line", code(4, 4, 7, 'R', '0'), Jog::SensorDown, "24 08 06 07 52 30 45");

    // The strike order, P1 and P2 untouched.
    row("strike Up (3,'1') to (4,'1')", code(4, 10, 3, 'R', '1'), Jog::RightStrikeUp, "24 04 0A 04 52 31 45");
    row("strike Up (6,'1') to (2,'0')", code(4, 10, 6, 'R', '1'), Jog::RightStrikeUp, "24 04 0A 02 52 30 45");
    row("strike Up (6,'0') to (7,'0')", code(4, 10, 6, 'R', '0'), Jog::RightStrikeUp, "24 04 0A 07 52 30 45");
    row("strike Up (12,'0') to (8,'1')", code(4, 10, 12, 'R', '0'), Jog::RightStrikeUp,
        "24 04 0A 08 52 31 45");
    row("strike Up (12,'1') stays", code(4, 10, 12, 'R', '1'), Jog::RightStrikeUp, "24 04 0A 0C 52 31 45");
    row("strike Down (10,'1') to (9,'1')", code(4, 10, 10, 'R', '1'), Jog::RightStrikeDown,
        "24 04 0A 09 52 31 45");
    row("strike Down (8,'1') to (12,'0')", code(4, 10, 8, 'R', '1'), Jog::RightStrikeDown,
        "24 04 0A 0C 52 30 45");
    row("strike Down (8,'0') to (7,'0')", code(4, 10, 8, 'R', '0'), Jog::RightStrikeDown,
        "24 04 0A 07 52 30 45");
    row("strike Down (2,'0') to (6,'1')", code(4, 10, 2, 'R', '0'), Jog::RightStrikeDown,
        "24 04 0A 06 52 31 45");
    row("strike Down (2,'1') stays", code(4, 10, 2, 'R', '1'), Jog::RightStrikeDown, "24 04 0A 02 52 31 45");
    // (7, '1') is in none of the stretches. Up enters the last one at 8 and Down enters the first
    // at 6, the flag staying '1' both times.
    row("strike Up (7,'1') to (8,'1')", code(4, 10, 7, 'R', '1'), Jog::RightStrikeUp, "24 04 0A 08 52 31 45");
    row("strike Down (7,'1') to (6,'1')", code(4, 10, 7, 'R', '1'), Jog::RightStrikeDown,
        "24 04 0A 06 52 31 45");

    // Side letters: strike buttons force their side, the others keep the base side.
    row("left strike after R sends L", code(7, 7, 7, 'R', '0'), Jog::LeftStrikeUp, "24 07 07 08 4C 30 45");
    row("right strike after L sends R", code(7, 7, 7, 'L', '0'), Jog::RightStrikeDown,
        "24 07 07 06 52 30 45");
    row("스크린 after L keeps L", code(7, 7, 7, 'L', '1'), Jog::ScreenUp, "24 08 08 07 4C 31 45");
    row("우상 after L keeps L", code(7, 7, 7, 'L', '0'), Jog::UpperRightDown, "24 07 06 07 4C 30 45");

    // Invalid bytes take their defaults.
    row("0, 1, 13, X, 2 give 7, 7, 7, R, 0", code(0, 1, 13, 'X', '2'), Jog::UpperRightUp,
        "24 07 08 07 52 30 45");
    // The side is case sensitive: 'r' is invalid and falls back to 'R'. An 'L' in the flag's place
    // is judged as a flag, so it becomes '0' and doesn't affect the side.
    row("255, 200, r, L give 7, 7, R, 0", code(255, 5, 200, 'r', 'L'), Jog::UpperLeftUp,
        "24 08 07 07 52 30 45");
}

void TestJog::jogStepsFromTheLastConfirmedMotion() {
    QFETCH(QByteArray, last);
    QFETCH(int, button);
    QFETCH(QByteArray, frame);
    // Lengthening comes first so that baseMotion has all five bytes to judge, even when nothing
    // has been confirmed.
    const wire::MotionCode base = manual::baseMotion(wire::lengthenedMotion(last));
    QCOMPARE(wire::motionFrame(manual::jogMotion(base, Jog(button))), frame);
}

QTEST_APPLESS_MAIN(TestJog)
#include "tst_jog.moc"
