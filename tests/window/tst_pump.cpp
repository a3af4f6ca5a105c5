// The status pump: the message ring, routing by kind, alarms, travel times and reply flags.
#include "func/func.h"
#include "journal/msgring.h"
#include "support/bytes.h"
#include "support/windowfixture.h"

#include <QTest>

// Each test builds its own WindowFixture. The ring, flag and tag tests set the globals or the
// window's members directly and then call pump() for a single pass. The timing tests switch
// Tmr_MRun on and let f.advance() drive the pump together with the time-out and the test timers,
// because there the order of the ticks is what is being checked.
class TestPump : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ringWrapsFromSlot100ToSlot1();
    void fullRingKeepsTheNewest99InOrder();
    void eachKindGoesToItsPlace();
    void alarmLineFollowsTheStateLineInListAndLog();
    void alarmMovesAWaitingTestOnlyWhenIgnored_data();
    void alarmMovesAWaitingTestOnlyWhenIgnored();
    void completionCarriesTheTravelTimeOfAStoppedMeasurement_data();
    void completionCarriesTheTravelTimeOfAStoppedMeasurement();
    void flagsOfOnePassLeaveTheLastTextAndAreCleared_data();
    void flagsOfOnePassLeaveTheLastTextAndAreCleared();
    void replyEndsTheWaitByItsTag_data();
    void replyEndsTheWaitByItsTag();
    void portSearchReplyIsLeftToTheWaitingSearch();
    void unrelatedFramesNeverStallAnIgnoringTest_data();
    void unrelatedFramesNeverStallAnIgnoringTest();
    void testStartedOverARunningTimeOutGetsAFreshOne();
    void searchKeepsItsAnswerFromTheNextCommand();
    void timeOutFromBeforeASearchDoesNotActDuringIt();
};

namespace {
// Calls the timer handler directly, so a pass runs without moving the fixture's time. No reply
// time-out can expire in between, and whatever changed was changed by that pass alone.
void pump(WindowFixture &f) {
    f.w->Tmr_MRunTimer(f.w->Tmr_MRun);
}
} // namespace

void TestPump::ringWrapsFromSlot100ToSlot1() {
    WindowFixture f;
    // Equal indices mean an empty ring. Posting moves the tail on before it writes, so from 99 the
    // texts land in slots 100, 1 and 2. Slot 0 is not part of the cycle, which is why the tail
    // ends at 2 and not at 1.
    _Msg_Head_Inx = _Msg_Tail_Inx = 99;
    for (const char *text : {"a", "b", "c"})
        _Msg_Post(journal::kStatusMessage, 0, QString::fromLatin1(text));
    QCOMPARE(_Msg_Tail_Inx, 2);
    QCOMPARE(_Msg_Buff[100], QStringLiteral("a"));
    QCOMPARE(_Msg_Buff[1], QStringLiteral("b"));
    pump(f);
    QCOMPARE(f.statusLines(), QStringList({"a", "b", "c"}));
    // Draining stops when the head has caught up with the tail, so the head has to make the same
    // jump from 100 to 1 as the tail did.
    QCOMPARE(_Msg_Head_Inx, 2);
}

void TestPump::fullRingKeepsTheNewest99InOrder() {
    WindowFixture f;
    QStringList posted;
    // 250 posts with no pass between them go round the ring more than twice, so the oldest entries
    // have to give way to the newest.
    for (int i = 1; i <= 250; ++i) {
        posted << QStringLiteral("m%1").arg(i);
        _Msg_Post(journal::kStatusMessage, 0, posted.last());
    }
    pump(f);
    // A ring of 100 slots can hold only 99 entries, since a hundredth would make the indices equal
    // and look like an empty ring. Skipping 250 - 99 = 151 texts leaves m152 to m250, and list and
    // log must agree on them.
    QCOMPARE(f.statusLines(), posted.mid(250 - 99));
    QCOMPARE(f.logLines(), posted.mid(250 - 99));

    // The ring goes on working after the overflow.
    _Msg_Post(journal::kStatusMessage, 0, QStringLiteral("next"));
    pump(f);
    QCOMPARE(f.statusLines().size(), 100);
    QCOMPARE(f.statusLines().last(), QStringLiteral("next"));
}

void TestPump::eachKindGoesToItsPlace() {
    WindowFixture f;
    _Msg_Post(journal::kPanelMessage, 0, QStringLiteral("패널"));
    _Msg_Post(journal::kStatusMessage, 0, QStringLiteral("상태"));
    // Kinds 7 and -1 stand between valid messages on purpose: an unknown kind is consumed without
    // output, and must neither end the pass nor hold back the entries behind it.
    _Msg_Post(7, 0, QStringLiteral("dropped"));
    _Msg_Post(journal::kTimeMessage, 0, QStringLiteral("이동"));
    _Msg_Post(-1, 0, QStringLiteral("dropped too"));
    pump(f);
    // The panel shows the text with a space put in front. Panel messages stay out of the log,
    // while status and time messages go to separate lists but share one log in the order they were
    // posted.
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 패널"));
    QCOMPARE(f.statusLines(), QStringList({"상태"}));
    QCOMPARE(f.timeLines(), QStringList({"이동"}));
    QCOMPARE(f.logLines(), QStringList({"상태", "이동"}));

    // An empty ring changes nothing.
    pump(f);
    QCOMPARE(f.logLines(), QStringList({"상태", "이동"}));
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 패널"));
}

void TestPump::alarmLineFollowsTheStateLineInListAndLog() {
    WindowFixture f;
    // The code travels beside the text in the ring. A code other than 0 makes the pump add an
    // indented explanation as a line of its own, directly after the state line and before the next
    // message is handled, so "after" has to come third.
    _Msg_Post(journal::kStatusMessage, 25, QStringLiteral("state"));
    _Msg_Post(journal::kStatusMessage, 0, QStringLiteral("after"));
    pump(f);
    const QStringList expected = {"state", "    (25 = 1번, 2번, 3번, 4번 모터 Low Limit센서이상)", "after"};
    QCOMPARE(f.statusLines(), expected);
    QCOMPARE(f.logLines(), expected);
}

void TestPump::alarmMovesAWaitingTestOnlyWhenIgnored_data() {
    QTest::addColumn<bool>("ignore");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // _Comm_QWait is 0 for idle, 1 for waiting and 2 for done. Only the step from 1 to 2 is
    // allowed here, and it needs both a nonzero code and the ignore box ticked. The other rows
    // each take away one of these conditions.
    QTest::newRow("ignored alarm completes a waiting test") << true << 25 << 1 << 2;
    QTest::newRow("ignored alarm leaves an idle test") << true << 25 << 0 << 0;
    QTest::newRow("ignored alarm leaves a done test") << true << 25 << 2 << 2;
    QTest::newRow("state without alarm leaves a waiting test") << true << 0 << 1 << 1;
    QTest::newRow("alarm not ignored keeps the test waiting") << false << 25 << 1 << 1;
}

void TestPump::alarmMovesAWaitingTestOnlyWhenIgnored() {
    QFETCH(bool, ignore);
    QFETCH(int, code);
    QFETCH(int, before);
    QFETCH(int, after);
    WindowFixture f;
    f.w->CBox_Ignore->setChecked(ignore);
    f.w->_Comm_QWait = before;
    _Msg_Post(journal::kStatusMessage, code, QStringLiteral("state"));
    pump(f);
    QCOMPARE(f.w->_Comm_QWait, after);
    // The explanation line depends on the code alone. It appears whether or not alarms are ignored
    // and whatever the test was doing.
    QCOMPARE(f.statusLines().size(), code != 0 ? 2 : 1);
}

void TestPump::completionCarriesTheTravelTimeOfAStoppedMeasurement_data() {
    QTest::addColumn<int>("tickMotion");
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("tickTime");
    // With the values set below, the travel time is (3500 - 1000) / 1000 = 2.5 seconds, written
    // with two digits before the point as 02.50. The 7.0 in the other rows is the value preset in
    // _Tick_Time, which shows that an unfinished measurement leaves the last time untouched.
    QTest::newRow("stopped") << 2 << "done(02.50 sec)" << 2.5;
    QTest::newRow("running") << 1 << "done" << 7.0;
    QTest::newRow("never started") << 0 << "done" << 7.0;
}

void TestPump::completionCarriesTheTravelTimeOfAStoppedMeasurement() {
    QFETCH(int, tickMotion);
    QFETCH(QString, line);
    QFETCH(double, tickTime);
    WindowFixture f;
    // _Tick_Motion decides whether the counters count: 2 is stopped, 1 still running, 0 never
    // started. The counters are filled in for all three rows, so only this state can keep the time
    // off the line.
    f.w->_Tick_Motion = tickMotion;
    f.w->_Tick_Start = 1000;
    f.w->_Tick_Stop = 3500;
    f.w->_Tick_Freq = 1000;
    f.w->_Tick_Time = 7.0;
    _Msg_Post(journal::kTimeMessage, 0, QStringLiteral("done"));
    pump(f);
    QCOMPARE(f.timeLines(), QStringList({line}));
    QCOMPARE(f.logLines(), QStringList({line}));
    QCOMPARE(f.w->_Tick_Time, tickTime);
}

void TestPump::flagsOfOnePassLeaveTheLastTextAndAreCleared_data() {
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("qwait");
    QTest::newRow("origin 1 then motion") << "IM"
                                          << " 모션 이동 성공" << 2;
    QTest::newRow("origin 1 alone") << "I"
                                    << " 1원점 이동 완료" << 2;
    QTest::newRow("overload, version, state") << "FVA"
                                              << " 상태 읽기 성공" << 1;
    QTest::newRow("overload alone") << "F"
                                    << " 과부하(알람) 해제" << 1;
    QTest::newRow("version alone") << "V"
                                   << " 버전 읽기 성공" << 1;
    QTest::newRow("port search reply shows nothing") << "C"
                                                     << " 전원" << 1;
    QTest::newRow("all six") << "CIFVAM"
                             << " 모션 이동 성공" << 2;
}

void TestPump::flagsOfOnePassLeaveTheLastTextAndAreCleared() {
    QFETCH(QString, flags);
    QFETCH(QString, panel);
    QFETCH(int, qwait);
    WindowFixture f;
    TFmMain &w = *f.w;
    w.armReplyTimeout(TFmMain::kTagAutomatic, 15000);
    w._Comm_QWait = 1;
    // Gives the panel a known text. Row "C" still shows it afterwards, so that flag writes
    // nothing. In the other rows a reply text has replaced it, so the ring is drained before the
    // flags are handled.
    _Msg_Post(journal::kPanelMessage, 0, QStringLiteral("전원"));
    // The pointers stand in the same order as the letters in "CIFVAM", because a letter's position
    // there is used as the index here. Change both together.
    bool *const byLetter[] = {&w._Comm_C_Flag, &w._Comm_I_Flag, &w._Comm_F_Flag,
                              &w._Comm_V_Flag, &w._Comm_A_Flag, &w._Comm_M_Flag};
    const QString letters = QStringLiteral("CIFVAM");
    for (QChar c : flags)
        *byLetter[letters.indexOf(c)] = true;
    pump(f);
    QCOMPARE(w.Panel(2), panel);
    QCOMPARE(w._Comm_QWait, qwait);
    for (bool *flag : byLetter)
        QVERIFY(!*flag);
    // The test command's time-out ends only with its completion.
    QCOMPARE(w.Tmr_Over->Enabled(), qwait == 1);
}

void TestPump::replyEndsTheWaitByItsTag_data() {
    QTest::addColumn<int>("tag");     // -1: no wait armed
    QTest::addColumn<bool>("motion"); // a motion completion, else a version reply
    QTest::addColumn<bool>("overEnds");
    QTest::addColumn<bool>("controlsBack");
    QTest::addColumn<bool>("progressEnded");
    // The tag given when the time-out was armed decides what a reply releases. A manual command
    // gives back the controls and ends the progress display. An automatic test reacts only to a
    // completion, and the controls stay off because the test is still running.
    QTest::newRow("port search: only the time-out stops")
        << TFmMain::kTagPortSearch << false << true << false << false;
    QTest::newRow("manual command: controls back") << TFmMain::kTagManual << false << true << true << true;
    QTest::newRow("automatic test, its completion: progress ends, controls stay")
        << TFmMain::kTagAutomatic << true << true << false << true;
    QTest::newRow("automatic test, an unrelated reply: its time-out runs on")
        << TFmMain::kTagAutomatic << false << false << false << false;
    QTest::newRow("other tag: only the time-out stops") << 5 << false << true << false << false;
    QTest::newRow("no wait: text only") << -1 << false << true << false << false;
}

void TestPump::replyEndsTheWaitByItsTag() {
    QFETCH(int, tag);
    QFETCH(bool, motion);
    QFETCH(bool, overEnds);
    QFETCH(bool, controlsBack);
    QFETCH(bool, progressEnded);
    WindowFixture f;
    f.connect();
    TFmMain &w = *f.w;
    w.ButtonActive(TFmMain::kButtonsAll, false);
    w.startProgressDisplay();
    if (tag >= 0)
        w.armReplyTimeout(tag, 15000);
    (motion ? w._Comm_M_Flag : w._Comm_V_Flag) = true;
    pump(f);
    QCOMPARE(w.Panel(2), motion ? QStringLiteral(" 모션 이동 성공") : QStringLiteral(" 버전 읽기 성공"));
    // Without an armed wait the timer was never on, so the expected value also needs tag >= 0. The
    // overEnds value of the "no wait" row has no influence.
    QCOMPARE(w.Tmr_Over->Enabled(), tag >= 0 && !overEnds);
    QCOMPARE(w.Bt_Mot01->isEnabled(), controlsBack);
    QCOMPARE(w.Bt_LogFile->isEnabled(), controlsBack);
    QCOMPARE(w.Tmr_PBar->Enabled(), !progressEnded);
    QCOMPARE(w.PBar_Time->isVisible(), !progressEnded);
    QCOMPARE(w.Cb_TmrOut->isVisible(), progressEnded);
}

void TestPump::unrelatedFramesNeverStallAnIgnoringTest_data() {
    QTest::addColumn<QByteArray>("unrelated");
    QTest::newRow("state frame") << bytes({'S', 'R', 'O', 0, 'B', 'E'});
    QTest::newRow("overload released") << QByteArray("SFE");
    QTest::newRow("late port-search reply") << QByteArray("SCE");
    QTest::newRow("version reply") << bytes({'S', 'V', 24, 3, 11, 12, 'P', 'E'});
}

void TestPump::unrelatedFramesNeverStallAnIgnoringTest() {
    // A frame the controller sends on its own while a test command waits, then the command's
    // own reply lost: its time-out still releases the test.
    QFETCH(QByteArray, unrelated);
    WindowFixture f;
    f.connect();
    TFmMain &w = *f.w;
    w.Tmr_MRun->setEnabled(true);
    // The release depends on this box: with alarms not ignored, an expired time-out leaves the
    // test waiting.
    QVERIFY(w.CBox_Ignore->isChecked());
    w.Cb_TmrOut->setCurrentIndex(0); // 15 s
    w.Bt_SelfStr1Click(w.Bt_SelfStr1);
    f.advance(1000);
    QCOMPARE(w._Comm_QWait, 1);
    QCOMPARE(f.port->writes.size(), 1);
    f.advance(2000);
    f.receive(unrelated);
    f.advance(500);
    QVERIFY(w.Tmr_Over->Enabled());
    QCOMPARE(w._Comm_QWait, 1);
    // The command went out at 1 s with a time-out of 15 s, so it expires at 16 s. 1000 + 2000 +
    // 500 ms have passed, and the remaining 12500 ms end exactly there. Had the frame stopped the
    // time-out, the test would still be waiting.
    f.advance(15000 - 2500); // its expiry, and the tick of the same moment advances the test
    QCOMPARE(w.Panel(2), QStringLiteral(" 통신 타임 아웃"));
    // Checked as "not 1" instead of 2, because the test's own tick falls on the same moment and
    // may already have taken the completion further.
    QVERIFY(w._Comm_QWait != 1);
    QCOMPARE(f.port->writes.size(), 1);
    f.advance(1000);
    QCOMPARE(f.port->writes.size(), 2);
}

void TestPump::testStartedOverARunningTimeOutGetsAFreshOne() {
    // Stop leaves the last command's time-out running; the next test's first command must get
    // a whole time-out of its own, not the rest of that one.
    WindowFixture f;
    f.connect();
    TFmMain &w = *f.w;
    w.Tmr_MRun->setEnabled(true);
    w.Cb_TmrOut->setCurrentIndex(0); // 15 s
    w.Bt_SelfStr1Click(w.Bt_SelfStr1);
    f.advance(1000); // origin 1 goes out, armed until 16 s
    w.Bt_SelfStopClick(w.Bt_SelfStop);
    // Brings the time to 13 s, where the time-out armed at 1 s still has 3 s left. The second
    // start therefore happens with the timer running, which is the case wanted here.
    f.advance(12000);
    QVERIFY(w.Tmr_Over->Enabled());
    w.Bt_SelfStr1Click(w.Bt_SelfStr1);
    f.advance(1000); // its first command at 14 s
    QCOMPARE(f.port->writes.size(), 2);
    QCOMPARE(w._Comm_QWait, 1);
    // Reaches 19 s, beyond the old expiry at 16 s. The second command went out at 14 s and must
    // wait until 29 s, which the later step of 10 s reaches.
    f.advance(5000); // past the first command's expiry
    QCOMPARE(w._Comm_QWait, 1);
    QVERIFY(w.Panel(2) != QStringLiteral(" 통신 타임 아웃"));
    f.advance(10000); // 15 s after its own write
    QCOMPARE(w.Panel(2), QStringLiteral(" 통신 타임 아웃"));
    QVERIFY(w._Comm_QWait != 1);
}

void TestPump::searchKeepsItsAnswerFromTheNextCommand() {
    // The search's answer is cleared where the search keeps the port: a command sent right after
    // waits for its own reply.
    WindowFixture f;
    TFmMain &w = *f.w;
    w.Tmr_MRun->setEnabled(true);
    // The answer arrives from inside the write, before the search has begun to wait for it. Only
    // "$CE" is answered, so the version request sent later stays without a reply.
    f.port->onWrite = [&f](const QString &, const QByteArray &b) {
        if (b == "$CE")
            f.receive("SCE");
    };
    w.AutoCommOpen();
    QVERIFY(f.port->Active());
    QVERIFY(!w._Comm_C_Flag);
    w.Bt_VerClick(w.Bt_Ver);
    // Gives the pump time to run. A port-search flag left raised would count as the reply to this
    // manual command, stopping the time-out and giving the controls back too early.
    f.advance(200);
    QVERIFY(w.Tmr_Over->Enabled());
    QVERIFY(!w.Bt_Ver->isEnabled());
}

void TestPump::timeOutFromBeforeASearchDoesNotActDuringIt() {
    WindowFixture f({QStringLiteral("COM1"), QStringLiteral("COM2")});
    TFmMain &w = *f.w;
    w.Tmr_MRun->setEnabled(true);
    f.connect();
    f.port->failWrites = true;
    w.Bt_VerClick(w.Bt_Ver); // write fails, its time-out runs on
    QVERIFY(w.Tmr_Over->Enabled());
    QCOMPARE(w.Tmr_Over->Tag, TFmMain::kTagManual);
    f.port->failWrites = false;
    f.port->vanish();
    int buttonsBackDuringSearch = 0;
    // Samples the version button at each write of the search. An expiry with the manual tag
    // enables the controls, so a count above 0 means the old time-out acted while the search was
    // under way.
    f.port->onWrite = [&](const QString &, const QByteArray &) {
        buttonsBackDuringSearch += w.Bt_Ver->isEnabled() ? 1 : 0;
    };
    f.advance(4990); // its expiry falls into the search's first short wait
    w.AutoCommOpen();
    QCOMPARE(buttonsBackDuringSearch, 0);
    QCOMPARE(w.Panel(2), QStringLiteral(" 통신 포트를 찾을 수 없습니다."));
}

void TestPump::portSearchReplyIsLeftToTheWaitingSearch() {
    WindowFixture f;
    TFmMain &w = *f.w;
    w.armReplyTimeout(TFmMain::kTagPortSearch, DEF_PortSearch_TmrOver);
    w._Comm_C_Flag = true;
    // While this is set the search reads the flag itself. If the pump cleared it first, the search
    // would miss its answer. The ring is still drained in the same pass, as the status line shows.
    w._PortSearch_Wait = true;
    _Msg_Post(journal::kStatusMessage, 0, QStringLiteral("search reply"));
    pump(f);
    QVERIFY(w._Comm_C_Flag);
    QVERIFY(w.Tmr_Over->Enabled());
    QCOMPARE(f.statusLines(), QStringList({"search reply"}));

    // Once the search stops waiting, the pump takes the flag as a reply again.
    w._PortSearch_Wait = false;
    pump(f);
    QVERIFY(!w._Comm_C_Flag);
    QVERIFY(!w.Tmr_Over->Enabled());
}

QTEST_MAIN(TestPump)
#include "tst_pump.moc"
