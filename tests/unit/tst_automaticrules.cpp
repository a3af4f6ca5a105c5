// The pure rules of the automatic tests: strike levels, strike codes and the elapsed-time texts.
#include "automatic/rules.h"
#include "link/protocol.h"

#include <QTest>

// Covers functions that map plain values to plain values, so the tests need no window, port or
// clock. Most are driven by rows from the _data function of the same name.
class TestAutomaticRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void strikeLevelGivesThirdCoordinateAndFlag_data();
    void strikeLevelGivesThirdCoordinateAndFlag();
    void strikeCodeKeepsTheConfirmedPositionAndReplacesTheThirdCoordinate_data();
    void strikeCodeKeepsTheConfirmedPositionAndReplacesTheThirdCoordinate();
    void shortConfirmedMotionIsLengthenedWithZeroBytes();
    void phaseTextShowsMinutesAndSeconds_data();
    void phaseTextShowsMinutesAndSeconds();
    void totalTextShowsDaysHoursAndMinutes_data();
    void totalTextShowsDaysHoursAndMinutes();
};

void TestAutomaticRules::strikeLevelGivesThirdCoordinateAndFlag_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("po3");
    QTest::addColumn<int>("h");
    // In the upper flagged band the third coordinate is the level plus 2: 10 gives 12 and 6 gives
    // 8.
    QTest::newRow("10 top") << 10 << 12 << 1;
    QTest::newRow("6 lowest flagged upper") << 6 << 8 << 1;
    // Without the flag it is the level plus 7, so -5 to 5 covers 2 to 12 with 0 in the middle at
    // 7.
    QTest::newRow("5 highest plain") << 5 << 12 << 0;
    QTest::newRow("0 centre") << 0 << 7 << 0;
    QTest::newRow("-5 lowest plain") << -5 << 2 << 0;
    // In the lower flagged band it is the level plus 12: -6 gives 6 and -10 gives 2.
    QTest::newRow("-6 highest flagged lower") << -6 << 6 << 1;
    QTest::newRow("-10 bottom") << -10 << 2 << 1;
}

void TestAutomaticRules::strikeLevelGivesThirdCoordinateAndFlag() {
    QFETCH(int, level);
    QFETCH(int, po3);
    QFETCH(int, h);
    const automatic::StrikeLevel s = automatic::strikeLevel(level);
    QCOMPARE(s.po3, po3);
    QCOMPARE(s.h, h);
}

void TestAutomaticRules::strikeCodeKeepsTheConfirmedPositionAndReplacesTheThirdCoordinate_data() {
    QTest::addColumn<QByteArray>("confirmed");
    QTest::addColumn<int>("l");
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("h");
    QTest::addColumn<QByteArray>("code");
    // A code is five bytes: two position bytes, the third coordinate, 'L' or 'R' (4C or 52) and
    // '0' or '1' (30 or 31). With nothing confirmed, both position bytes become 7.
    QTest::newRow("empty, left, 9, plain")
        << QByteArray() << 1 << 9 << 0 << QByteArray::fromHex("0707094C30");
    // The bytes 03 0B are kept, while 12 (0C) takes the place of the confirmed third byte 07.
    QTest::newRow("confirmed 3 11, right, flagged")
        << QByteArray::fromHex("030B075230") << 0 << 12 << 1 << QByteArray::fromHex("030B0C5231");
    // A value past 12 is not clamped to 12; the third byte becomes 7. The rows for 1 and -4 show
    // the same below the range, whose lowest accepted value is 2.
    QTest::newRow("v 13 out of travel")
        << QByteArray::fromHex("0707075230") << 0 << 13 << 0 << QByteArray::fromHex("0707075230");
    QTest::newRow("v 1 out of travel")
        << QByteArray::fromHex("0707075230") << 0 << 1 << 0 << QByteArray::fromHex("0707075230");
    QTest::newRow("v negative") << QByteArray::fromHex("0707075230") << 0 << -4 << 0
                                << QByteArray::fromHex("0707075230");
    QTest::newRow("after origin 1: first bytes out of travel")
        << QByteArray::fromHex("0101075230") << 1 << 2 << 1 << QByteArray::fromHex("0707024C31");
    // Only 1 selects 'L' or '1'; the value 2 falls to the other choice. The position bytes 12 and
    // 2 are the ends of the travel and are kept.
    QTest::newRow("selectors other than 1 give R and 0")
        << QByteArray::fromHex("0C020C4C31") << 2 << 12 << 2 << QByteArray::fromHex("0C020C5230");
    // FF is out of range whether read as 255 or as -1. Each position byte is checked on its own,
    // so the 0C beside it stays.
    QTest::newRow("byte above 127 is out of travel")
        << QByteArray::fromHex("FF0C075230") << 0 << 7 << 0 << QByteArray::fromHex("070C075230");
}

void TestAutomaticRules::strikeCodeKeepsTheConfirmedPositionAndReplacesTheThirdCoordinate() {
    QFETCH(QByteArray, confirmed);
    QFETCH(int, l);
    QFETCH(int, v);
    QFETCH(int, h);
    QFETCH(QByteArray, code);
    QCOMPARE(automatic::strikeCode(confirmed, l, v, h), code);
}

void TestAutomaticRules::shortConfirmedMotionIsLengthenedWithZeroBytes() {
    // Zeros are added at the end up to five bytes, and a motion that already has five comes back
    // unchanged.
    QCOMPARE(wire::lengthenedMotion(QByteArray()), QByteArray(5, '\0'));
    QCOMPARE(wire::lengthenedMotion(QByteArray::fromHex("0808")), QByteArray::fromHex("0808000000"));
    QCOMPARE(wire::lengthenedMotion(QByteArray::fromHex("0808075230")), QByteArray::fromHex("0808075230"));
}

void TestAutomaticRules::phaseTextShowsMinutesAndSeconds_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << 0 << "(00:00)";
    QTest::newRow("first tick") << 1 << "(00:01)";
    QTest::newRow("last tick of five minutes") << 299 << "(04:59)";
    QTest::newRow("last two-digit minute") << 5999 << "(99:59)";
    // Minutes do not roll over into hours: 6000 / 60 is 100, and the field grows to three digits.
    QTest::newRow("three-digit minutes") << 6000 << "(100:00)";
}

void TestAutomaticRules::phaseTextShowsMinutesAndSeconds() {
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(automatic::phaseText(seconds), text);
}

void TestAutomaticRules::totalTextShowsDaysHoursAndMinutes_data() {
    // Qt Test checks the type of each value against its column, which is why the rows cast to
    // quint64 instead of passing a plain int.
    QTest::addColumn<quint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << quint64(0) << "(00일 00시간 00분)";
    QTest::newRow("59 s still no minute") << quint64(59) << "(00일 00시간 00분)";
    // The 59 seconds left over are dropped, not rounded up to a sixth minute.
    QTest::newRow("3 days 4 hours 5 minutes")
        << quint64((3 * 24 + 4) * 3600 + 5 * 60 + 59) << "(03일 04시간 05분)";
    QTest::newRow("100 days") << quint64(100) * 24 * 3600 << "(100일 00시간 00분)";
    // 2^40 s is 12725829 days and 2176 s, which is 36 minutes and a dropped 16 s. A 32-bit count
    // of seconds could not hold it.
    QTest::newRow("beyond 32 bits") << (quint64(1) << 40) << "(12725829일 00시간 36분)";
}

void TestAutomaticRules::totalTextShowsDaysHoursAndMinutes() {
    QFETCH(quint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(automatic::totalText(seconds), text);
}

QTEST_APPLESS_MAIN(TestAutomaticRules)
#include "tst_automaticrules.moc"
