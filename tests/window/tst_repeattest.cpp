// The repeat test in virtual time: origin and strike loops on the wire, the pause between the
// steps, the level lists, the balance option, stop and a port lost during the test.
#include "link/protocol.h"
#include "support/windowfixture.h"

#include <QTest>

namespace {

// Drives the repeat test's start, stop and tick handlers on a window fixture and compares the
// exact frames written to its port. Most cases start a loop, let a second of fixture time pass so
// that the first command goes out, then either tick the loop by hand to see the next steps or
// interrupt it. The wait state in _Comm_QWait links the steps: 1 while a command is outstanding, 2
// once it is complete, and the loop moves on only after completion. The level lists are checked
// through their change handler, without starting a loop.
const QByteArray kOrigin2 = QByteArray::fromHex("24070707523045");
const QByteArray kBalance = QByteArray::fromHex("2401010C523045");

// Ticks the repeat test, completing a waiting command as the status pump would, until the next
// command goes out; returns the ticks taken.
int ticksToNextCommand(WindowFixture &f) {
    // Counting writes catches a command whatever its bytes are; callers compare the frames
    // themselves.
    const qsizetype before = f.port->writes.size();
    // The longest gap expected here is 6 ticks, so 20 leaves room, and a loop that has stopped
    // ends in -1 instead of hanging the test.
    for (int t = 1; t <= 20; ++t) {
        // Only an outstanding command is marked complete; other states stay as the loop left them.
        if (f.w->_Comm_QWait == 1)
            f.w->_Comm_QWait = 2;
        f.w->Tmr_LoopTimer(nullptr);
        if (f.port->writes.size() > before)
            return t;
    }
    return -1;
}

// Data rows are built before a test has its window, so they carry object names that are looked up
// here once the window exists.
QPushButton *button(WindowFixture &f, const QString &name) {
    return f.w->findChild<QPushButton *>(name);
}

} // namespace

// Qt Test calls each _data slot first and then runs its test once for every row. Each run builds
// its own WindowFixture, so no loop, level or port state carries over.
class TestRepeatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void originLoopAlternatesOrigin2AndOrigin1_data();
    void originLoopAlternatesOrigin2AndOrigin1();
    void strikeLoopAlternatesUpperAndLowerLevel_data();
    void strikeLoopAlternatesUpperAndLowerLevel();
    void pauseIsLongerAfterAQuickStrike_data();
    void pauseIsLongerAfterAQuickStrike();
    void levelListsNeverBothShowZero_data();
    void levelListsNeverBothShowZero();
    void stopLeavesThePendingCommandSupervised();
    void closedPortAtATickEndsTheTest();
};

// The balance option changes only the origin 1 step; origin 2 is sent as kOrigin2 in both rows.
void TestRepeatTest::originLoopAlternatesOrigin2AndOrigin1_data() {
    QTest::addColumn<bool>("balance");
    QTest::addColumn<QByteArray>("origin1");
    QTest::newRow("origin 1 directly") << false << wire::origin1Frame();
    QTest::newRow("origin 1 by the balance move") << true << kBalance;
}

void TestRepeatTest::originLoopAlternatesOrigin2AndOrigin1() {
    QFETCH(bool, balance);
    QFETCH(QByteArray, origin1);
    WindowFixture f;
    f.connect();
    if (balance)
        f.w->Label20Click(f.w->Label21); // any of the three caption labels toggles the option
    // Without the click the box must be unchecked, so the first row also pins the default.
    QCOMPARE(f.w->CBox_bal->isChecked(), balance);
    f.w->Bt_OLoopClick(f.w->Bt_OLoop);
    QCOMPARE(f.w->Panel(1), QStringLiteral("원점 반복 동작 중..."));
    QVERIFY(!f.w->Bt_OLoop->isEnabled());
    QVERIFY(f.w->Bt_LStop->isEnabled());

    f.advance(1000);
    // A full second yields just one frame: nothing reports completion yet, so the loop holds its
    // second step.
    QCOMPARE(f.port->writes, QList<QByteArray>{kOrigin2});
    // Completion seen, one tick of pause, then the partner step.
    QCOMPARE(ticksToNextCommand(f), 3);
    QCOMPARE(ticksToNextCommand(f), 3);
    QCOMPARE(f.port->writes, (QList<QByteArray>{kOrigin2, origin1, kOrigin2}));
}

// Within a row the two frames differ only in the fourth byte (0C upper, 02 lower); between the
// rows only the fifth differs (52 right, 4C left).
void TestRepeatTest::strikeLoopAlternatesUpperAndLowerLevel_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QByteArray>("upper");
    QTest::addColumn<QByteArray>("lower");
    QTest::newRow("right") << "Bt_RLoop"
                           << "우타격 반복 동작 중..." << QByteArray::fromHex("2407070C523145")
                           << QByteArray::fromHex("24070702523145");
    QTest::newRow("left") << "Bt_LLoop"
                          << "좌타격 반복 동작 중..." << QByteArray::fromHex("2407070C4C3145")
                          << QByteArray::fromHex("240707024C3145");
}

void TestRepeatTest::strikeLoopAlternatesUpperAndLowerLevel() {
    QFETCH(QString, start);
    QFETCH(QString, panel);
    QFETCH(QByteArray, upper);
    QFETCH(QByteArray, lower);
    WindowFixture f;
    f.connect();
    f.w->_Comm_Motion = QByteArray::fromHex("0707075230"); // confirmed by the last reply
    // Above the 1.0 s limit the pause is two ticks, so a step takes 1 (completion seen) + 2 + 1
    // (sending) = 4 ticks.
    f.w->_Tick_Time = 1.5;
    // One click handler starts all the loops; the button passed as sender selects which.
    f.w->Bt_OLoopClick(button(f, start));
    QCOMPARE(f.w->Panel(1), panel);
    f.advance(1000);
    QCOMPARE(ticksToNextCommand(f), 4);
    QCOMPARE(ticksToNextCommand(f), 4);
    QCOMPARE(f.port->writes, (QList<QByteArray>{upper, lower, upper}));
    // The counter matches the three commands sent: upper, lower, upper.
    QCOMPARE(f.w->Ed_SelfCnt->text(), QStringLiteral("3"));
}

void TestRepeatTest::pauseIsLongerAfterAQuickStrike_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<double>("travel");
    QTest::addColumn<int>("pause");
    QTest::newRow("origin after a quick move") << "Bt_OLoop" << 0.5 << 1;
    QTest::newRow("strike after 0.8 s") << "Bt_RLoop" << 0.8 << 4;
    // The limit itself still counts as quick: 1.0 s gives four ticks, 1.2 s gives two.
    QTest::newRow("strike after exactly 1.0 s") << "Bt_RLoop" << 1.0 << 4;
    QTest::newRow("strike after 1.2 s") << "Bt_LLoop" << 1.2 << 2;
}

void TestRepeatTest::pauseIsLongerAfterAQuickStrike() {
    QFETCH(QString, start);
    QFETCH(double, travel);
    QFETCH(int, pause);
    WindowFixture f;
    f.connect();
    f.w->Bt_OLoopClick(button(f, start));
    f.advance(1000);
    QCOMPARE(f.port->writes.size(), 1);
    f.w->_Tick_Time = travel; // the travel time the status pump measured
    // The tick that sees the completion and the tick that sends frame the pause.
    QCOMPARE(ticksToNextCommand(f) - 2, pause);
}

// List positions are not levels: the upper list shows 10 minus its index (index 4 is "6"), the
// lower list shows the negated index (index 10 is "-10"). The list just changed keeps its 0 and
// the other moves one step away, to 1 or -1.
void TestRepeatTest::levelListsNeverBothShowZero_data() {
    QTest::addColumn<int>("upperBefore");
    QTest::addColumn<int>("lowerBefore");
    QTest::addColumn<bool>("upperChosen");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("upperText");
    QTest::addColumn<QString>("lowerText");
    QTest::addColumn<int>("upperLevel");
    QTest::addColumn<int>("lowerLevel");
    QTest::newRow("upper 0 while lower 0: lower gives way") << 0 << 0 << true << 10 << "0"
                                                            << "-1" << 0 << -1;
    QTest::newRow("lower 0 while upper 0: upper gives way") << 10 << 10 << false << 0 << "1"
                                                            << "0" << 1 << 0;
    QTest::newRow("no clash") << 10 << 10 << true << 4 << "6"
                              << "-10" << 6 << -10;
    // One empty list resets both stored levels: the upper list still shows 10, yet _Loop_Lv1
    // becomes 5.
    QTest::newRow("nothing selected falls back to 5 and 0") << 0 << 10 << false << -1 << "10"
                                                            << "" << 5 << 0;
}

void TestRepeatTest::levelListsNeverBothShowZero() {
    QFETCH(int, upperBefore);
    QFETCH(int, lowerBefore);
    QFETCH(bool, upperChosen);
    QFETCH(int, chosen);
    QFETCH(QString, upperText);
    QFETCH(QString, lowerText);
    QFETCH(int, upperLevel);
    QFETCH(int, lowerLevel);
    WindowFixture f;
    f.w->Cb_Lv1->setCurrentIndex(upperBefore);
    f.w->Cb_Lv2->setCurrentIndex(lowerBefore);
    QComboBox *list = upperChosen ? f.w->Cb_Lv1 : f.w->Cb_Lv2;
    list->setCurrentIndex(chosen);
    f.w->Cb_Lv1Change(list);
    QCOMPARE(f.w->Cb_Lv1->currentText(), upperText);
    QCOMPARE(f.w->Cb_Lv2->currentText(), lowerText);
    QCOMPARE(f.w->_Loop_Lv1, upperLevel);
    QCOMPARE(f.w->_Loop_Lv2, lowerLevel);
}

void TestRepeatTest::stopLeavesThePendingCommandSupervised() {
    WindowFixture f;
    f.connect();
    f.w->Bt_OLoopClick(f.w->Bt_RLoop);
    f.advance(1000);
    QCOMPARE(f.w->_Comm_QWait, 1);
    // The status pump stops the test this way on an alarm that is not ignored.
    f.w->Bt_LStopClick(f.w.get());
    QCOMPARE(f.w->_Loop_gInx, 0);
    QVERIFY(!f.w->Tmr_Loop->Enabled());
    QVERIFY(f.w->Panel(1).isEmpty());
    QVERIFY(f.w->Bt_OLoop->isEnabled());
    QVERIFY(f.w->Bt_SelfStr1->isEnabled());
    QVERIFY(!f.w->PBar_Time->isVisible());
    // Stopping ends the loop but not the wait for the command already sent, so its timeout timer
    // has to keep running.
    QCOMPARE(f.w->_Comm_QWait, 1);
    QVERIFY(f.w->Tmr_Over->Enabled());
    // Completion is what would let a running loop send its next step; five more seconds without a
    // write prove that it is really over.
    f.w->_Comm_QWait = 2;
    f.advance(5000);
    QCOMPARE(f.port->writes.size(), 1);
}

void TestRepeatTest::closedPortAtATickEndsTheTest() {
    WindowFixture f;
    f.connect();
    f.w->Bt_OLoopClick(f.w->Bt_OLoop);
    f.advance(1000);
    f.port->Close();
    f.advance(1000);
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 통신 포트가 닫혀 있습니다."));
    QVERIFY(!f.w->Tmr_Loop->Enabled());
    QVERIFY(f.w->Panel(1).isEmpty());
    QVERIFY(f.w->Bt_OLoop->isEnabled());
    // Unlike the stop button, which resets _Loop_gInx to 0, a closed port leaves the step index
    // where it was.
    QCOMPARE(f.w->_Loop_gInx, 2);
    QCOMPARE(f.port->writes.size(), 1);
}

QTEST_MAIN(TestRepeatTest)
#include "tst_repeattest.moc"
