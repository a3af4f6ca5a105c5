// The run as one state: moves, facts and judged rows that only grow; how each test ended, taken
// from the window's snapshots; a test's time less its pauses; the judged rows refreshed when a
// move or the criteria come; and the run as a value that later moves do not change.
#include "run/runstate.h"
#include "rundata/alarmline.h"

#include <QTest>

using run::RunState;

class TestRunState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void testEndsAreTakenFromTheSnapshots_data();
    void testEndsAreTakenFromTheSnapshots();
    void variantChangesAndFirmwareAreKept();
    void activeTimeLeavesOutThePauses();
    void judgedRowsFollowTheMovesAndTheCriteria();
    void copyIsAValueThatLaterMovesLeaveAlone();
    void livenessFollowsRepliesAndCompletedMovesOnly();
};

namespace {
constexpr qint64 kStart = 1'800'000'000'000;

MoveRecord origin(MoveRecord::Outcome outcome, double travel, double at) {
    MoveRecord r;
    r.kind = rundata::MoveKind::Origin1;
    r.name = QStringLiteral("1원점");
    r.outcome = outcome;
    r.travelSeconds = travel;
    r.sinceStartSeconds = at;
    r.writtenMs = kStart + qint64(at * 1000);
    return r;
}

RunSnapshot running(RunSnapshot::Test test, bool connected = true) {
    RunSnapshot s;
    s.connected = connected;
    s.port = QStringLiteral("COM3");
    s.variant = QStringLiteral("한손형");
    s.test = test;
    s.phase = QStringLiteral("Self 테스트 동작 중...");
    return s;
}

run::Criteria criteria(const QByteArray &json) {
    run::Criteria c;
    QString error;
    if (!run::parseCriteria(json, &c, &error))
        qFatal("%s", qPrintable(error));
    return c;
}
} // namespace

void TestRunState::testEndsAreTakenFromTheSnapshots_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("paused"); // the test waited for its port when it ended
    QTest::addColumn<bool>("closing");
    QTest::addColumn<bool>("stillShown");      // the last snapshot still shows the test (timers left on)
    QTest::addColumn<qint64>("alarmBeforeMs"); // an alarm line this long before the end; -1 none
    QTest::addColumn<bool>("ignoreAlarm");
    QTest::addColumn<int>("end");
    QTest::newRow("stop button") << true << false << false << false << qint64(-1) << false
                                 << int(run::TestEnd::Stopped);
    QTest::newRow("alarm just before")
        << true << false << false << false << qint64(1500) << false << int(run::TestEnd::Alarm);
    QTest::newRow("alarm long before")
        << true << false << false << false << qint64(5000) << false << int(run::TestEnd::Stopped);
    QTest::newRow("alarm ignored") << true << false << false << false << qint64(500) << true
                                   << int(run::TestEnd::Stopped);
    QTest::newRow("port lost") << false << false << false << false << qint64(500) << false
                               << int(run::TestEnd::PortLost);
    QTest::newRow("stop button while paused for the port")
        << false << true << false << false << qint64(-1) << false << int(run::TestEnd::Stopped);
    QTest::newRow("program closing") << false << false << true << false << qint64(500) << false
                                     << int(run::TestEnd::Closed);
    QTest::newRow("program closing with the test's timers still on")
        << false << false << true << true << qint64(-1) << false << int(run::TestEnd::Closed);
    QTest::newRow("program closing while paused for the port")
        << false << true << true << true << qint64(-1) << false << int(run::TestEnd::Closed);
}

void TestRunState::testEndsAreTakenFromTheSnapshots() {
    QFETCH(bool, connected);
    QFETCH(bool, paused);
    QFETCH(bool, closing);
    QFETCH(bool, stillShown);
    QFETCH(qint64, alarmBeforeMs);
    QFETCH(bool, ignoreAlarm);
    QFETCH(int, end);
    RunState state(kStart);
    RunSnapshot s = running(RunSnapshot::Test::Self);
    s.settings.ignoreAlarm = ignoreAlarm;
    QVERIFY(state.look(s, kStart + 1000, 1000, false).changed);
    QCOMPARE(state.facts().tests.size(), std::size_t(1));
    if (paused) {
        s.connected = false;
        s.paused = true;
        QVERIFY(!state.look(s, kStart + 30000, 30000, false).testEnded);
    }
    const qint64 endAt = kStart + 60000;
    if (alarmBeforeMs >= 0)
        QVERIFY(state.takeStatusLine(rundata::alarmLine(3), endAt - alarmBeforeMs));
    RunSnapshot last = stillShown ? s : running(RunSnapshot::Test::None, connected);
    last.connected = connected;
    const RunState::Look l = state.look(last, endAt, 60000, closing);
    QVERIFY(l.testEnded);
    const run::TestRun &t = state.facts().tests.front();
    QCOMPARE(int(t.end), end);
    QCOMPARE(t.startMs, kStart + 1000);
    QCOMPARE(t.endMs, endAt);
    QCOMPARE(t.label, QStringLiteral("Self 테스트 동작 중..."));
    // Once ended, the same snapshot tells nothing new.
    QVERIFY(!state.look(last, endAt + 1000, 61000, closing).testEnded);
    QCOMPARE(state.facts().tests.size(), std::size_t(1));
}

void TestRunState::variantChangesAndFirmwareAreKept() {
    RunState state(kStart);
    RunSnapshot s = running(RunSnapshot::Test::None);
    s.spVersion = QStringLiteral("SP 1.2");
    state.look(s, kStart, 0, false);
    // A snapshot that has not read the versions again keeps those read.
    s.spVersion.clear();
    s.variant = QStringLiteral("양손형");
    state.look(s, kStart + 5000, 5000, false);
    QCOMPARE(state.facts().spVersion, QStringLiteral("SP 1.2"));
    QCOMPARE(state.facts().variant, QStringLiteral("양손형"));
    QCOMPARE(state.facts().variantChanges.size(), std::size_t(1));
    QCOMPARE(state.facts().variantChanges[0].from, QStringLiteral("한손형"));
    QCOMPARE(state.facts().variantChanges[0].atMs, kStart + 5000);
    QVERIFY(!state.look(s, kStart + 6000, 6000, false).changed);
}

void TestRunState::activeTimeLeavesOutThePauses() {
    RunState state(kStart);
    QCOMPARE(state.testElapsedMs(0), qint64(-1));
    QCOMPARE(state.testActiveMs(0), qint64(-1));
    RunSnapshot s = running(RunSnapshot::Test::Repeat);
    state.look(s, kStart, 10000, false);
    s.paused = true;
    state.look(s, kStart, 40000, false); // paused after 30 s
    QCOMPARE(state.testActiveMs(45000), qint64(30000));
    s.paused = false;
    state.look(s, kStart, 50000, false); // back after 10 s away
    QCOMPARE(state.testElapsedMs(70000), qint64(60000));
    QCOMPARE(state.testActiveMs(70000), qint64(50000));
    // Another test starts its own count.
    state.look(running(RunSnapshot::Test::Self), kStart, 80000, false);
    QCOMPARE(state.testActiveMs(81000), qint64(1000));
}

void TestRunState::judgedRowsFollowTheMovesAndTheCriteria() {
    RunState state(kStart);
    QCOMPARE(int(state.judged().verdict), int(run::Verdict::None));
    state.addMove(origin(MoveRecord::Outcome::Done, 1.0, 1));
    state.setCriteria(criteria(R"({"default": {"timeouts_max": 0}})"));
    QCOMPARE(int(state.judged().verdict), int(run::Verdict::Pass));
    QCOMPARE(state.judged().rows.size(), std::size_t(1));
    // A move after the rows were judged is judged with them.
    state.addMove(origin(MoveRecord::Outcome::Timeout, 0, 2));
    QCOMPARE(int(state.judged().verdict), int(run::Verdict::Fail));
    QCOMPARE(state.judged().rows[0].count, quint64(2));
    QCOMPARE(state.judged().rows[0].timeouts, quint64(1));
    // New criteria judge every row again.
    state.setCriteria(criteria(R"({"default": {"timeouts_max": 1}})"));
    QCOMPARE(int(state.judged().verdict), int(run::Verdict::Pass));
    // The wall clock at the run's second 0, from the first move.
    QCOMPARE(state.originMs().value_or(0), double(kStart));
    const run::RowOutcomes o = run::outcomesOf(state.table().row(0));
    QCOMPARE(o.done, quint64(1));
    QCOMPARE(o.timeouts, quint64(1));
    QCOMPARE(o.aborted, quint64(0));
}

void TestRunState::copyIsAValueThatLaterMovesLeaveAlone() {
    RunState state(kStart);
    state.addMove(origin(MoveRecord::Outcome::Done, 1.0, 1));
    state.takeStatusLine(rundata::alarmLine(7), kStart + 2000);
    const run::RunCopy copy = state.copy(QStringLiteral("M261216_070907.TXT"), kStart + 3000);
    state.addMove(origin(MoveRecord::Outcome::Done, 2.0, 4));
    state.takeStatusLine(rundata::alarmLine(7), kStart + 5000);
    QCOMPARE(copy.table->moves(), quint64(1));
    QCOMPARE(copy.judged.rows[0].count, quint64(1));
    QCOMPARE(copy.facts.alarms.at(7), quint64(1));
    QCOMPARE(copy.facts.log, QStringLiteral("M261216_070907.TXT"));
    QCOMPARE(copy.facts.startedMs, kStart);
    QCOMPARE(copy.facts.endedMs, kStart + 3000);
    QCOMPARE(state.moves(), quint64(2));
    // A copy made with no move since shares the moves of the last one.
    const run::RunCopy again = state.copy(QString(), kStart + 6000);
    const run::RunCopy same = state.copy(QString(), kStart + 7000);
    QCOMPARE(again.table.get(), same.table.get());
    QCOMPARE(same.table->moves(), quint64(2));
}

void TestRunState::livenessFollowsRepliesAndCompletedMovesOnly() {
    run::RunState run(kStart);
    QCOMPARE(run.liveness().lastReplyMs, -1);
    QCOMPARE(run.liveness().lastDoneMs, -1);
    QCOMPARE(run.liveness().moveWaitingSinceMs, -1);
    // A move written at 10 s that completes after 1.25 s.
    run.noteMoveSent(kStart + 10'000);
    QCOMPARE(run.liveness().moveWaitingSinceMs, kStart + 10'000);
    run.noteReply(kStart + 11'250);
    run.addMove(origin(MoveRecord::Outcome::Done, 1.25, 10));
    QCOMPARE(run.liveness().lastDoneMs, kStart + 11'250);
    QCOMPARE(run.liveness().moveWaitingSinceMs, -1);
    // The next one times out: nothing completed, nothing answered, and nothing waits any more.
    run.noteMoveSent(kStart + 12'000);
    run.addMove(origin(MoveRecord::Outcome::Timeout, 0, 12));
    QCOMPARE(run.liveness().lastDoneMs, kStart + 11'250);
    QCOMPARE(run.liveness().lastReplyMs, kStart + 11'250);
    QCOMPARE(run.liveness().moveWaitingSinceMs, -1);
    // An alarm line: its time and code.
    QCOMPARE(run.liveness().lastAlarmMs, -1);
    run.takeStatusLine(rundata::alarmLine(55), kStart + 13'000);
    QCOMPARE(run.liveness().lastAlarmMs, kStart + 13'000);
    QCOMPARE(run.liveness().lastAlarmCode, 55);
    // A reply stamped earlier than one already taken does not move the time back.
    run.noteReply(kStart + 5'000);
    QCOMPARE(run.liveness().lastReplyMs, kStart + 11'250);
}

QTEST_APPLESS_MAIN(TestRunState)
#include "tst_runstate.moc"
