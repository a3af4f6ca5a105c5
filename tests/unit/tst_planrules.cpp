// The rules of a planned end: the choices and typed hours of "시험 시간", the command line's
// durations good and bad, the texts of the time left and of the end, the test's time less its
// pauses, the phase words, and the row whose criteria stop a test.
#include "plan/planrules.h"

#include <QTest>

// Pins down the rules of a planned end from two sides: text against seconds, and a table of moves
// against the decision to stop. The stop tests run the whole chain, criteria text through
// parseCriteria, a MoveTable filled move by move, then judgeTable, whose result firstFailingRow
// reads together with the same criteria. A slot with a _data twin runs once per row, and QFETCH
// finds a column by name, so name and type must agree in both. No state is shared: each stop test
// builds its own criteria and table.
class TestPlanRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choicesAndTypedHoursGiveSeconds_data();
    void choicesAndTypedHoursGiveSeconds();
    void durationsOfTheCommandLine_data();
    void durationsOfTheCommandLine();
    void textsOfTheTimeLeftAndOfTheEnd();
    void aRowStopsTheTestOnlyFailingWithEnoughMoves();
    void timeOutsAndAlarmsStopTheTestAsTheyCome_data();
    void timeOutsAndAlarmsStopTheTestAsTheyCome();
    void aRowShortOfItsMovesMinDoesNotStopTheTest_data();
    void aRowShortOfItsMovesMinDoesNotStopTheTest();
};

void TestPlanRules::choicesAndTypedHoursGiveSeconds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds"); // -1: refused
    // Zero and a refusal are different answers: this text and the empty one are accepted and give
    // 0, while a typed 0 further down gives no value at all.
    QTest::newRow("없음 is no plan") << QStringLiteral("없음") << qint64(0);
    QTest::newRow("empty is no plan") << QString() << qint64(0);
    QTest::newRow("the 72 시간 choice") << QStringLiteral("72 시간") << qint64(72 * 3600);
    QTest::newRow("typed hours") << QStringLiteral("12") << qint64(12 * 3600);
    // A fraction is taken before the change to seconds: 1.5 * 3600 = 5400.
    QTest::newRow("typed decimal hours") << QStringLiteral("1.5") << qint64(5400);
    QTest::newRow("typed with its unit") << QStringLiteral("2시간") << qint64(7200);
    QTest::newRow("zero is refused") << QStringLiteral("0") << qint64(-1);
    QTest::newRow("negative is refused") << QStringLiteral("-3") << qint64(-1);
    QTest::newRow("words are refused") << QStringLiteral("사흘") << qint64(-1);
}

void TestPlanRules::choicesAndTypedHoursGiveSeconds() {
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    const std::optional<qint64> s = plan::secondsOfChoice(text);
    // value_or folds a refusal into -1, which no accepted text gives, so an expected 0 passes only
    // on a real value.
    QCOMPARE(s.value_or(-1), seconds);
    // Every listed choice reads back.
    for (const QString &c : plan::choiceTexts())
        QVERIFY(plan::secondsOfChoice(c).has_value());
    // Only the two ends of the list are pinned; a choice between them may change as long as it
    // reads back.
    QCOMPARE(plan::choiceTexts().first(), QStringLiteral("없음"));
    QCOMPARE(plan::choiceTexts().last(), QStringLiteral("168 시간"));
}

void TestPlanRules::durationsOfTheCommandLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds"); // -1: refused
    QTest::newRow("45s") << QStringLiteral("45s") << qint64(45);
    // Minutes: 90 * 60 = 5400, the same length that 1.5h gives below.
    QTest::newRow("90m") << QStringLiteral("90m") << qint64(5400);
    QTest::newRow("72h") << QStringLiteral("72h") << qint64(259200);
    QTest::newRow("7d") << QStringLiteral("7d") << qint64(604800);
    QTest::newRow("1.5h") << QStringLiteral("1.5h") << qint64(5400);
    // Unlike the typed hours above, where a bare 12 means twelve hours, a duration here must name
    // its unit.
    QTest::newRow("no unit") << QStringLiteral("72") << qint64(-1);
    QTest::newRow("an unknown unit") << QStringLiteral("3w") << qint64(-1);
    QTest::newRow("zero") << QStringLiteral("0h") << qint64(-1);
    QTest::newRow("negative") << QStringLiteral("-5m") << qint64(-1);
    // Units are case-sensitive: 72h is accepted, 72H is not.
    QTest::newRow("a capital unit") << QStringLiteral("72H") << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
    QTest::newRow("a unit alone") << QStringLiteral("h") << qint64(-1);
}

void TestPlanRules::durationsOfTheCommandLine() {
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    QCOMPARE(plan::parseDuration(text).value_or(-1), seconds);
}

void TestPlanRules::textsOfTheTimeLeftAndOfTheEnd() {
    QCOMPARE(plan::remainingText(12 * 3600 + 34 * 60 + 56), QStringLiteral("남은 시간 12:34:56"));
    // Hours run on past 24 with no days split off: 604799 s is one second short of 168 hours.
    QCOMPARE(plan::remainingText(168 * 3600 - 1), QStringLiteral("남은 시간 167:59:59"));
    // A plan already overrun shows zeros, never a negative time.
    QCOMPARE(plan::remainingText(-5), QStringLiteral("남은 시간 00:00:00"));
    // The three lengths need three units: 259200 s is a whole number of hours, 5400 s would be 1.5
    // hours and so reads as 90 minutes, and 45 s stays in seconds.
    QCOMPARE(plan::doneText(72 * 3600), QStringLiteral("시험 완료 (72시간)"));
    QCOMPARE(plan::doneText(5400), QStringLiteral("시험 완료 (90분)"));
    QCOMPARE(plan::doneText(45), QStringLiteral("시험 완료 (45초)"));
    QCOMPARE(plan::plannedDoneLine(72 * 3600), QStringLiteral("계획된 시험 시간 72시간 완료"));
    QCOMPARE(plan::criteriaStopText(QStringLiteral("1원점")), QStringLiteral("기준 초과로 정지 (1원점)"));
    QCOMPARE(plan::phaseWord(plan::Phase::Rest), QStringLiteral("rest"));
    QCOMPARE(plan::phaseWord(plan::Phase::Paused), QStringLiteral("paused"));
}

void TestPlanRules::aRowStopsTheTestOnlyFailingWithEnoughMoves() {
    run::Criteria c;
    QString error;
    // The one limit is a median of at most 1.0 s, so a row of 1.5 s moves breaks it and a row of
    // 0.5 s moves keeps it.
    QVERIFY(run::parseCriteria(R"({"default": {"median_max_s": 1.0}})", &c, &error));
    rundata::MoveTable t;
    MoveRecord slow;
    slow.kind = rundata::MoveKind::Origin1;
    slow.name = QStringLiteral("1원점");
    slow.travelSeconds = 1.5;
    // Copied first, then given its own kind, name and time, so that the two records land in
    // separate rows.
    MoveRecord fast = slow;
    fast.kind = rundata::MoveKind::Origin2;
    fast.name = QStringLiteral("2원점");
    fast.travelSeconds = 0.5;
    // The passing row is filled alongside, so the name checked later has to come from the failing
    // one.
    for (int i = 0; i < 19; ++i) {
        t.add(fast);
        t.add(slow);
    }
    // The table holds 38 moves by now, yet nothing stops: the sample size is counted per row, and
    // the slow row has 19.
    QVERIFY(!plan::firstFailingRow(run::judgeTable(t, c), c).has_value()); // 19 moves: not yet
    t.add(slow);
    const std::optional<plan::FailingRow> f = plan::firstFailingRow(run::judgeTable(t, c), c);
    QVERIFY(f.has_value());
    QCOMPARE(f->name, QStringLiteral("1원점"));
    QVERIFY(!f->reasons.isEmpty());
    // The third argument replaces the default sample size; twenty slow moves are short of 50.
    QVERIFY(!plan::firstFailingRow(run::judgeTable(t, c), c, 50).has_value());
    QVERIFY(!plan::firstFailingRow(run::judgeTable(t, run::Criteria()), run::Criteria())
                 .has_value()); // no criteria given
    // The criteria's own sample size stands in for the default.
    QVERIFY(run::parseCriteria(R"({"default": {"median_max_s": 1.0, "moves_min": 30}})", &c, &error));
    // The same twenty moves that stopped the test above are now short of the 30 that moves_min
    // asks for.
    QVERIFY(!plan::firstFailingRow(run::judgeTable(t, c), c).has_value());
}

void TestPlanRules::timeOutsAndAlarmsStopTheTestAsTheyCome_data() {
    QTest::addColumn<QByteArray>("criteria");
    // The outcome travels as an int and is cast back to the enum in the test.
    QTest::addColumn<int>("outcome"); // of every move of the row
    QTest::addColumn<int>("moves");
    QTest::addColumn<bool>("stops");
    const int timeout = int(MoveRecord::Outcome::Timeout);
    const int alarm = int(MoveRecord::Outcome::Alarm);
    // Three time-outs against a limit of 2 stop at once; a count over its limit does not wait for
    // the sample size a median needs.
    QTest::newRow("every move timed out, over the limit")
        << QByteArray(R"({"default": {"timeouts_max": 2}})") << timeout << 3 << true;
    // The limit itself is still allowed: 3 against 3 does not stop.
    QTest::newRow("every move timed out, within the limit")
        << QByteArray(R"({"default": {"timeouts_max": 3}})") << timeout << 3 << false;
    // With a limit of 0 the first alarm is enough.
    QTest::newRow("alarms over the limit")
        << QByteArray(R"({"default": {"alarms_max": 0}})") << alarm << 1 << true;
    // No move completed, so the median has no finished travel to rest on; the row must still fail
    // once twenty moves are in, or a jammed axis would run on unnoticed.
    QTest::newRow("every move timed out, a travel limit alone, enough moves")
        << QByteArray(R"({"default": {"median_max_s": 1.0}})") << timeout << 20 << true;
    QTest::newRow("every move timed out, a travel limit alone, too few moves")
        << QByteArray(R"({"default": {"median_max_s": 1.0}})") << timeout << 19 << false;
}

void TestPlanRules::timeOutsAndAlarmsStopTheTestAsTheyCome() {
    QFETCH(QByteArray, criteria);
    QFETCH(int, outcome);
    QFETCH(int, moves);
    QFETCH(bool, stops);
    run::Criteria c;
    QString error;
    // The parser's own message is printed on failure, which tells a bad criteria text in a row
    // from a wrong verdict.
    QVERIFY2(run::parseCriteria(criteria, &c, &error), qPrintable(error));
    rundata::MoveTable t;
    MoveRecord jammed;
    jammed.kind = rundata::MoveKind::Origin1;
    jammed.name = QStringLiteral("1원점");
    jammed.outcome = MoveRecord::Outcome(outcome);
    for (int i = 0; i < moves; ++i)
        t.add(jammed);
    const std::optional<plan::FailingRow> f = plan::firstFailingRow(run::judgeTable(t, c), c);
    QCOMPARE(f.has_value(), stops);
    if (stops) {
        QCOMPARE(f->name, QStringLiteral("1원점"));
        // A stop must carry at least one reason, not just the row's name.
        QVERIFY(!f->reasons.isEmpty());
    }
}

void TestPlanRules::aRowShortOfItsMovesMinDoesNotStopTheTest_data() {
    // Both ways of judging must give the same decision here, though a final table can gain no more
    // moves.
    QTest::addColumn<run::Rows>("rows");
    QTest::newRow("as a running test judges it") << run::Rows::MayGrow;
    QTest::newRow("as a final table judges it") << run::Rows::Final;
}

void TestPlanRules::aRowShortOfItsMovesMinDoesNotStopTheTest() {
    // Ten moves, two of them timed out within the limit: eight completed, short of the ten asked.
    QFETCH(run::Rows, rows);
    run::Criteria c;
    QString error;
    QVERIFY(run::parseCriteria(R"({"default": {"timeouts_max": 2, "moves_min": 10}})", &c, &error));
    rundata::MoveTable t;
    MoveRecord m;
    m.kind = rundata::MoveKind::Origin1;
    m.name = QStringLiteral("1원점");
    for (int i = 0; i < 10; ++i) {
        // Moves 0 to 7 complete in 1.0 s; moves 8 and 9 time out.
        m.outcome = i < 8 ? MoveRecord::Outcome::Done : MoveRecord::Outcome::Timeout;
        m.travelSeconds = i < 8 ? 1.0 : 0.0;
        t.add(m);
    }
    // Two time-outs are within the limit of 2, and eight completed moves short of ten are no
    // reason to stop in either mode.
    QVERIFY(!plan::firstFailingRow(run::judgeTable(t, c, rows), c).has_value());
    // A time-out over the limit stops it all the same.
    t.add(m);
    // The record still holds the loop's last values, a time-out, so the move just added is the
    // third against a limit of 2.
    const std::optional<plan::FailingRow> f = plan::firstFailingRow(run::judgeTable(t, c, rows), c);
    QVERIFY(f.has_value());
    QCOMPARE(f->name, QStringLiteral("1원점"));
}

// Makes a main without an application object, as nothing here needs an event loop. The moc output
// is included after it because the Q_OBJECT class is defined in this .cpp.
QTEST_APPLESS_MAIN(TestPlanRules)
#include "tst_planrules.moc"
