// Command frames, motion codes and the texts that name a motion.
#include "func/func.h"
#include "link/protocol.h"

#include <QTest>

// Checks both directions of the link's byte format: builders that make frames, and text functions
// that read a motion's values back out of one. A motion's frame has seven bytes: a start byte,
// three raw values, two ASCII letters for side and flag, and a closing E. Expected frames are
// spelled out in hex and not built with the same helpers, so a changed constant shows up as a
// failure.
class TestProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandFramesAreDollarBodyE_data();
    void commandFramesAreDollarBodyE();
    void motionCodeSurvivesItsBytesAndReadsMissingBytesAsZero();
    void motionTextsShowThreeValuesAndTheFlagButNotTheSide_data();
    void motionTextsShowThreeValuesAndTheFlagButNotTheSide();
    void coordinateBoxesShowValuesInDecimalAndLettersAsCharacters();
    void timeStampIsDateAndTimeEachEndingInABlank();
};

void TestProtocol::commandFramesAreDollarBodyE_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("bytes");
    // In ASCII this is $CE: a frame without values has a single letter as its body.
    QTest::newRow("port search") << wire::portSearchFrame() << QByteArray::fromHex("244345");
    QTest::newRow("version read") << wire::versionFrame() << QByteArray::fromHex("245645");
    QTest::newRow("state read") << wire::stateFrame() << QByteArray::fromHex("244F45");
    QTest::newRow("origin 1") << wire::origin1Frame() << QByteArray::fromHex("244445");
    // The three values are raw bytes, 07 07 07, while 52 and 30 are the characters R and 0.
    QTest::newRow("origin 2") << wire::motionFrame(wire::kOrigin2) << QByteArray::fromHex("24070707523045");
    QTest::newRow("balance") << wire::motionFrame(wire::kBalance) << QByteArray::fromHex("2401010C523045");
    // A code read from bytes must give the same frame layout as the named constants do.
    QTest::newRow("code from bytes") << wire::motionFrame(QByteArray::fromHex("0C02024C31"))
                                     << QByteArray::fromHex("240C02024C3145");
}

void TestProtocol::commandFramesAreDollarBodyE() {
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, bytes);
    QCOMPARE(frame, bytes);
}

void TestProtocol::motionCodeSurvivesItsBytesAndReadsMissingBytesAsZero() {
    const wire::MotionCode c{12, 2, 9, 'L', '1'};
    QCOMPARE(c.bytes(), QByteArray::fromHex("0C02094C31"));
    QVERIFY(wire::MotionCode::fromBytes(c.bytes()) == c);
    // Two bytes fill the first two fields. The missing side and flag become the number 0, not the
    // character '0'.
    const wire::MotionCode shortCode = wire::MotionCode::fromBytes(QByteArray::fromHex("0809"));
    QVERIFY(shortCode == (wire::MotionCode{8, 9, 0, 0, 0}));
}

void TestProtocol::motionTextsShowThreeValuesAndTheFlagButNotTheSide_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("done");
    // 0C 0C 07 read as 12, 12, 7 and the character 30 as flag 0; the R between them is left out.
    QTest::newRow("right side") << QByteArray::fromHex("240C0C07523045") << "모션(12, 12, 7, 0) 이동 명령"
                                << "모션(12, 12, 7, 0) 이동 완료";
    // This frame starts with 53, the letter S, and not with a dollar: the texts go by position and
    // do not depend on the start byte.
    QTest::newRow("left side, flag 1")
        << QByteArray::fromHex("5302020C4C3145") << "모션(2, 2, 12, 1) 이동 명령"
        << "모션(2, 2, 12, 1) 이동 완료";
}

void TestProtocol::motionTextsShowThreeValuesAndTheFlagButNotTheSide() {
    QFETCH(QByteArray, frame);
    QFETCH(QString, command);
    QFETCH(QString, done);
    QCOMPARE(wire::motionCommandText(frame), command);
    QCOMPARE(wire::motionDoneText(frame), done);
}

void TestProtocol::coordinateBoxesShowValuesInDecimalAndLettersAsCharacters() {
    // The whole frame is passed, so the first text comes from the second byte; 0C shows as 12 and
    // 52 as R.
    const wire::CoordinateTexts t = wire::coordinateTexts(QByteArray::fromHex("2401010C523045"));
    QCOMPARE(QStringList({t.po[0], t.po[1], t.po[2], t.po[3], t.po[4]}),
             QStringList({"1", "1", "12", "R", "0"}));
    // The origin 1 frame holds no values to read, so its coordinates come from a function of their
    // own.
    const wire::CoordinateTexts o = wire::origin1CoordinateTexts();
    QCOMPARE(QStringList({o.po[0], o.po[1], o.po[2], o.po[3], o.po[4]}),
             QStringList({"1", "1", "7", "R", "0"}));
}

void TestProtocol::timeStampIsDateAndTimeEachEndingInABlank() {
    // Two digits each, a 24-hour clock, one blank after the date and one after the time.
    QCOMPARE(timeStampText(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))),
             QStringLiteral("2026-01-02 03:04:05 "));
    QCOMPARE(timeStampText(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))),
             QStringLiteral("2026-12-31 23:59:59 "));
}

QTEST_APPLESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
