// The five senders of the automatic tests: frame on the wire, coordinate boxes, journal line,
// message panel, counter and reply supervision, and the failed and closed-port paths.
#include "support/windowfixture.h"

#include <QRegularExpression>
#include <QTest>

namespace {
// Calls the window's automatic-test senders directly and checks what each leaves behind on the
// port, in the boxes, in the journal and in the timers. The enum lets a data row name a call as a
// plain int, which send() turns back into the call with its arguments. One data-driven test covers
// the successful path on a connected fixture. The other tests cover a strike built on an already
// confirmed motion, a write that fails after one that worked, and a window whose port was never
// connected.
enum Sender { Org1, Org2, Balance, Move1Step1, Move20Step3, StrikeLeft9 };

// There is no default case: a value without a case sends nothing, and the comparison of the
// written frames then fails.
void send(TFmMain &w, int which) {
    switch (which) {
    case Org1:
        w._Self_Org1();
        break;
    case Org2:
        w._Self_Org2();
        break;
    case Balance:
        w._Self_balance();
        break;
    case Move1Step1:
        w._Self_Motion_Move(1, 1);
        break;
    case Move20Step3:
        w._Self_Motion_Move(20, 3);
        break;
    case StrikeLeft9:
        w._Self_Motion_Bp(1, 9, 0);
        break;
    }
}

QStringList boxTexts(const TFmMain &w) {
    return {w.Ed_Po1->text(), w.Ed_Po2->text(), w.Ed_Po3->text(), w.Ed_Po4->text(), w.Ed_Po5->text()};
}
} // namespace

class TestGenerators : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachSenderWritesItsFrameAndJournalsIt_data();
    void eachSenderWritesItsFrameAndJournalsIt();
    void strikeKeepsTheLengthenedConfirmedMotion();
    void failedWriteCountsButJournalsNothing();
    void closedPortSendsAndCountsNothing();
};

// Apart from origin 1, a frame is seven bytes: '$', three raw binary values, a letter and a digit
// in ASCII, then 'E'. The boxes show the same five fields as text, so 24 0A 04 06 4C 31 45 reads
// 10, 4, 6, L, 1.
void TestGenerators::eachSenderWritesItsFrameAndJournalsIt_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("boxes");
    // This frame carries no coordinates, yet the five boxes are still filled.
    QTest::newRow("origin 1") << int(Org1) << QByteArray("$DE") << "1원점 이동 명령"
                              << " 1원점 이동 전송" << QStringList{"1", "1", "7", "R", "0"};
    QTest::newRow("origin 2") << int(Org2) << QByteArray::fromHex("24070707523045")
                              << "모션(7, 7, 7, 0) 이동 명령"
                              << " 2원점 이동 전송" << QStringList{"7", "7", "7", "R", "0"};
    QTest::newRow("balance") << int(Balance) << QByteArray::fromHex("2401010C523045") << "1원점 발란스 명령"
                             << " 1원점 발란스 전송" << QStringList{"1", "1", "12", "R", "0"};
    QTest::newRow("motion 1 step 1") << int(Move1Step1) << QByteArray::fromHex("24080807523045")
                                     << "모션(8, 8, 7, 0) 이동 명령"
                                     << " 모션-(1, 1) 이동 전송" << QStringList{"8", "8", "7", "R", "0"};
    QTest::newRow("motion 20 step 3")
        << int(Move20Step3) << QByteArray::fromHex("240A04064C3145") << "모션(10, 4, 6, 1) 이동 명령"
        << " 모션-(20, 3) 이동 전송" << QStringList{"10", "4", "6", "L", "1"};
    // The arguments 1, 9, 0 come out as L, third value 9 and last digit 0. With _Comm_Motion
    // empty, the first two values are 7.
    QTest::newRow("left strike at 9, nothing confirmed")
        << int(StrikeLeft9) << QByteArray::fromHex("240707094C3045") << "모션(7, 7, 9, 0) 이동 명령"
        << " 타격 이동 전송" << QStringList{"7", "7", "9", "L", "0"};
}

void TestGenerators::eachSenderWritesItsFrameAndJournalsIt() {
    QFETCH(int, which);
    QFETCH(QByteArray, frame);
    QFETCH(QString, journal);
    QFETCH(QString, status);
    QFETCH(QStringList, boxes);
    WindowFixture f;
    f.connect();
    // The choice at index 0 fixes the limit checked below: 15000 ms on the timer and 15 as the
    // bar's maximum.
    f.w->Cb_TmrOut->setCurrentIndex(0);
    send(*f.w, which);

    // Comparing the whole list also proves that the sender wrote exactly one frame.
    QCOMPARE(f.port->writes, QList<QByteArray>{frame});
    QCOMPARE(f.w->_TxBuf, frame);
    QCOMPARE(boxTexts(*f.w), boxes);
    QCOMPARE(f.w->Panel(2), status);
    const QRegularExpression line(
        QStringLiteral("^%1%2$").arg(kStampPattern, QRegularExpression::escape(journal)));
    QCOMPARE(f.timeLines().size(), 1);
    QVERIFY2(line.match(f.timeLines().at(0)).hasMatch(), qPrintable(f.timeLines().at(0)));
    // The log must hold the very same stamped line, and nothing else.
    QCOMPARE(f.logLines(), f.timeLines());
    QCOMPARE(f.w->Ed_SelfCnt->text(), QStringLiteral("1"));
    // Supervised as an automatic-test command with the operator's time-out, and measured.
    QVERIFY(f.w->Tmr_Over->Enabled());
    QCOMPARE(f.w->Tmr_Over->Tag, TFmMain::kTagAutomatic);
    QCOMPARE(f.w->Tmr_Over->Interval(), 15000);
    QVERIFY(f.w->PBar_Time->isVisible());
    QCOMPARE(f.w->PBar_Time->maximum(), 15);
    QCOMPARE(f.w->_Tick_Motion, 1);
    // The device controls stay as they were: the test holds them.
    QVERIFY(f.w->Bt_Org1->isEnabled());
}

// A confirmed motion of one byte is padded with zeros to five, and its first value, 0C, goes into
// the new frame in place of the 7 used when nothing is confirmed. The arguments 0, 4, 1 give R,
// third value 4 and last digit 1.
void TestGenerators::strikeKeepsTheLengthenedConfirmedMotion() {
    WindowFixture f;
    f.connect();
    f.w->_Comm_Motion = QByteArray::fromHex("0C");
    f.w->_Self_Motion_Bp(0, 4, 1);
    QCOMPARE(f.w->_Comm_Motion, QByteArray::fromHex("0C00000000"));
    QCOMPARE(f.port->writes.last(), QByteArray::fromHex("240C0704523145"));
}

void TestGenerators::failedWriteCountsButJournalsNothing() {
    WindowFixture f;
    f.connect();
    // This write succeeds first, so the single journal line found below is its own, while the
    // counter reaches 2 because the failed send counts too.
    f.w->_Self_Org2();
    f.port->failWrites = true;
    f.w->_Self_Motion_Move(3, 2);
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 이동 명령 전송 실패"));
    QCOMPARE(f.w->Ed_SelfCnt->text(), QStringLiteral("2"));
    QCOMPARE(f.timeLines().size(), 1);
    QCOMPARE(f.logLines().size(), 1);
    // The armed time-out is what releases the waiting test.
    QVERIFY(f.w->Tmr_Over->Enabled());
    QVERIFY(f.w->PBar_Time->isVisible());
}

// The fixture is not connected here, so the sender has to stop before it changes any state. The
// motion buffer staying empty shows that it was not even padded, and with the timer off no
// time-out follows for a command that was never sent.
void TestGenerators::closedPortSendsAndCountsNothing() {
    WindowFixture f;
    f.w->_Self_Motion_Bp(1, 9, 0);
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 통신 포트가 닫혀 있습니다."));
    QCOMPARE(f.w->_Loop_Cnt, 0);
    QCOMPARE(f.w->Ed_SelfCnt->text(), QStringLiteral("0"));
    QVERIFY(!f.w->Tmr_Over->Enabled());
    QVERIFY(f.w->_Comm_Motion.isEmpty());
    QVERIFY(f.port->writes.isEmpty());
}

QTEST_MAIN(TestGenerators)
#include "tst_generators.moc"
