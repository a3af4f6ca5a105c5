// What the status page reads, built from the run without a window: the page's facts, the rows as
// the run record writes them, and the plot.
#include "reconnect/reconnecttext.h"
#include "remote/pagedata.h"
#include "run/runrecord.h"
#include "rundata/alarmline.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <random>

class TestPageData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void factsComeFromTheRun();
    void rowsAreTheRecordsRows_data();
    void rowsAreTheRecordsRows();
    void plotNamesItsRowsAndCountsThoseLeftOut();
    void plotCoordinatesAreWrittenAsTheLibraryWritesThem();
};

namespace {
constexpr qint64 kStart = 1'800'000'000'000;

MoveRecord motion(int po1, MoveRecord::Outcome outcome, double travel, double at) {
    MoveRecord r;
    r.kind = rundata::MoveKind::Motion;
    r.name = QStringLiteral("모션(%1, 7, 0, 0)").arg(po1);
    r.outcome = outcome;
    r.travelSeconds = travel;
    r.sinceStartSeconds = at;
    r.writtenMs = kStart + qint64(at * 1000);
    return r;
}

run::Criteria criteria(const QByteArray &json) {
    run::Criteria c;
    QString error;
    if (!json.isEmpty() && !run::parseCriteria(json, &c, &error))
        qFatal("%s", qPrintable(error));
    return c;
}
} // namespace

void TestPageData::factsComeFromTheRun() {
    run::RunState state(kStart);
    TestStart s;
    s.test = RunSnapshot::Test::Self;
    state.startTest(s, kStart, 1000);
    state.noteAlarm(55, QStringLiteral("2026-12-16 10:00:00 SP State: 알람"), rundata::alarmLine(55), kStart);
    state.notePortAway(QStringLiteral("COM1"), kStart,
                       reconnect::lostLine(QStringLiteral("2026-12-16 10:01:00 "), QStringLiteral("COM1")));
    state.addMove(motion(3, MoveRecord::Outcome::Timeout, 0, 1));
    state.setCriteria(criteria(R"({"default": {"timeouts_max": 0}})"));
    const remote::PageFacts f = remote::pageFacts(state, 62500);
    QCOMPARE(f.elapsedSeconds, qint64(61));
    QCOMPARE(f.moves, quint64(1));
    QCOMPARE(f.alarms, quint64(1));
    QCOMPARE(f.lastAlarm,
             QStringLiteral("2026-12-16 10:00:00 SP State: 알람 ") + rundata::alarmLine(55).trimmed());
    QCOMPARE(f.outages.size(), 1);
    QCOMPARE(f.verdict, QStringLiteral("fail"));
    QCOMPARE(f.verdictText, QStringLiteral("불합격"));
    QCOMPARE(QJsonDocument::fromJson(remote::statusJson(RunSnapshot(), f))
                 .object()[QStringLiteral("verdict_text")]
                 .toString(),
             QStringLiteral("불합격"));
    // A row the criteria name that has not run while the test runs: not yet run, no verdict; the
    // page says so as the window does.
    state.setCriteria(criteria(R"({"moves": {"모션 9-9 R": {"median_max_s": 1}}})"));
    QCOMPARE(remote::pageFacts(state, 62500).verdict, QStringLiteral("none"));
    QCOMPARE(remote::pageFacts(state, 62500).verdictText,
             QStringLiteral("판정 없음 (아직 실행되지 않음: 모션 9-9 R)"));
    // No test running: no elapsed time; the test ended without the row, which fails the run.
    TestStop stop;
    stop.test = s.test;
    state.endTest(stop, kStart, 70000);
    QCOMPARE(remote::pageFacts(state, 71000).elapsedSeconds, qint64(-1));
    QCOMPARE(remote::pageFacts(state, 71000).verdict, QStringLiteral("fail"));
    QCOMPARE(remote::pageFacts(state, 71000).verdictText,
             QStringLiteral("불합격 (기준에 있는 행이 실행되지 않았습니다: 모션 9-9 R)"));
}

void TestPageData::rowsAreTheRecordsRows_data() {
    QTest::addColumn<QByteArray>("criteria");
    QTest::addColumn<QString>("verdict"); // of the first row
    QTest::addColumn<QString>("text");    // the same in Korean
    QTest::newRow("no criteria") << QByteArray() << "none"
                                 << "";
    QTest::newRow("passed") << QByteArray(R"({"default": {"median_max_s": 2}})") << "pass"
                            << "합격";
    QTest::newRow("failed") << QByteArray(R"({"default": {"median_max_s": 1}})") << "fail"
                            << "불합격";
}

void TestPageData::rowsAreTheRecordsRows() {
    QFETCH(QByteArray, criteria);
    QFETCH(QString, verdict);
    rundata::MoveTable table;
    for (int i = 0; i < 25; ++i)
        table.add(motion(3, MoveRecord::Outcome::Done, 1.0 + i / 1000.0 + 0.0004, i));
    table.add(motion(3, MoveRecord::Outcome::Alarm, 0, 30));
    table.add(motion(4, MoveRecord::Outcome::NotSent, 0, 31));
    const run::Criteria c = ::criteria(criteria);
    const run::Judged judged = run::judgeTable(table, c);
    const QJsonObject page = QJsonDocument::fromJson(remote::rowsJson(judged, table.moves())).object();
    const QJsonObject record =
        QJsonDocument::fromJson(run::runRecordJson(run::RunFacts(), judged, c)).object();
    QCOMPARE(page[QStringLiteral("moves")].toInt(), 27);
    // The page's rows are the record's, field for field, reasons as objects included.
    const QJsonArray pageRows = page[QStringLiteral("rows")].toArray();
    const QJsonArray recordRows = record[QStringLiteral("rows")].toArray();
    QCOMPARE(pageRows.size(), recordRows.size());
    for (qsizetype i = 0; i < pageRows.size(); ++i)
        QCOMPARE(pageRows.at(i).toObject(), recordRows.at(i).toObject());
    const QJsonObject first = page[QStringLiteral("rows")].toArray().at(0).toObject();
    QCOMPARE(first[QStringLiteral("count")].toInt(), 26);
    QCOMPARE(first[QStringLiteral("done")].toInt(), 25);
    QCOMPARE(first[QStringLiteral("alarms")].toInt(), 1);
    QCOMPARE(first[QStringLiteral("median_s")].toDouble(), 1.012);
    QVERIFY(first[QStringLiteral("drift_pct")].isDouble());
    QCOMPARE(first[QStringLiteral("verdict")].toString(), verdict);
    QFETCH(QString, text);
    QCOMPARE(first[QStringLiteral("verdict_text")].toString(), text);
    // A row without a completed move has no figures.
    const QJsonObject second = page[QStringLiteral("rows")].toArray().at(1).toObject();
    QVERIFY(second[QStringLiteral("median_s")].isNull());
    QVERIFY(second[QStringLiteral("drift_pct")].isNull());
}

void TestPageData::plotNamesItsRowsAndCountsThoseLeftOut() {
    rundata::MoveTable table;
    // More rows than the legend has room for at this height, one named with markup.
    table.add(motion(1, MoveRecord::Outcome::Done, 1.0, 1));
    for (int i = 2; i < 40; ++i)
        table.add(motion(i, MoveRecord::Outcome::Done, 0.5 + i / 100.0, i));
    MoveRecord odd = motion(99, MoveRecord::Outcome::Done, 2.0, 50);
    odd.name = QStringLiteral("<b>&</b>");
    table.add(odd);
    const QByteArray svg = remote::plotSvg(table, 900, 320);
    QVERIFY(svg.startsWith("<svg "));
    QVERIFY(svg.endsWith("</svg>"));
    QVERIFY(svg.contains(QStringLiteral("모션(1, 7, 0, 0)").toUtf8()));
    QVERIFY(!svg.contains("<b>&</b>"));
    QVERIFY(svg.contains(QStringLiteral("외 ").toUtf8()));
    // An empty run is a plot with axes and nothing on them.
    const QByteArray empty = remote::plotSvg(rundata::MoveTable(), 900, 320);
    QVERIFY(empty.endsWith("</svg>"));
    QVERIFY(!empty.contains("<path"));
}

void TestPageData::plotCoordinatesAreWrittenAsTheLibraryWritesThem() {
    // Halves and near-halves either side of zero, a negative that rounds to zero, and a spread of
    // coordinates as a plot has them.
    std::vector<double> values = {0.0,   -0.0, 0.05,  0.15,   0.25, 1.05, 2.45,  -0.04,   -0.05,
                                  -1.25, 9.95, 99.95, 123.45, 8.5,  1e-9, -1e-9, 1234.55, 0.349999};
    std::mt19937 draw(29);
    std::uniform_real_distribution<double> spread(-50.0, 2000.0);
    for (int i = 0; i < 100000; ++i)
        values.push_back(spread(draw));
    for (int i = 0; i < 2000; ++i) // tenths and hundredths as sums of doubles make them
        values.push_back(i * 0.05);
    for (double v : values) {
        QByteArray mine;
        remote::appendFixed1(mine, v);
        QCOMPARE(mine, QByteArray::number(v, 'f', 1));
    }
}

QTEST_APPLESS_MAIN(TestPageData)
#include "tst_pagedata.moc"
