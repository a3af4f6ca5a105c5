// The window's two signals for what is built on top of it: every move's record once its outcome
// is known (done, timed out, ended by an alarm, not sent, aborted; by hand, self test or repeat
// test), and every journal line with the list it went to.
#include "link/protocol.h"
#include "support/bytes.h"
#include "support/windowfixture.h"

#include <QSignalSpy>
#include <QTest>

// Drives the window through its own button handlers on a fake port and a virtual clock, then
// checks what it signals. The table test starts a move, lets one thing happen while it is pending,
// runs the clock to a fixed point after the start and reads the single record the spy caught. The
// journal test listens to the other signal through an alarm and a late completion, and compares
// the order of the lines across both lists. Connecting the port, enabling the pump and attaching
// the listener all come before the first click, so nothing signalled by a move is missed.
class TestMoveRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with the test of the same name by the _data suffix and runs it first, so
    // the two have to be renamed together.
    void eachMoveEndsInOneRecord_data();
    void eachMoveEndsInOneRecord();
    void journalLinesAreSignalledAfterTheirLogWrite();
};

namespace {

using Outcome = MoveRecord::Outcome;
using Source = MoveRecord::Source;
using rundata::MoveKind;

// The 7s are raw byte values, not the character '7', while R and 0 are characters. The same five
// values are expected in the record's boxes for this move.
const QByteArray kOrigin2Reply = bytes({'S', 7, 7, 7, 'R', '0', 'E'});
const QByteArray kOrigin1Reply = QByteArrayLiteral("SIE");
// The raw byte 25 is the alarm code expected in the record of the rows that end by an alarm.
const QByteArray kAlarmState = bytes({'S', 'L', 'O', 25, 'L', 'E'});
// "Overload released": a reply that ends a manual command's wait without being its completion.
const QByteArray kUnrelatedReply = QByteArrayLiteral("SFE");

enum class Start { Org1Button, Org2Button, SelfTest, RepeatTest, SelfTestAfterUnpluggedRepeatTest };
// What happens between the start and the final wait. WriteFails has to act before the start, so it
// is applied through failWrites there and, like Silence, does nothing in the second switch.
enum class Then {
    Reply,
    Alarm,
    AlarmThenReply,
    Silence,
    WriteFails,
    WindowCloses,
    UnrelatedReplyThenReply,
    UnrelatedReplyThenNextMove,
    UnrelatedReplyThenPortLost,
    ReplyThenPortLost
};

} // namespace

// The enums travel as int columns and are cast back in the test. Travel is 1.25 in the rows that
// end as Done, because their completion arrives 1250 ms after the start, at once or as 500 + 750
// ms; the other outcomes expect 0.0. The alarm code is 25 in the alarm rows and 0 elsewhere.
void TestMoveRecord::eachMoveEndsInOneRecord_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("then");
    QTest::addColumn<bool>("ignore");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("travel");
    QTest::addColumn<int>("alarm");

    QTest::newRow("manual origin 2 answered in 1.25 s is done")
        << int(Start::Org2Button) << int(Then::Reply) << false << int(MoveKind::Origin2)
        << int(Source::Manual) << int(Outcome::Done) << "모션(7, 7, 7, 0)" << 1.25 << 0;
    QTest::newRow("manual origin 1 answered is done")
        << int(Start::Org1Button) << int(Then::Reply) << false << int(MoveKind::Origin1)
        << int(Source::Manual) << int(Outcome::Done) << "1원점" << 1.25 << 0;
    QTest::newRow("manual move without an answer times out")
        << int(Start::Org2Button) << int(Then::Silence) << false << int(MoveKind::Origin2)
        << int(Source::Manual) << int(Outcome::Timeout) << "모션(7, 7, 7, 0)" << 0.0 << 0;
    QTest::newRow("manual move answered by an alarm state ends by the alarm")
        << int(Start::Org2Button) << int(Then::Alarm) << false << int(MoveKind::Origin2)
        << int(Source::Manual) << int(Outcome::Alarm) << "모션(7, 7, 7, 0)" << 0.0 << 25;
    // The alarm state ended the wait and gave the controls back; the late completion changes
    // nothing.
    QTest::newRow("manual move answered only after an alarm ended its wait ends by the alarm")
        << int(Start::Org2Button) << int(Then::AlarmThenReply) << false << int(MoveKind::Origin2)
        << int(Source::Manual) << int(Outcome::Alarm) << "모션(7, 7, 7, 0)" << 0.0 << 25;
    QTest::newRow("failed write is not sent")
        << int(Start::Org2Button) << int(Then::WriteFails) << false << int(MoveKind::Origin2)
        << int(Source::Manual) << int(Outcome::NotSent) << "모션(7, 7, 7, 0)" << 0.0 << 0;
    QTest::newRow("self test origin 1 with an ignored alarm ends by the alarm")
        << int(Start::SelfTest) << int(Then::Alarm) << true << int(MoveKind::Origin1) << int(Source::Self)
        << int(Outcome::Alarm) << "1원점" << 0.0 << 25;
    // Differs from the row above only in the ignore box: whether or not the alarm may stop the
    // test, the move's record is the same.
    QTest::newRow("self test stopped by an alarm ends its move by the alarm")
        << int(Start::SelfTest) << int(Then::Alarm) << false << int(MoveKind::Origin1) << int(Source::Self)
        << int(Outcome::Alarm) << "1원점" << 0.0 << 25;
    QTest::newRow("repeat test origin 2 answered is done")
        << int(Start::RepeatTest) << int(Then::Reply) << false << int(MoveKind::Origin2)
        << int(Source::Repeat) << int(Outcome::Done) << "모션(7, 7, 7, 0)" << 1.25 << 0;
    QTest::newRow("repeat test move without an answer times out")
        << int(Start::RepeatTest) << int(Then::Silence) << false << int(MoveKind::Origin2)
        << int(Source::Repeat) << int(Outcome::Timeout) << "모션(7, 7, 7, 0)" << 0.0 << 0;
    // The repeat test's step stays set when a lost port ends it; the next test is still its own.
    QTest::newRow("self test move after a repeat test that a lost port ended is the self test's")
        << int(Start::SelfTestAfterUnpluggedRepeatTest) << int(Then::Reply) << false << int(MoveKind::Origin1)
        << int(Source::Self) << int(Outcome::Done) << "1원점" << 1.25 << 0;
    QTest::newRow("manual move still waiting when the window closes is aborted")
        << int(Start::Org2Button) << int(Then::WindowCloses) << false << int(MoveKind::Origin2)
        << int(Source::Manual) << int(Outcome::Aborted) << "모션(7, 7, 7, 0)" << 0.0 << 0;
    QTest::newRow("self test move still waiting when the window closes is aborted")
        << int(Start::SelfTest) << int(Then::WindowCloses) << false << int(MoveKind::Origin1)
        << int(Source::Self) << int(Outcome::Aborted) << "1원점" << 0.0 << 0;
    QTest::newRow("manual move whose wait another reply ended is done when its completion follows")
        << int(Start::Org2Button) << int(Then::UnrelatedReplyThenReply) << false << int(MoveKind::Origin2)
        << int(Source::Manual) << int(Outcome::Done) << "모션(7, 7, 7, 0)" << 1.25 << 0;
    // The next move is started 1000 ms after the first and gets no answer. The test ends at 15100
    // ms, when that second move has waited 14100 ms, still under its 15 s time-out, so the one
    // record seen is the first move's.
    QTest::newRow("manual move whose wait another reply ended is aborted, not timed out, by the next move")
        << int(Start::Org2Button) << int(Then::UnrelatedReplyThenNextMove) << false << int(MoveKind::Origin2)
        << int(Source::Manual) << int(Outcome::Aborted) << "모션(7, 7, 7, 0)" << 0.0 << 0;
    // Through a closed port nothing can end a wait; what was received before the loss still does.
    QTest::newRow("manual move whose wait another reply ended is aborted when the port is lost")
        << int(Start::Org2Button) << int(Then::UnrelatedReplyThenPortLost) << false << int(MoveKind::Origin2)
        << int(Source::Manual) << int(Outcome::Aborted) << "모션(7, 7, 7, 0)" << 0.0 << 0;
    QTest::newRow("self test move completed just before the port is lost is done")
        << int(Start::SelfTest) << int(Then::ReplyThenPortLost) << false << int(MoveKind::Origin1)
        << int(Source::Self) << int(Outcome::Done) << "1원점" << 1.25 << 0;
}

void TestMoveRecord::eachMoveEndsInOneRecord() {
    QFETCH(int, start);
    QFETCH(int, then);
    QFETCH(bool, ignore);
    QFETCH(int, kind);
    QFETCH(int, source);
    QFETCH(int, outcome);
    QFETCH(QString, name);
    QFETCH(double, travel);
    QFETCH(int, alarm);

    WindowFixture f;
    f.connect();
    f.w->CBox_Ignore->setChecked(ignore);
    f.w->Cb_TmrOut->setCurrentIndex(0); // 15 s
    f.w->Tmr_MRun->setEnabled(true);
    // The spy is attached before the start because a move can end at once, as one whose write
    // fails may, and its record would otherwise be lost.
    QSignalSpy spy(f.w.get(), &TFmMain::moveFinished);
    // Set after connecting and before the click, so that it is the move's own write that fails.
    f.port->failWrites = then == int(Then::WriteFails);

    switch (Start(start)) {
    case Start::Org1Button:
        f.w->Bt_Org1Click(f.w->Bt_Org1);
        break;
    case Start::Org2Button:
        f.w->Bt_Org1Click(f.w->Bt_Org2);
        break;
    case Start::SelfTest:
        f.w->Bt_SelfStr1Click(f.w->Bt_SelfStr1);
        f.advance(1000); // the first command, origin 1, goes out on the first tick
        break;
    case Start::RepeatTest:
        f.w->Bt_OLoopClick(f.w->Bt_OLoop);
        f.advance(1000); // origin 2 first
        break;
    // The repeat test gets its origin 2 answered and 200 ms for the pump to take that up before
    // the port goes. Its records are then cleared, so the count of one below covers the self
    // test's move alone.
    case Start::SelfTestAfterUnpluggedRepeatTest:
        f.w->Bt_OLoopClick(f.w->Bt_OLoop);
        f.advance(1000);
        f.receive(kOrigin2Reply);
        f.advance(200);
        f.port->vanish(); // the port closes and the repeat test ends
        QVERIFY(!f.w->Tmr_Loop->Enabled());
        f.connect();
        spy.clear();
        f.w->Bt_SelfStr1Click(f.w->Bt_SelfStr1);
        f.advance(1000);
        break;
    }
    // The moment the move was sent: the click for a manual move, the end of the 1000 ms advance
    // for a test. The final advance is measured from here; after a reply at 1250 ms it is 15100 -
    // 1250 = 13850 ms, so the rows stop at the same distance from their start.
    const qint64 armed = f.clock->nowMs();
    const QByteArray reply = kind == int(MoveKind::Origin1) ? kOrigin1Reply : kOrigin2Reply;
    switch (Then(then)) {
    case Then::Reply:
        f.advance(1250);
        f.receive(reply);
        break;
    case Then::Alarm:
        f.advance(500);
        f.receive(kAlarmState);
        break;
    // The completion at 1250 ms must neither add a second record nor turn the first into Done with
    // a travel time.
    case Then::AlarmThenReply:
        f.advance(500);
        f.receive(kAlarmState);
        f.advance(750);
        f.receive(reply);
        break;
    case Then::WindowCloses:
        f.advance(500);
        f.w->close();
        break;
    case Then::UnrelatedReplyThenReply:
        f.advance(500);
        f.receive(kUnrelatedReply);
        f.advance(750);
        f.receive(reply);
        break;
    case Then::UnrelatedReplyThenNextMove:
        f.advance(500);
        f.receive(kUnrelatedReply);
        f.advance(500);
        QVERIFY(f.w->Bt_Org2->isEnabled()); // the wait is over
        f.w->Bt_Org1Click(f.w->Bt_Org2);
        break;
    case Then::UnrelatedReplyThenPortLost:
        f.advance(500);
        f.receive(kUnrelatedReply);
        f.advance(500);
        f.port->vanish();
        break;
    case Then::ReplyThenPortLost:
        f.advance(1250);
        f.receive(reply);
        f.port->vanish(); // before the pump's next pass
        break;
    case Then::Silence:
    case Then::WriteFails:
        break;
    }
    // Long enough for the pump and for a 15 s time-out, short of a test's next command.
    f.advance(15100 - (f.clock->nowMs() - armed));

    QCOMPARE(spy.size(), 1);
    const MoveRecord r = spy.at(0).at(0).value<MoveRecord>();
    QCOMPARE(int(r.kind), kind);
    QCOMPARE(int(r.source), source);
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(r.name, name);
    QCOMPARE(r.travelSeconds, travel);
    QCOMPARE(r.alarmCode, alarm);
    const QStringList boxes{r.boxes[0], r.boxes[1], r.boxes[2], r.boxes[3], r.boxes[4]};
    // The origin 1 reply carries no values and some rows get no reply at all, so the boxes have to
    // describe the command and not the answer.
    QCOMPARE(boxes, kind == int(MoveKind::Origin1) ? QStringList({"1", "1", "7", "R", "0"})
                                                   : QStringList({"7", "7", "7", "R", "0"}));
    // Checked for the row whose write failed too, so a record has a time stamp even when nothing
    // was sent.
    QVERIFY(r.writtenMs > 0);
    // The record carries the time of the start, not of its end: a move answered 1250 ms later
    // still reports the armed time.
    QCOMPARE(r.sinceStartSeconds, double(armed) / 1000.0);
}

// The alarm arrives while the move is pending and the completion after it, so that lines for both
// lists are produced in turn.
void TestMoveRecord::journalLinesAreSignalledAfterTheirLogWrite() {
    WindowFixture f;
    f.connect();
    f.w->Tmr_MRun->setEnabled(true);
    QList<QPair<int, QString>> seen;
    // A QVERIFY that fails here returns from the lambda only, so the line is then missing from
    // seen as well and the final comparison fails too.
    QObject::connect(f.w.get(), &TFmMain::journalLine, f.w.get(), [&](int list, const QString &line) {
        // The line is in the log file by the time it is announced.
        QVERIFY(f.logLines().contains(line));
        seen.append({list, line});
    });
    f.w->Bt_Org1Click(f.w->Bt_Org2);
    f.advance(500);
    f.receive(kAlarmState);
    f.advance(500);
    f.receive(kOrigin2Reply);
    f.advance(200);

    QList<QPair<int, QString>> expected;
    const QStringList time = f.timeLines();
    const QStringList status = f.statusLines();
    QCOMPARE(time.size(), 2);
    QCOMPARE(status.size(), 2); // the state line and its alarm line
    // Each log keeps the order within its own list only. The expected sequence interleaves them:
    // one line in list 1, the two alarm lines in list 0, then the second line in list 1.
    expected << qMakePair(1, time[0]) << qMakePair(0, status[0]) << qMakePair(0, status[1])
             << qMakePair(1, time[1]);
    QCOMPARE(seen, expected);
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in this .cpp;
// without it the meta-object code is not linked in.
QTEST_MAIN(TestMoveRecord)
#include "tst_moverecord.moc"
