// The shared tables and the port-name rule.
#include "func/func.h"

#include <QTest>

// Pins the lookup tables as literal values and checks how a port name becomes a number. The table
// checks read chosen cells and then sweep the code table, so a shifted index base or a damaged row
// shows up. The port check is data driven: the _data slot fills the rows and Qt Test runs the slot
// of the same name once for each. No state is shared between the two.
class TestFunc : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tablesHoldTheirValuesAtTheirIndexBases();
    void portNumberIsTakenAfterTheFirstThreeCharacters_data();
    void portNumberIsTakenAfterTheFirstThreeCharacters();
};

void TestFunc::tablesHoldTheirValuesAtTheirIndexBases() {
    QCOMPARE(DEF_PTC_Table[1][1], QByteArray::fromHex("0808075230"));
    QCOMPARE(DEF_PTC_Table[20][5], QByteArray::fromHex("0C02024C31"));
    QCOMPARE(DEF_PTC_Table.at(20, 3), QByteArray::fromHex("0A04064C31"));
    // QByteArray::fromHex skips the blanks, so this is still five bytes.
    QCOMPARE(DEF_PTC_Table[19][3], QByteArray::fromHex("04 0A 08 4C 30"));
    QCOMPARE(DEF_TimeOut[2], 60000);
    QCOMPARE(DEF_SelfRun[8], 18000);
    QCOMPARE(DEF_SelfRest[11], 3600);
    QCOMPARE(DEF_Alarm_Motor[4], QStringLiteral("3번 모터 위치"));
    QCOMPARE(DEF_Alarm_Motor[15], QStringLiteral("1번, 2번, 3번, 4번 모터"));
    // Entry 0 is one blank, not an empty string, so an isEmpty() test on it is false.
    QCOMPARE(DEF_Alarm_Name[0], QStringLiteral(" "));
    QCOMPARE(DEF_Alarm_Name[3], DEF_Alarm_Name[4]);
    QCOMPARE(DEF_Alarm_Name[5], DEF_Alarm_Name[6]);
    // Every code of the table is five bytes, sides R for 1..14 and L for 15..20.
    for (int m = 1; m <= 20; ++m)
        for (int s = 1; s <= 5; ++s) {
            const QByteArray c = DEF_PTC_Table[m][s];
            QCOMPARE(c.size(), 5);
            QCOMPARE(c.at(3), m <= 14 ? 'R' : 'L');
        }
}

void TestFunc::portNumberIsTakenAfterTheFirstThreeCharacters_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("COM7") << "COM7" << 7;
    QTest::newRow("COM12") << "COM12" << 12;
    // Port 0 is a valid result, which is why failure is told by -1 and not by 0.
    QTest::newRow("COM0") << "COM0" << 0;
    QTest::newRow("first three ignored") << "ABC5" << 5;
    QTest::newRow("COM alone") << "COM" << -1;
    QTest::newRow("too short") << "CO" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("not a number") << "COMX" << -1;
    QTest::newRow("trailing letter") << "COM1A" << -1;
    QTest::newRow("blank inside") << "COM 1" << -1;
    // The sign is parsed with the digits, so a negative result other than -1 is possible.
    QTest::newRow("negative") << "COM-3" << -3;
    QTest::newRow("overflow") << "COM99999999999" << -1;
    // Dropping "/de" leaves "v/ttyUSB0", which is no number.
    QTest::newRow("device path") << "/dev/ttyUSB0" << -1;
}

void TestFunc::portNumberIsTakenAfterTheFirstThreeCharacters() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(_StrToPortNum(name), number);
}

QTEST_APPLESS_MAIN(TestFunc)
#include "tst_func.moc"
