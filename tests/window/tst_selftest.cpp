// The self test in virtual time: sequential cycles on the wire, run and rest phases, the random
// draws, stop and restart, and a port lost during the test.
#include "func/func.h"
#include "link/protocol.h"
#include "support/windowfixture.h"

#include <QTest>

namespace {

// Text of the run and rest labels at zero seconds, expected when a phase ends, when the test
// stops, and in the label of the phase that is not counting.
const QString kZero = QStringLiteral("(00:00)");

// One self-test tick, after completing a waiting command as the status pump would.
void tickCompleting(WindowFixture &f) {
    // _Comm_QWait is 1 while a command waits for its answer and 2 once it is completed. Any other
    // value is left alone, so the helper can be called on every tick, including those with nothing
    // in flight.
    if (f.w->_Comm_QWait == 1)
        f.w->_Comm_QWait = 2;
    f.w->Tmr_SelfTimer(nullptr);
}

// Unlike tickCompleting, this leaves a waiting command unanswered, so the sequencer stands still
// while the seconds go on counting.
void tick(WindowFixture &f, int n = 1) {
    for (int i = 0; i < n; ++i)
        f.w->Tmr_SelfTimer(nullptr);
}

void selectTwoHand(WindowFixture &f) {
    // The handler is called directly, without a click, so the button has to be checked by hand
    // first.
    f.w->Sb_Lp->setChecked(true);
    f.w->Sb_BpClick(f.w->Sb_Lp);
}

// Starts the self test with the pattern's button and the run period of 300 minutes.
void start(WindowFixture &f, bool split) {
    // 300 minutes are 18000 ticks of one second, far more than the 3000 of the longest test using
    // this helper, so no rest phase cuts into the commands being counted.
    f.w->Cb_SelfRunT->setCurrentIndex(8);
    f.w->Bt_SelfStr1Click(split ? f.w->Bt_SelfStr2 : f.w->Bt_SelfStr1);
}

// The commands of one sequential cycle: origin 1 unless skipped, then every motion up to the
// limit, at its last step or through all its steps.
QList<QByteArray> cycle(bool split, bool twoHand, bool skip) {
    QList<QByteArray> frames;
    if (!skip)
        frames << wire::origin1Frame();
    // Motions and steps are numbered from 1, as the table is indexed here. Motions 1 to 8 have
    // five steps and the later ones three. The maximum pattern starts the inner loop at the last
    // step and so yields one frame for each motion.
    for (int m = 1; m <= (twoHand ? 20 : 14); ++m) {
        const int steps = m <= 8 ? 5 : 3;
        for (int s = split ? 1 : steps; s <= steps; ++s)
            frames << wire::motionFrame(DEF_PTC_Table[m][s]);
    }
    return frames;
}

} // namespace

// Each test builds its own window fixture, so no state passes from one to the next. Where many
// seconds are needed the timer's handler is called directly, one call standing for one second; the
// fixture's clock is advanced only to check when, or whether, the timer itself sends.
class TestSelfTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startingShowsThePatternAndHoldsTheControls_data();
    void startingShowsThePatternAndHoldsTheControls();
    void startingWithClosedPortOnlySaysSo();
    void sequentialCycleGoesOutOnTheWire_data();
    void sequentialCycleGoesOutOnTheWire();
    void runPhaseSwitchesToRestOnItsLastTick();
    void completionDuringRestAdvancesOnFirstRunTickAndSendsOnSecond();
    void waitingTestSendsNothingUntilCompletion();
    void randomDrawsKeepTheirRules_data();
    void randomDrawsKeepTheirRules();
    void stopAndRestartKeepTotalTimeAndCounter();
    void closedPortAtATickEndsTheTest();
};

// The mode number joins both choices: 1 or 2 for maximum or split, plus 2 for two-hand. The panel
// text tells only the pattern, so it repeats between the variants.
void TestSelfTest::startingShowsThePatternAndHoldsTheControls_data() {
    QTest::addColumn<bool>("split");
    QTest::addColumn<bool>("twoHand");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("panel");
    QTest::newRow("maximum, one-hand") << false << false << 1 << "Self 테스트(최대) 동작 중...";
    QTest::newRow("split, one-hand") << true << false << 2 << "Self 테스트(분할) 동작 중...";
    QTest::newRow("maximum, two-hand") << false << true << 3 << "Self 테스트(최대) 동작 중...";
    QTest::newRow("split, two-hand") << true << true << 4 << "Self 테스트(분할) 동작 중...";
}

void TestSelfTest::startingShowsThePatternAndHoldsTheControls() {
    QFETCH(bool, split);
    QFETCH(bool, twoHand);
    QFETCH(int, mode);
    QFETCH(QString, panel);
    WindowFixture f;
    f.connect();
    if (twoHand)
        selectTwoHand(f);
    // Run and rest get different periods so that a mix-up of the two would show: 10 minutes must
    // give 600 ticks and 60 minutes 3600.
    f.w->Cb_SelfRunT->setCurrentIndex(1);
    f.w->Cb_SelfRestT->setCurrentIndex(11);
    f.w->Bt_SelfStr1Click(split ? f.w->Bt_SelfStr2 : f.w->Bt_SelfStr1);
    QCOMPARE(f.w->Panel(1), panel);
    QCOMPARE(f.w->_SelfTest_Mode, mode);
    QCOMPARE(f.w->_Self_Run_Cnt, 600);
    QCOMPARE(f.w->_Self_Rest_Cnt, 3600);
    QVERIFY(!f.w->Bt_SelfStr2->isEnabled());
    QVERIFY(!f.w->Cb_SelfRunT->isEnabled());
    QVERIFY(!f.w->Sb_Lp->isEnabled());
    QVERIFY(f.w->Bt_SelfStop->isEnabled());
    QVERIFY(f.w->CBox_Random->isEnabled());
    // The first command goes out one interval after the click.
    f.advance(999);
    // At 999 ms nothing may have gone out: the click itself sends no command, it only starts the
    // one-second timer.
    QVERIFY(f.port->writes.isEmpty());
    f.advance(1);
    QCOMPARE(f.port->writes, QList<QByteArray>{wire::origin1Frame()});
}

void TestSelfTest::startingWithClosedPortOnlySaysSo() {
    WindowFixture f;
    // Without f.connect() the port is still closed, so the click must leave mode, timer and
    // pattern panel as they were.
    f.w->Bt_SelfStr1Click(f.w->Bt_SelfStr1);
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 통신 포트가 닫혀 있습니다."));
    QCOMPARE(f.w->_SelfTest_Mode, 0);
    QVERIFY(!f.w->Tmr_Self->Enabled());
    QVERIFY(f.w->Panel(1).isEmpty());
}

// The counts follow from the steps. Split, one-hand: 1 origin + 8 x 5 + 6 x 3 = 59; two-hand has
// 12 motions of three steps, so 1 + 40 + 36 = 77. Skipping origin 1 takes one off.
void TestSelfTest::sequentialCycleGoesOutOnTheWire_data() {
    QTest::addColumn<bool>("split");
    QTest::addColumn<bool>("twoHand");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<int>("commands");
    QTest::newRow("maximum, one-hand") << false << false << false << 15;
    QTest::newRow("maximum, two-hand") << false << true << false << 21;
    QTest::newRow("split, one-hand") << true << false << false << 59;
    QTest::newRow("split, two-hand") << true << true << false << 77;
    QTest::newRow("maximum, one-hand, origin 1 skipped") << false << false << true << 14;
    QTest::newRow("split, two-hand, origin 1 skipped") << true << true << true << 76;
}

void TestSelfTest::sequentialCycleGoesOutOnTheWire() {
    QFETCH(bool, split);
    QFETCH(bool, twoHand);
    QFETCH(bool, skip);
    QFETCH(int, commands);
    WindowFixture f;
    f.connect();
    if (twoHand)
        selectTwoHand(f);
    f.w->CBox_Org1Skip->setChecked(skip);
    start(f, split);

    // The tick on which each command went out, until the next cycle has begun.
    QList<int> sentOn;
    // Runs until one command more than a cycle has gone out, which shows the wrap to the start.
    // The limit of 1000 ticks ends the loop if sending stalls; the longest cycle here needs 155.
    for (int t = 1; sentOn.size() <= commands && t < 1000; ++t) {
        const qsizetype before = f.port->writes.size();
        tickCompleting(f);
        if (f.port->writes.size() > before)
            sentOn << t;
    }
    const QList<QByteArray> expected = cycle(split, twoHand, skip);
    QCOMPARE(expected.size(), commands);
    QCOMPARE(f.port->writes.mid(0, commands), expected);
    QCOMPARE(f.port->writes.at(commands), expected.first());
    // Each command takes a sending tick and an advancing tick; a skipped origin one idle tick.
    QCOMPARE(sentOn.first(), skip ? 2 : 1);
    // With 15 commands the first goes out on tick 1 and the next cycle begins on tick 31. With
    // origin 1 skipped, 14 commands start on tick 2, and the idle tick comes again at the wrap, so
    // the next cycle also begins on tick 31.
    QCOMPARE(sentOn.at(commands) - sentOn.first(), 2 * commands + (skip ? 1 : 0));
    QCOMPARE(f.w->Ed_SelfCnt->text(), QString::number(commands + 1));
}

void TestSelfTest::runPhaseSwitchesToRestOnItsLastTick() {
    WindowFixture f;
    f.connect();
    f.w->Bt_SelfStr1Click(f.w->Bt_SelfStr1); // run and rest of 5 minutes each
    // Leaves the test after 298 ticks. Commands go out on odd ticks, so tick 299 is due to send
    // one.
    for (int t = 1; t < 299; ++t)
        tickCompleting(f);
    const qsizetype before = f.port->writes.size();
    tickCompleting(f);
    QCOMPARE(f.w->La_SelfRun->text(), QStringLiteral("(04:59)"));
    QCOMPARE(f.port->writes.size(), before + 1); // the sequencer still runs on tick 299

    // Tick 300 completes the 5 minutes: it switches the phase and clears the run label at once, so
    // (05:00) is never what the label shows here.
    tickCompleting(f);
    QCOMPARE(f.w->_SelfTest_Run, 2);
    QCOMPARE(f.w->La_SelfRun->text(), kZero);
    QCOMPARE(f.w->La_SelfRest->text(), kZero);
    QCOMPARE(f.w->La_TTime->text(), QStringLiteral("(00일 00시간 05분)"));
    tickCompleting(f);
    QCOMPARE(f.w->La_SelfRest->text(), QStringLiteral("(00:01)"));
    QCOMPARE(f.w->La_SelfRun->text(), kZero);
    for (int t = 2; t < 300; ++t)
        tickCompleting(f);
    QCOMPARE(f.w->La_SelfRest->text(), QStringLiteral("(04:59)"));
    QCOMPARE(f.port->writes.size(), before + 1); // nothing is sent while resting

    tickCompleting(f);
    QCOMPARE(f.w->_SelfTest_Run, 1);
    QCOMPARE(f.w->La_SelfRest->text(), kZero);
    // Rest counts towards the total time as well: 300 run ticks and 300 rest ticks make 10
    // minutes.
    QCOMPARE(f.w->La_TTime->text(), QStringLiteral("(00일 00시간 10분)"));
}

void TestSelfTest::completionDuringRestAdvancesOnFirstRunTickAndSendsOnSecond() {
    WindowFixture f;
    f.connect();
    f.w->Bt_SelfStr1Click(f.w->Bt_SelfStr1);
    tick(f, 300); // origin 1 goes out and stays unanswered through the run phase
    QCOMPARE(f.w->_SelfTest_Run, 2);
    tick(f, 10);
    QCOMPARE(f.w->_Comm_QWait, 1);
    // The answer arrives in the rest phase. The remaining 290 ticks end the rest without acting on
    // it, so the completion must still be there when the run resumes.
    f.w->_Comm_QWait = 2;
    tick(f, 290);
    QCOMPARE(f.w->_SelfTest_Run, 1);
    QCOMPARE(f.port->writes.size(), 1);

    tick(f);
    QCOMPARE(f.w->La_SelfRun->text(), QStringLiteral("(00:01)"));
    QCOMPARE(f.port->writes.size(), 1);
    // The first run tick uses up the completion and moves the sequence on; sending is left to the
    // next tick, as in an undisturbed run.
    QCOMPARE(f.w->_Comm_QWait, 0);
    tick(f);
    // The second frame, motion 1 at its last step, is spelt out in bytes, so this check does not
    // depend on the table or on wire::motionFrame.
    QCOMPARE(f.port->writes,
             (QList<QByteArray>{wire::origin1Frame(), QByteArray::fromHex("240C0C07523045")}));
}

void TestSelfTest::waitingTestSendsNothingUntilCompletion() {
    WindowFixture f;
    f.connect();
    start(f, true);
    tick(f, 50);
    QCOMPARE(f.port->writes.size(), 1);
    QCOMPARE(f.w->La_SelfRun->text(), QStringLiteral("(00:50)"));
    f.w->_Comm_QWait = 2;
    // One tick to advance from origin 1 and one to send. The split pattern then begins with motion
    // 1 at step 1.
    tick(f, 2);
    QCOMPARE(f.port->writes.last(), wire::motionFrame(DEF_PTC_Table[1][1]));
}

void TestSelfTest::randomDrawsKeepTheirRules_data() {
    QTest::addColumn<bool>("split");
    QTest::addColumn<bool>("twoHand");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("maximum, one-hand") << false << false << false << 1u;
    QTest::newRow("maximum, two-hand, origin 1 skipped") << false << true << true << 2u;
    QTest::newRow("split, one-hand") << true << false << false << 3u;
    QTest::newRow("split, two-hand, origin 1 skipped") << true << true << true << 4u;
}

void TestSelfTest::randomDrawsKeepTheirRules() {
    QFETCH(bool, split);
    QFETCH(bool, twoHand);
    QFETCH(bool, skip);
    QFETCH(quint32, seed);
    WindowFixture f;
    f.connect();
    if (twoHand)
        selectTwoHand(f);
    f.w->CBox_Org1Skip->setChecked(skip);
    f.w->CBox_Random->setChecked(true);
    // A fixed seed makes the draws repeatable. The checks on coverage and on a repeated motion
    // below depend on what is drawn, so they need a sequence that does not change between runs.
    f.w->seedRandom(seed);
    start(f, split);

    // The position of every command sent: (index, step).
    QList<QPair<int, int>> drawn;
    for (int t = 0; t < 3000; ++t) {
        const qsizetype before = f.port->writes.size();
        tickCompleting(f);
        // The position has to be read right after the send, since the next tick moves on to
        // another draw. Index 0 stands for origin 1.
        if (f.port->writes.size() > before)
            drawn << qMakePair(f.w->_Self_gInx, f.w->_Self_gStep);
    }
    // One send for every two ticks, also with origin 1 skipped: the random order has no idle tick,
    // unlike the sequential one.
    QCOMPARE(drawn.size(), 1500);

    const int limit = twoHand ? 20 : 14;
    QSet<int> seen;
    bool sameMotionOtherStep = false;
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        const auto [inx, step] = drawn.at(i);
        seen << inx;
        QVERIFY(inx >= 0 && inx <= limit);
        if (split && inx > 0)
            QVERIFY(step >= 1 && step <= (inx <= 8 ? 5 : 3));
        if (i == 0)
            continue;
        const auto [prevInx, prevStep] = drawn.at(i - 1);
        if (!split) {
            QVERIFY2(inx != prevInx, qPrintable(QString::number(inx)));
        } else {
            // Origin 1 may not follow itself whatever its step. A motion may, as long as the step
            // differs: (3, 2) after (3, 4) passes, (3, 2) after (3, 2) fails.
            QVERIFY(!(inx == 0 && prevInx == 0));
            QVERIFY(!(inx > 0 && inx == prevInx && step == prevStep));
            sameMotionOtherStep |= inx > 0 && inx == prevInx;
        }
    }
    QCOMPARE(seen.contains(0), !skip);
    // 1500 draws must reach every position: indices 0 to 14 make 15 for one-hand, or 14 when
    // origin 1 is skipped.
    QCOMPARE(seen.size(), skip ? limit : limit + 1);
    // A motion may follow itself at another step.
    QCOMPARE(sameMotionOtherStep, split);
}

void TestSelfTest::stopAndRestartKeepTotalTimeAndCounter() {
    WindowFixture f;
    f.connect();
    start(f, false);
    // An odd number of ticks ends on a sending one: commands go out on ticks 1, 3, ... 121, which
    // makes 61 and leaves the last unanswered. 121 seconds show as 2 minutes.
    for (int t = 0; t < 121; ++t)
        tickCompleting(f);
    QCOMPARE(f.w->_Comm_QWait, 1); // the 61st command is in flight
    QCOMPARE(f.w->La_TTime->text(), QStringLiteral("(00일 00시간 02분)"));
    QCOMPARE(f.w->Ed_SelfCnt->text(), QStringLiteral("61"));

    // The status pump stops the test this way on an alarm that is not ignored.
    f.w->Bt_SelfStopClick(f.w.get());
    QCOMPARE(f.w->_SelfTest_Mode, 0);
    QCOMPARE(f.w->_SelfTest_Run, 0);
    QCOMPARE(f.w->_Comm_QWait, 0);
    QVERIFY(!f.w->Tmr_Self->Enabled());
    QCOMPARE(f.w->La_SelfRun->text(), kZero);
    QVERIFY(f.w->Panel(1).isEmpty());
    QVERIFY(f.w->Bt_SelfStr1->isEnabled());
    QVERIFY(!f.w->PBar_Time->isVisible());
    // The command in flight keeps its supervision.
    QVERIFY(f.w->Tmr_Over->Enabled());
    QCOMPARE(f.w->La_TTime->text(), QStringLiteral("(00일 00시간 02분)"));
    QCOMPARE(f.w->Ed_SelfCnt->text(), QStringLiteral("61"));
    f.advance(3000);
    QCOMPARE(f.port->writes.size(), 61);

    start(f, true);
    for (int t = 0; t < 60; ++t)
        tickCompleting(f);
    // Index 61 is the first command after the restart: the new test begins its cycle at origin 1
    // instead of going on where the old one stopped.
    QCOMPARE(f.port->writes.at(61), wire::origin1Frame());
    QCOMPARE(f.w->La_TTime->text(), QStringLiteral("(00일 00시간 03분)"));
    // 60 more ticks send 30 commands, 61 + 30 = 91, and bring the total to 181 seconds, shown as 3
    // minutes.
    QCOMPARE(f.w->Ed_SelfCnt->text(), QStringLiteral("91"));
}

void TestSelfTest::closedPortAtATickEndsTheTest() {
    WindowFixture f;
    f.connect();
    start(f, false);
    tick(f, 3);
    f.port->Close();
    tick(f);
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 통신 포트가 닫혀 있습니다."));
    QCOMPARE(f.w->_SelfTest_Mode, 0);
    QVERIFY(!f.w->Tmr_Self->Enabled());
    QCOMPARE(f.w->La_SelfRun->text(), kZero);
    QVERIFY(f.w->Panel(1).isEmpty());
    QVERIFY(f.w->Bt_SelfStr1->isEnabled());
    // The tick that finds the port closed is not counted: only the three before it are in the
    // total, too few to show a minute.
    QCOMPARE(f.w->_Total_Run_Time, quint64(3));
    QCOMPARE(f.w->La_TTime->text(), QStringLiteral("(00일 00시간 00분)"));
}

QTEST_MAIN(TestSelfTest)
#include "tst_selftest.moc"
