// The run as one state: moves, facts and judged rows that only grow; each test with the end the
// window told, its planned and elapsed time; the one test clock, less its pauses; the judged
// rows refreshed when a move or the criteria come; and the run as a value that later moves do
// not change.
#include "run/runstate.h"
#include "rundata/alarmline.h"

#include <QTest>

using run::RunState;

class TestRunState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachTestKeepsTheEndItWasTold_data();
    void eachTestKeepsTheEndItWasTold();
    void variantChangesAndFirmwareAreKept();
    void activeTimeLeavesOutThePauses();
    void eachTestKeepsItsPlanAndItsTime();
    void judgedRowsFollowTheMovesAndTheCriteria();
    void aNamedRowIsNotYetRunWhileATestRunsAndMissingOnceItEnded();
    void aRowShortOfItsMovesMinFailsOnlyOnceTheTestEnded_data();
    void aRowShortOfItsMovesMinFailsOnlyOnceTheTestEnded();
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

TestStart started(RunSnapshot::Test test) {
    TestStart s;
    s.test = test;
    s.port = QStringLiteral("COM3");
    s.variant = QStringLiteral("한손형");
    s.label = QStringLiteral("Self 테스트 동작 중...");
    return s;
}

TestStop stopped(TestEnd cause, qint32 code = 0) {
    TestStop s;
    s.test = RunSnapshot::Test::Self;
    s.cause = cause;
    s.alarmCode = code;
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

void TestRunState::eachTestKeepsTheEndItWasTold_data() {
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("paused"); // the test waited for its port when it ended
    QTest::newRow("stop button") << int(TestEnd::Stopped) << 0 << false;
    QTest::newRow("alarm 14") << int(TestEnd::Alarm) << 14 << false;
    QTest::newRow("port lost") << int(TestEnd::PortLost) << 0 << false;
    QTest::newRow("stop button while paused for the port") << int(TestEnd::Stopped) << 0 << true;
    QTest::newRow("program closing while paused for the port") << int(TestEnd::Closed) << 0 << true;
    QTest::newRow("planned time") << int(TestEnd::Duration) << 0 << false;
}

void TestRunState::eachTestKeepsTheEndItWasTold() {
    QFETCH(int, end);
    QFETCH(int, code);
    QFETCH(bool, paused);
    RunState state(kStart);
    state.startTest(started(RunSnapshot::Test::Self), kStart + 1000, 1000);
    QCOMPARE(state.facts().tests.size(), std::size_t(1));
    QVERIFY(!state.testEnded());
    if (paused)
        state.pauseTest(30000);
    const qint64 endAt = kStart + 60000;
    QVERIFY(state.endTest(stopped(TestEnd(end), code), endAt, 60000));
    QVERIFY(state.testEnded());
    const run::TestRun &t = state.facts().tests.front();
    QCOMPARE(int(t.end), end);
    QCOMPARE(t.alarmCode, code);
    QCOMPARE(t.startMs, kStart + 1000);
    QCOMPARE(t.endMs, endAt);
    QCOMPARE(t.elapsedS, paused ? qint64(29) : qint64(59));
    QCOMPARE(t.label, QStringLiteral("Self 테스트 동작 중..."));
    // Once ended, a second end tells nothing new.
    QVERIFY(!state.endTest(stopped(TestEnd::Stopped), endAt + 1000, 61000));
    QCOMPARE(int(state.facts().tests.front().end), end);
    QCOMPARE(state.facts().tests.size(), std::size_t(1));
}

void TestRunState::variantChangesAndFirmwareAreKept() {
    RunState state(kStart);
    QVERIFY(state.noteVariant(QStringLiteral("한손형"), kStart));
    QVERIFY(state.noteFirmware(QStringLiteral("SP 1.2"), QString()));
    // A read that left a box empty keeps the version read before.
    QVERIFY(state.noteFirmware(QString(), QStringLiteral("BP 3.0")));
    QVERIFY(state.noteVariant(QStringLiteral("양손형"), kStart + 5000));
    QCOMPARE(state.facts().spVersion, QStringLiteral("SP 1.2"));
    QCOMPARE(state.facts().bpVersion, QStringLiteral("BP 3.0"));
    QCOMPARE(state.facts().variant, QStringLiteral("양손형"));
    QCOMPARE(state.facts().variantChanges.size(), std::size_t(1));
    QCOMPARE(state.facts().variantChanges[0].from, QStringLiteral("한손형"));
    QCOMPARE(state.facts().variantChanges[0].atMs, kStart + 5000);
    QVERIFY(!state.noteVariant(QStringLiteral("양손형"), kStart + 6000));
    QVERIFY(!state.noteFirmware(QStringLiteral("SP 1.2"), QStringLiteral("BP 3.0")));
}

void TestRunState::activeTimeLeavesOutThePauses() {
    RunState state(kStart);
    QCOMPARE(state.testElapsedMs(0), qint64(-1));
    QCOMPARE(state.testActiveMs(0), qint64(-1));
    state.startTest(started(RunSnapshot::Test::Repeat), kStart, 10000);
    state.pauseTest(40000);                             // paused after 30 s
    QCOMPARE(state.testActiveMs(45000), qint64(30000)); // held while paused
    state.pauseTest(42000);                             // a second pause changes nothing
    QCOMPARE(state.testActiveMs(45000), qint64(30000));
    state.resumeTest(50000); // back after 10 s away
    QCOMPARE(state.testElapsedMs(70000), qint64(60000));
    QCOMPARE(state.testActiveMs(70000), qint64(50000));
    state.resumeTest(75000); // nothing to resume
    QCOMPARE(state.testActiveMs(75000), qint64(55000));
    // Another test starts its own count; the one before ends as stopped.
    state.startTest(started(RunSnapshot::Test::Self), kStart, 80000);
    QCOMPARE(int(state.facts().tests.front().end), int(TestEnd::Stopped));
    QCOMPARE(state.testActiveMs(81000), qint64(1000));
}

void TestRunState::eachTestKeepsItsPlanAndItsTime() {
    RunState state(kStart);
    state.startTest(started(RunSnapshot::Test::Self), kStart, 0);
    state.planTest(3600);
    state.pauseTest(1000'000);
    state.resumeTest(1060'000);
    // While it runs the facts at a moment give its time up to then, less the pause.
    QCOMPARE(state.factsAt(1500'000).elapsedS, qint64(1440));
    QCOMPARE(state.factsAt(1500'000).tests.back().elapsedS, qint64(1440));
    state.endTest(stopped(TestEnd::Duration), kStart + 3660'000, 3660'000);
    state.startTest(started(RunSnapshot::Test::Repeat), kStart + 4000'000, 4000'000);
    state.endTest(stopped(TestEnd::Stopped), kStart + 4030'000, 4030'000);
    const run::RunFacts f = state.factsAt(5000'000);
    QCOMPARE(f.tests.size(), std::size_t(2));
    QCOMPARE(f.tests[0].plannedS, std::optional<qint64>(3600));
    QCOMPARE(f.tests[0].elapsedS, qint64(3600));
    QCOMPARE(f.tests[1].plannedS, std::optional<qint64>());
    QCOMPARE(f.tests[1].elapsedS, qint64(30));
    // The run's own figures are the last test's.
    QCOMPARE(f.plannedS, std::optional<qint64>());
    QCOMPARE(f.elapsedS, qint64(30));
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

void TestRunState::aNamedRowIsNotYetRunWhileATestRunsAndMissingOnceItEnded() {
    RunState state(kStart);
    state.setCriteria(criteria(R"({"default": {"timeouts_max": 0}, "moves": {"모션 3-2 L": {}}})"));
    // Before the first test, and while it runs, the row may still come.
    QCOMPARE(state.judged().notYetRun, QStringList{QStringLiteral("모션 3-2 L")});
    state.startTest(started(RunSnapshot::Test::Repeat), kStart, 0);
    state.addMove(origin(MoveRecord::Outcome::Done, 1.0, 1));
    QCOMPARE(int(state.judged().verdict), int(run::Verdict::None));
    QCOMPARE(state.judged().notYetRun, QStringList{QStringLiteral("모션 3-2 L")});
    QVERIFY(state.judged().missing.isEmpty());
    QCOMPARE(state.copy(QString(), kStart, 1000).judged.notYetRun, QStringList{QStringLiteral("모션 3-2 L")});
    // Ended without it: missing, and the run fails.
    state.endTest(stopped(TestEnd::Stopped), kStart + 2000, 2000);
    QCOMPARE(int(state.judged().verdict), int(run::Verdict::Fail));
    QCOMPARE(state.judged().missing, QStringList{QStringLiteral("모션 3-2 L")});
    QVERIFY(state.judged().notYetRun.isEmpty());
    // The next test may run it again; a row that ran and failed fails the run at once.
    state.startTest(started(RunSnapshot::Test::Repeat), kStart + 3000, 3000);
    QCOMPARE(int(state.judged().verdict), int(run::Verdict::None));
    state.addMove(origin(MoveRecord::Outcome::Timeout, 0, 4));
    QCOMPARE(int(state.judged().verdict), int(run::Verdict::Fail));
    QCOMPARE(state.judged().failing(), QStringList{QStringLiteral("1원점")});
}

void TestRunState::aRowShortOfItsMovesMinFailsOnlyOnceTheTestEnded_data() {
    QTest::addColumn<QByteArray>("criteria");
    QTest::addColumn<int>("timeouts"); // after two completed moves of 1 s
    QTest::addColumn<int>("running");  // the verdict while the test runs
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<int>("ended");
    const int none = int(run::Verdict::None), pass = int(run::Verdict::Pass), fail = int(run::Verdict::Fail);
    QTest::newRow("short of moves_min: no verdict yet, fails once ended")
        << QByteArray(R"({"default": {"moves_min": 3}})") << 0 << none
        << QStringList{"최소 횟수 미달 (현재 2회, 기준 3회)"} << fail;
    QTest::newRow("as many as moves_min: passes throughout")
        << QByteArray(R"({"default": {"moves_min": 2}})") << 0 << pass << QStringList() << pass;
    QTest::newRow("short of moves_min, a time-out over its limit: fails at once")
        << QByteArray(R"({"default": {"moves_min": 3, "timeouts_max": 0}})") << 1 << fail
        << QStringList{"타임아웃 1회, 기준 0회 (1회 초과)", "최소 횟수 미달 (현재 2회, 기준 3회)"} << fail;
    QTest::newRow("short of moves_min, a broken median: fails at once")
        << QByteArray(R"({"default": {"moves_min": 3, "median_max_s": 0.5}})") << 0 << fail
        << QStringList{"중앙값 1.000초, 기준 0.5초 (0.500초 초과)", "최소 횟수 미달 (현재 2회, 기준 3회)"}
        << fail;
}

void TestRunState::aRowShortOfItsMovesMinFailsOnlyOnceTheTestEnded() {
    QFETCH(QByteArray, criteria);
    QFETCH(int, timeouts);
    QFETCH(int, running);
    QFETCH(QStringList, reasons);
    QFETCH(int, ended);
    RunState state(kStart);
    state.setCriteria(::criteria(criteria));
    state.startTest(started(RunSnapshot::Test::Repeat), kStart, 0);
    state.addMove(origin(MoveRecord::Outcome::Done, 1.0, 1));
    state.addMove(origin(MoveRecord::Outcome::Done, 1.0, 2));
    for (int i = 0; i < timeouts; ++i)
        state.addMove(origin(MoveRecord::Outcome::Timeout, 0, 3 + i));
    QCOMPARE(int(state.judged().verdict), running);
    QCOMPARE(state.judged().rows.front().judgement.reasonTexts(), reasons);
    // The rows judged while the test ran are judged again once it ended, with no move since.
    state.endTest(stopped(TestEnd::Stopped), kStart + 9000, 9000);
    QCOMPARE(int(state.judged().verdict), ended);
}

void TestRunState::copyIsAValueThatLaterMovesLeaveAlone() {
    RunState state(kStart);
    state.addMove(origin(MoveRecord::Outcome::Done, 1.0, 1));
    state.noteAlarm(7, QStringLiteral("SP State: 알람"), rundata::alarmLine(7), kStart);
    const run::RunCopy copy = state.copy(QStringLiteral("M261216_070907.TXT"), kStart + 3000, 3000);
    state.addMove(origin(MoveRecord::Outcome::Done, 2.0, 4));
    state.noteAlarm(7, QStringLiteral("SP State: 알람"), rundata::alarmLine(7), kStart);
    QCOMPARE(copy.table->moves(), quint64(1));
    QCOMPARE(copy.judged.rows[0].count, quint64(1));
    QCOMPARE(copy.facts.alarms.at(7), quint64(1));
    QCOMPARE(copy.facts.log, QStringLiteral("M261216_070907.TXT"));
    QCOMPARE(copy.facts.startedMs, kStart);
    QCOMPARE(copy.facts.endedMs, kStart + 3000);
    QCOMPARE(state.moves(), quint64(2));
    // A copy made with no move since shares the moves of the last one.
    const run::RunCopy again = state.copy(QString(), kStart + 6000, 6000);
    const run::RunCopy same = state.copy(QString(), kStart + 7000, 7000);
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
    run.noteAlarm(55, QString(), rundata::alarmLine(55), kStart + 13'000);
    QCOMPARE(run.liveness().lastAlarmMs, kStart + 13'000);
    QCOMPARE(run.liveness().lastAlarmCode, 55);
    // A reply stamped earlier than one already taken does not move the time back.
    run.noteReply(kStart + 5'000);
    QCOMPARE(run.liveness().lastReplyMs, kStart + 11'250);
}

QTEST_APPLESS_MAIN(TestRunState)
#include "tst_runstate.moc"
