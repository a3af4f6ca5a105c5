// The Prometheus scrape as bytes: label values escaped as the text format asks, values written
// so that they read back, histograms cumulative up to +Inf with _sum and _count, counters that
// only grow as moves come, and a whole scrape that Prometheus' own checker accepts.
#include "remote/metrics.h"
#include "remote/pagedata.h"
#include "remote/scrape.h"
#include "support/missingtool.h"
#include "support/scrapesample.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Builds one finished move for the tests below. The kind is Origin1 whatever the name, so rows
// that must differ are given different names. Callers pass 0 as the travel time for outcomes other
// than Done, since such a move has no time to report.
MoveRecord move(const QString &name, MoveRecord::Outcome outcome, double travel) {
    MoveRecord r;
    r.kind = rundata::MoveKind::Origin1;
    r.name = name;
    r.outcome = outcome;
    r.travelSeconds = travel;
    return r;
}

} // namespace

// QtTest runs the private slots in the order declared here, and calls a slot whose name ends in
// _data first to fill the rows that the slot of the same name then fetches one by one. The class
// has no members, so no test depends on what another left behind; tables, facts and counts are
// local to their test.
class TestMetrics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labelValuesAreEscapedAsTheFormatAsks_data();
    void labelValuesAreEscapedAsTheFormatAsks();
    void valuesReadBack_data();
    void valuesReadBack();
    void aFamilyHasHelpAndTypeOnceBeforeItsSamples();
    void histogramBucketsAreCumulativeUpToInf();
    void travelCountsGrowWithNewMovesOnly();
    void movesAreCountedByRowAndOutcome();
    void aNamedRowNotRunYetIsNoFailureUntilTheTestEnds();
    void everyAlarmCodeIsCountedFromZero();
    void aSilentControllerIsToldByItsLastReplyAndLastCompletedMove();
    void phaseWordFollowsTheTest_data();
    void phaseWordFollowsTheTest();
    void onlyRowsWithACrossingAheadHaveATimestamp();
    void promtoolAcceptsAScrapeWithHostileRowNames();
};

// Three characters have an escape in a label value: backslash, double quote and line feed. The
// rows pin the order of the replacements as well. If the line feed were turned into backslash-n
// first and backslashes doubled afterwards, "a, line feed, b" would come out with two backslashes
// before the n and read back as a backslash and a letter.
void TestMetrics::labelValuesAreEscapedAsTheFormatAsks_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain text stays") << QStringLiteral("1원점") << QByteArray("1원점");
    QTest::newRow("a backslash is doubled") << QStringLiteral("a\\b") << QByteArray("a\\\\b");
    QTest::newRow("a double quote is escaped") << QStringLiteral("a\"b") << QByteArray("a\\\"b");
    QTest::newRow("a line feed is written as \\n") << QStringLiteral("a\nb") << QByteArray("a\\nb");
    // The input is two characters, a backslash and the letter n. Its backslash is doubled, giving
    // three bytes, so a reader can tell it from the two bytes that a real line feed becomes in the
    // row above.
    QTest::newRow("backslash before n is not a line feed") << QStringLiteral("\\n") << QByteArray("\\\\n");
    QTest::newRow("a carriage return and a tab stay") << QStringLiteral("a\r\tb") << QByteArray("a\r\tb");
    QTest::newRow("empty stays empty") << QString() << QByteArray();
}

void TestMetrics::labelValuesAreEscapedAsTheFormatAsks() {
    QFETCH(QString, value);
    QFETCH(QByteArray, written);
    QCOMPARE(remote::metrics::escapeLabelValue(value), written);
}

// The expected bytes are the shortest decimal text for the number: 0.1 stays 0.1 and is not drawn
// out to 17 digits. 5000000000 is above 4294967296, so a path through a 32-bit integer would fail
// that row. Infinities and NaN have the spellings of the text format, not those of the C library.
void TestMetrics::valuesReadBack_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("a whole number has no point") << 42.0 << QByteArray("42");
    QTest::newRow("zero") << 0.0 << QByteArray("0");
    QTest::newRow("a counter past 2^32") << 5000000000.0 << QByteArray("5000000000");
    QTest::newRow("a tenth") << 0.1 << QByteArray("0.1");
    QTest::newRow("milliseconds") << 1.234 << QByteArray("1.234");
    QTest::newRow("negative") << -2.5 << QByteArray("-2.5");
    QTest::newRow("past 2^53 in exponent form") << 1e20 << QByteArray("1e+20");
    QTest::newRow("positive infinity") << std::numeric_limits<double>::infinity() << QByteArray("+Inf");
    QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << QByteArray("-Inf");
    QTest::newRow("not a number") << std::nan("") << QByteArray("NaN");
}

void TestMetrics::valuesReadBack() {
    QFETCH(double, value);
    QFETCH(QByteArray, written);
    // Comparing the text rather than a parsed number lets the NaN row be checked like the others,
    // as NaN does not equal itself.
    QCOMPARE(remote::metrics::formatValue(value), written);
}

// A family call opens a metric and the sample calls after it write under that name until the next
// family call, so the order of calls decides which metric a value belongs to. The whole output is
// compared, which also pins the order of labels and the line feed after the last sample.
void TestMetrics::aFamilyHasHelpAndTypeOnceBeforeItsSamples() {
    remote::metrics::Writer w;
    // The help text holds one backslash and a real line feed. Left as it is, the line feed would
    // end the comment line and " line." would be parsed as a sample.
    w.family("morvik_x_total", remote::metrics::Type::Counter, QStringLiteral("Help with \\ and\nline."));
    w.sample(remote::metrics::label("row", QStringLiteral("a")), 1);
    w.sample(remote::metrics::labels({{"row", QStringLiteral("b\"")}, {"outcome", QStringLiteral("done")}}),
             2);
    w.family("morvik_up", remote::metrics::Type::Gauge, QStringLiteral("Up."));
    // An empty label text means a sample without labels: the expected line is "morvik_up 1", with
    // no empty braces between name and value.
    w.sample(QByteArray(), 1);
    QCOMPARE(w.bytes(), QByteArray("# HELP morvik_x_total Help with \\\\ and\\nline.\n"
                                   "# TYPE morvik_x_total counter\n"
                                   "morvik_x_total{row=\"a\"} 1\n"
                                   "morvik_x_total{row=\"b\\\"\",outcome=\"done\"} 2\n"
                                   "# HELP morvik_up Up.\n"
                                   "# TYPE morvik_up gauge\n"
                                   "morvik_up 1\n"));
}

// The counts handed in are per bucket, while the format wants running totals. There is one count
// more than there are bounds, and that last one holds what lies above the highest bound.
void TestMetrics::histogramBucketsAreCumulativeUpToInf() {
    remote::metrics::Writer w;
    w.family("morvik_t_seconds", remote::metrics::Type::Histogram, QStringLiteral("T."));
    // 1 at or under 0.5, 0 in (0.5, 1], 2 in (1, 2], 3 above 2.
    w.histogram(remote::metrics::label("row", QStringLiteral("r")), {0.5, 1, 2}, {1, 0, 2, 3}, 17.25);
    // Traced through: 1, then 1 + 0 = 1, then 1 + 2 = 3, then 3 + 3 = 6 for +Inf. The _count line
    // must repeat the +Inf value, 6. The sum is the 17.25 passed in; it cannot be worked out from
    // the bucket counts.
    QCOMPARE(w.bytes(), QByteArray("# HELP morvik_t_seconds T.\n"
                                   "# TYPE morvik_t_seconds histogram\n"
                                   "morvik_t_seconds_bucket{row=\"r\",le=\"0.5\"} 1\n"
                                   "morvik_t_seconds_bucket{row=\"r\",le=\"1\"} 1\n"
                                   "morvik_t_seconds_bucket{row=\"r\",le=\"2\"} 3\n"
                                   "morvik_t_seconds_bucket{row=\"r\",le=\"+Inf\"} 6\n"
                                   "morvik_t_seconds_sum{row=\"r\"} 17.25\n"
                                   "morvik_t_seconds_count{row=\"r\"} 6\n"));
}

// TravelCounts is kept between scrapes and takes in what the table gained since its last update.
// Counting the table afresh on top of the old counts would make the counters jump with no new
// move, and a rate over them would show travel that did not happen.
void TestMetrics::travelCountsGrowWithNewMovesOnly() {
    rundata::MoveTable table;
    remote::TravelCounts counts;
    table.add(move(QStringLiteral("1원점"), MoveRecord::Outcome::Done, 0.1)); // on the bound: in 0.1
    table.add(move(QStringLiteral("1원점"), MoveRecord::Outcome::Done, 0.4));
    counts.update(table);
    counts.update(table); // a second scrape with no new move counts nothing again
    const auto &bounds = remote::travelBuckets();
    QCOMPARE(bounds.front(), 0.1);
    QCOMPARE(bounds.back(), 10.0);
    // One slot per bound and one more for times above the last bound, which is the slot read with
    // back() further down.
    QCOMPARE(counts.row(0).counts.size(), bounds.size() + 1);
    // Buckets are "less than or equal", so 0.1 belongs to the bucket of 0.1. The 0.4 lands in a
    // later one, which is why this slot stays at 1 while the total is 2.
    QCOMPARE(counts.row(0).counts[0], quint64(1));
    quint64 total = 0;
    for (quint64 n : counts.row(0).counts)
        total += n;
    QCOMPARE(total, quint64(2));
    table.add(move(QStringLiteral("1원점"), MoveRecord::Outcome::Done, 60.0)); // above every bound
    counts.update(table);
    QCOMPARE(counts.row(0).counts.back(), quint64(1));
    // 0.1 + 0.4 + 60.0 = 60.5. The parts 0.1 and 0.4 have no exact binary form, so the sum is
    // checked within a millisecond and not for equality.
    QVERIFY(std::fabs(counts.row(0).sum - 60.5) < 1e-3);
}

void TestMetrics::movesAreCountedByRowAndOutcome() {
    rundata::MoveTable table;
    remote::TravelCounts counts;
    const QString row = QStringLiteral("1원점");
    table.add(move(row, MoveRecord::Outcome::Done, 1.0));
    table.add(move(row, MoveRecord::Outcome::Timeout, 0));
    table.add(move(row, MoveRecord::Outcome::Timeout, 0));
    table.add(move(row, MoveRecord::Outcome::Alarm, 0));
    table.add(move(row, MoveRecord::Outcome::Aborted, 0));
    remote::PageFacts facts;
    // The alarm counter is fed from these facts, not from the table: one move above ended in an
    // alarm, and the expected counter is still the 3 set here.
    facts.alarmCodes[55] = 3;
    const QByteArray s =
        remote::scrapeBytes(RunSnapshot(), facts, remote::ScrapeInfo(), table, counts, run::Criteria());
    const QByteArray prefix = "morvik_moves_total{row=\"1원점\",outcome=\"";
    QCOMPARE(sampleValue(s, prefix + "done\"}"), 1.0);
    QCOMPARE(sampleValue(s, prefix + "timeout\"}"), 2.0);
    QCOMPARE(sampleValue(s, prefix + "alarm\"}"), 1.0);
    // An outcome that has not occurred must still have its series. sampleValue gives NaN for a
    // series that is absent, so a comparison with 0 fails unless the sample is really written.
    QCOMPARE(sampleValue(s, prefix + "notsent\"}"), 0.0);
    QCOMPARE(sampleValue(s, prefix + "aborted\"}"), 1.0);
    QCOMPARE(sampleValue(s, "morvik_alarms_total{code=\"55\"}"), 3.0);
    // Five moves are in the table and one has a travel time, so the histogram counts 1. The test
    // does not call counts.update itself; the scrape has to bring the counts up to date from the
    // table before it writes them.
    QCOMPARE(sampleValue(s, "morvik_travel_seconds_count{row=\"1원점\"}"), 1.0);
    QCOMPARE(sampleValue(s, "morvik_verdict{verdict=\"none\"}"), 1.0);
    QCOMPARE(sampleValue(s, "morvik_test_phase{phase=\"none\"}"), 1.0);
}

// The scrape is given the same default RunSnapshot throughout, so the change from "none" to "fail"
// can come only from the run state, by way of pageFacts, and from the criteria.
void TestMetrics::aNamedRowNotRunYetIsNoFailureUntilTheTestEnds() {
    // A repeat test has run 1원점 and not yet 모션 3-2 L, which the criteria name: no verdict yet,
    // so that MorvikVerdictFail stays quiet; once the test ended without it, 불합격.
    constexpr qint64 kStart = 1'800'000'000'000;
    run::RunState state(kStart);
    TestStart start;
    start.test = RunSnapshot::Test::Repeat;
    state.startTest(start, kStart, 0);
    for (int i = 0; i < 3; ++i)
        state.addMove(move(QStringLiteral("1원점"), MoveRecord::Outcome::Done, 1.0));
    run::Criteria criteria;
    QString error;
    // The empty object for 모션 3-2 L sets no limit of its own, yet naming the row makes it
    // required. The row that does run has a median of 1.0 s against the limit of 2, so a failure
    // can come only from the missing row.
    QVERIFY(run::parseCriteria(R"({"default": {"median_max_s": 2}, "moves": {"모션 3-2 L": {}}})", &criteria,
                               &error));
    state.setCriteria(criteria);
    remote::TravelCounts counts;
    // Table, state and criteria are captured by reference: a later call sees moves added and
    // limits changed since the one before.
    const auto scrape = [&] {
        return remote::scrapeBytes(RunSnapshot(), remote::pageFacts(state, kStart), remote::ScrapeInfo(),
                                   state.table(), counts, criteria);
    };
    const QByteArray running = scrape();
    QCOMPARE(sampleValue(running, "morvik_verdict{verdict=\"fail\"}"), 0.0);
    QCOMPARE(sampleValue(running, "morvik_verdict{verdict=\"none\"}"), 1.0);
    TestStop stop;
    stop.test = start.test;
    state.endTest(stop, kStart + 60000, 60000);
    const QByteArray ended = scrape();
    QCOMPARE(sampleValue(ended, "morvik_verdict{verdict=\"fail\"}"), 1.0);
    QCOMPARE(sampleValue(ended, "morvik_verdict{verdict=\"none\"}"), 0.0);
    // A row that ran and fails fails the run while the test runs.
    state.startTest(start, kStart + 70000, 70000);
    QCOMPARE(sampleValue(scrape(), "morvik_verdict{verdict=\"fail\"}"), 0.0);
    state.addMove(move(QStringLiteral("1원점"), MoveRecord::Outcome::Timeout, 0));
    // With no time-outs allowed, the single one added above is over the limit. The state is given
    // the changed criteria again, while the lambda reads the changed local itself, so both judge
    // by the same limits.
    criteria.defaults.timeoutsMax = 0;
    state.setCriteria(criteria);
    QCOMPARE(sampleValue(scrape(), "morvik_verdict{verdict=\"fail\"}"), 1.0);
}

void TestMetrics::everyAlarmCodeIsCountedFromZero() {
    // Before any alarm every code of the table has its series at 0, so that the first alarm of a
    // code is an increase; a seen code has its count, and one outside the table appears once seen.
    rundata::MoveTable table;
    remote::TravelCounts counts;
    remote::PageFacts facts;
    const QByteArray before =
        remote::scrapeBytes(RunSnapshot(), facts, remote::ScrapeInfo(), table, counts, run::Criteria());
    for (const qint32 code : {3, 7, 11, 25, 55, 215})
        QCOMPARE(sampleValue(before, "morvik_alarms_total{code=\"" + QByteArray::number(code) + "\"}"), 0.0);
    // The opening brace in the search text leaves out the HELP and TYPE lines, where a blank
    // follows the name, so this counts samples: one for each of the 155 codes in the table.
    QCOMPARE(before.count("morvik_alarms_total{"), qsizetype(155));
    QVERIFY(std::isnan(sampleValue(before, "morvik_alarms_total{code=\"999\"}")));
    facts.alarmCodes[55] = 2;
    facts.alarmCodes[999] = 1;
    const QByteArray after =
        remote::scrapeBytes(RunSnapshot(), facts, remote::ScrapeInfo(), table, counts, run::Criteria());
    QCOMPARE(sampleValue(after, "morvik_alarms_total{code=\"55\"}"), 2.0);
    QCOMPARE(sampleValue(after, "morvik_alarms_total{code=\"999\"}"), 1.0);
    QCOMPARE(sampleValue(after, "morvik_alarms_total{code=\"3\"}"), 0.0);
    // 155 + 1 = 156. Code 55 is in the table already and changes its value; 999 is not, and adds a
    // series.
    QCOMPARE(after.count("morvik_alarms_total{"), qsizetype(156));
}

// Times are held in milliseconds and exported in seconds. QCOMPARE allows doubles a relative
// difference of 1e-12, which at 1.8e9 s is under 2 ms, so the fraction .345 is really tested.
void TestMetrics::aSilentControllerIsToldByItsLastReplyAndLastCompletedMove() {
    rundata::MoveTable table;
    remote::TravelCounts counts;
    remote::PageFacts facts;
    const auto scrape = [&] {
        return remote::scrapeBytes(RunSnapshot(), facts, remote::ScrapeInfo(), table, counts,
                                   run::Criteria());
    };
    // Never: 0, so that the age of a reply that never came is as large as can be.
    const QByteArray never = scrape();
    QCOMPARE(sampleValue(never, "morvik_controller_last_reply_timestamp_seconds"), 0.0);
    QCOMPARE(sampleValue(never, "morvik_last_move_done_timestamp_seconds"), 0.0);
    QCOMPARE(sampleValue(never, "morvik_moves_in_flight"), 0.0);
    // Unlike the two times above, the start of a waiting move has no series while none waits; a 0
    // would read as a move in flight since 1970.
    QVERIFY(!never.contains("morvik_move_in_flight_since_timestamp_seconds"));
    facts.liveness.lastReplyMs = 1'800'000'012'345;
    facts.liveness.lastDoneMs = 1'800'000'011'000;
    facts.liveness.moveWaitingSinceMs = 1'800'000'013'500;
    const QByteArray waiting = scrape();
    QCOMPARE(sampleValue(waiting, "morvik_controller_last_reply_timestamp_seconds"), 1800000012.345);
    QCOMPARE(sampleValue(waiting, "morvik_last_move_done_timestamp_seconds"), 1800000011.0);
    QCOMPARE(sampleValue(waiting, "morvik_moves_in_flight"), 1.0);
    QCOMPARE(sampleValue(waiting, "morvik_move_in_flight_since_timestamp_seconds"), 1800000013.5);
    // This series carries the alarm's code as a label, so before the first alarm there is no label
    // value to write it with, and it is absent rather than 0.
    QVERIFY(!waiting.contains("morvik_last_alarm_timestamp_seconds"));
    facts.liveness.lastAlarmMs = 1'800'000'020'000;
    facts.liveness.lastAlarmCode = 55;
    QCOMPARE(sampleValue(scrape(), "morvik_last_alarm_timestamp_seconds{code=\"55\"}"), 1800000020.0);
}

// The rows fix which state wins when several hold: paused before resting, resting before run, and
// with no test running, ended before none. The test is passed as an int and turned back into the
// enum in the test body.
void TestMetrics::phaseWordFollowsTheTest_data() {
    QTest::addColumn<int>("test");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("resting");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<QString>("word");
    QTest::newRow("nothing ran") << int(RunSnapshot::Test::None) << false << false << false
                                 << QStringLiteral("none");
    QTest::newRow("a self test runs")
        << int(RunSnapshot::Test::Self) << false << false << false << QStringLiteral("run");
    // The ended flag is still set from a test before this one; a running test outweighs it.
    QTest::newRow("a repeat test runs")
        << int(RunSnapshot::Test::Repeat) << false << false << true << QStringLiteral("run");
    QTest::newRow("a self test rests")
        << int(RunSnapshot::Test::Self) << false << true << false << QStringLiteral("rest");
    QTest::newRow("a test waits for its port")
        << int(RunSnapshot::Test::Self) << true << false << false << QStringLiteral("paused");
    QTest::newRow("a resting test waits for its port")
        << int(RunSnapshot::Test::Self) << true << true << false << QStringLiteral("paused");
    QTest::newRow("a test ended") << int(RunSnapshot::Test::None) << false << false << true
                                  << QStringLiteral("ended");
    QTest::newRow("a rest left over after the end")
        << int(RunSnapshot::Test::None) << false << true << true << QStringLiteral("ended");
}

void TestMetrics::phaseWordFollowsTheTest() {
    QFETCH(int, test);
    QFETCH(bool, paused);
    QFETCH(bool, resting);
    QFETCH(bool, ended);
    QFETCH(QString, word);
    RunSnapshot s;
    s.test = RunSnapshot::Test(test);
    s.paused = paused;
    s.resting = resting;
    remote::PageFacts f;
    f.testEnded = ended;
    QCOMPARE(remote::phaseWord(s, f), word);
    remote::TravelCounts counts;
    const QByteArray scrape =
        remote::scrapeBytes(s, f, remote::ScrapeInfo(), rundata::MoveTable(), counts, run::Criteria());
    // The phase is exported as one series per word, the current one having the value 1, so both
    // the function and the label text in the scrape are checked.
    QCOMPARE(sampleValue(scrape, "morvik_test_phase{phase=\"" + word.toLatin1() + "\"}"), 1.0);
}

void TestMetrics::onlyRowsWithACrossingAheadHaveATimestamp() {
    // One row crossing, one already over, one without a trend, one without a limit.
    run::Judged judged;
    for (forecast::State state : {forecast::State::Crossing, forecast::State::Exceeded,
                                  forecast::State::NoTrend, forecast::State::NoLimit}) {
        run::RowResult r;
        r.forecast.state = state;
        // The same time is put into all four rows, so that the state decides and not whether a
        // time happens to be there.
        r.forecast.atMs = 1'800'000'000'500;
        judged.rows.push_back(r);
    }
    // The result runs parallel to the rows. A row without a crossing keeps its place as NaN;
    // dropping it would shift later times to the wrong row.
    const std::vector<double> at = remote::forecastCrossings(judged);
    QCOMPARE(at.size(), std::size_t(4));
    QCOMPARE(at[0], 1'800'000'000.5);
    QVERIFY(std::isnan(at[1]) && std::isnan(at[2]) && std::isnan(at[3]));

    rundata::MoveTable table;
    // Four rows in the same order as the four entries above, since the scrape pairs times with
    // rows by position.
    for (const char *name : {"a", "b", "c", "d"})
        table.add(move(QString::fromLatin1(name), MoveRecord::Outcome::Done, 0.5));
    remote::ScrapeInfo info;
    info.forecastCrossingSecs = at;
    remote::TravelCounts counts;
    const QByteArray scrape =
        remote::scrapeBytes(RunSnapshot(), remote::PageFacts(), info, table, counts, run::Criteria());
    QCOMPARE(sampleValue(scrape, "morvik_row_forecast_crossing_timestamp_seconds{row=\"a\"}"),
             1'800'000'000.5);
    QCOMPARE(scrape.count("morvik_row_forecast_crossing_timestamp_seconds{"), 1);

    // No row with a crossing: no family at all.
    judged.rows.erase(judged.rows.begin());
    QVERIFY(remote::forecastCrossings(judged).empty());
    info.forecastCrossingSecs = remote::forecastCrossings(judged);
    // Searching for "forecast" alone covers the HELP and TYPE lines too, so a family header left
    // without samples would fail here.
    QVERIFY(!remote::scrapeBytes(RunSnapshot(), remote::PageFacts(), info, table, counts, run::Criteria())
                 .contains("forecast"));
}

void TestMetrics::promtoolAcceptsAScrapeWithHostileRowNames() {
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        SKIP_WITHOUT_TOOL("promtool",
                          "Debian package prometheus is not installed; tools/deps.sh installs it");
    rundata::MoveTable table;
    remote::TravelCounts counts;
    // These names hold a blank, quotes, a backslash and a line feed, each of which would spoil a
    // sample line if written raw. A done and a timed-out move per name put both outcomes into the
    // scrape.
    for (const QString &name : {QStringLiteral("모션 12-5 R"), QStringLiteral("a \"quoted\" \\ row"),
                                QStringLiteral("two\nlines")}) {
        table.add(move(name, MoveRecord::Outcome::Done, 0.8));
        table.add(move(name, MoveRecord::Outcome::Timeout, 0));
    }
    run::Criteria criteria;
    criteria.given = true;
    criteria.defaults.medianMaxS = 1.5;
    criteria.defaults.p99MaxS = 2.0;
    RunSnapshot s;
    s.connected = true;
    s.port = QStringLiteral("/dev/pts/3");
    s.variant = QStringLiteral("한손형");
    s.test = RunSnapshot::Test::Self;
    remote::PageFacts f;
    f.elapsedSeconds = 12;
    f.alarmCodes[14] = 2;
    f.outageCount = 1;
    f.outageSeconds = 4.5;
    f.verdict = QStringLiteral("pass");
    remote::ScrapeInfo info;
    info.version = QStringLiteral("1.0");
    f.plannedSeconds = 3600;
    f.deviceId = QStringLiteral("A-17");
    // One entry for each of the three rows; the NaN in the middle leaves the second row without a
    // crossing.
    info.forecastCrossingSecs = {1.8e9, std::nan(""), 1.9e9};
    const QByteArray scrape = remote::scrapeBytes(s, f, info, table, counts, criteria);

    QProcess p;
    p.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    QVERIFY(p.waitForStarted(10000));
    p.write(scrape);
    // promtool reads its input to the end before it judges. Without closing the channel it would
    // go on waiting, and the wait below would run into its 30 seconds.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(30000));
    const QByteArray said = p.readAllStandardOutput() + p.readAllStandardError();
    // Remarks on naming or missing help count as failures too, so silence is required beside exit
    // code 0. The message carries the scrape, to find the line complained about.
    QVERIFY2(p.exitCode() == 0 && said.trimmed().isEmpty(), (said + "\n" + scrape).constData());
}

QTEST_GUILESS_MAIN(TestMetrics)
#include "tst_metrics.moc"
