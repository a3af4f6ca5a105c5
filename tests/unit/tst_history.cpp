// A device's history: a folder of run records with good, broken, foreign and newer-format JSON
// files read into one entry each, newest first with the ones not used listed after them with why;
// a run counted once however many records tell it; the filter by device number; the list's cells
// and the trend table's times in the record's own offset; and the trend table as CSV.
#include "history/history.h"
#include "run/runrecord.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {
// A time of a run in Seoul, whatever the zone of the machine that reads it.
qint64 at(int day, int hour) {
    // The fixed offset of 32400 s makes at(1, 9) midnight UTC of 1 December, 1796083200000 ms.
    // Tests compare this value directly with startedMs and also build log names from it.
    return QDateTime(QDate(2026, 12, day), QTime(hour, 0), QTimeZone(9 * 3600)).toMSecsSinceEpoch();
}

// A record of a run of `device` started at `startedMs`: `row` (1원점 unless named) at `median` s,
// 21 moves.
QByteArray record(const QString &device, qint64 startedMs, double median, std::optional<qint64> planned,
                  const QString &row = QStringLiteral("1원점")) {
    run::RunFacts f;
    // The log name is derived from the start, so records with different starts are different runs,
    // and two calls with the same start describe the same run. The duplicate tests rest on this.
    f.log = QStringLiteral("M%1.TXT").arg(startedMs);
    f.deviceId = device;
    f.operatorName = QStringLiteral("김정비");
    f.startedMs = startedMs;
    f.utcOffsetSeconds = 9 * 3600;
    // The end is one hour after the start whatever the plan says. The elapsed time below is set
    // separately, so a 72-hour run here still shows 72 hours elapsed.
    f.endedMs = startedMs + 3600 * 1000;
    f.plannedS = planned;
    // Without a plan the elapsed time is 4 * 3600 + 12 * 60 = 15120 s, which the list shows as "-
    // / 4시간 12분". With a plan it equals the plan, giving "72시간 / 72시간".
    f.elapsedS = planned.value_or(4 * 3600 + 12 * 60);
    run::TestRun t;
    t.startMs = startedMs;
    t.endMs = f.endedMs;
    // The plan also picks how the run ended: planned runs end by duration, unplanned ones by being
    // stopped. The list test expects a different end text for each.
    t.end = planned ? run::TestEnd::Duration : run::TestEnd::Stopped;
    f.tests.push_back(t);
    rundata::MoveTable table;
    // All 21 moves take the same time, so the median and the 99th percentile are both `median`.
    // That is why the CSV test expects 1.250 twice for a run made with 1.25.
    for (int i = 0; i < 21; ++i) {
        MoveRecord r;
        // The kind stays Origin1 even when `row` names another row; the tests tell rows apart by
        // name alone.
        r.kind = rundata::MoveKind::Origin1;
        r.name = row;
        r.travelSeconds = median;
        r.sinceStartSeconds = i;
        table.add(r);
    }
    run::Criteria c;
    QString error;
    // The default median limit of 1.5 reaches every row, while the p99 limit of 2 belongs to "1원점"
    // only. A record made with another row name therefore carries no p99 limit, which the
    // ownP99Limit column checks. The medians used in these tests, 0.8 to 1.25, stay under 1.5.
    run::parseCriteria(R"({"default": {"median_max_s": 1.5}, "moves": {"1원점": {"p99_max_s": 2}}})", &c,
                       &error);
    return run::runRecordJson(f, run::judgeTable(table, c), c);
}

void write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    // A failed open records the failure and returns from this helper only; the calling test goes
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file is closed when `f` goes out of scope, so the bytes are on disk before the test
    // scans the folder.
    f.write(bytes);
}
} // namespace

// Tests that depend on file names, sorting or duplicates write real files to a temporary folder
// and call scanFolder. The others hand bytes to readEntry with a path under /nowhere, which works
// because the path is only a label there and nothing is opened. Both ways give RunEntry values,
// which then go to the filter, the cells or the trend functions. Each test builds its own entries,
// so their order doesn't matter.
class TestHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFolderListsEveryRecordNewestFirstAndTheUnreadableAfter();
    void theFilterKeepsOneDeviceAndTheUnreadable();
    void theTrendTableHoldsEachRunsRowsOldestFirst();
    void aRowsTrendHasEachRunThatHasItOldestFirst_data();
    void aRowsTrendHasEachRunThatHasItOldestFirst();
    void aRecordThatCannotBeUsedSaysWhy_data();
    void aRecordThatCannotBeUsedSaysWhy();
    void aRunIsCountedOnceByItsLogAndStart();
    void timesAreWrittenWithTheirOffset_data();
    void timesAreWrittenWithTheirOffset();
};

void TestHistory::aFolderListsEveryRecordNewestFirstAndTheUnreadableAfter() {
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("a.json")), record(QStringLiteral("UNIT-7"), at(1, 9), 1.0, 72 * 3600));
    write(dir.filePath(QStringLiteral("b.json")),
          record(QStringLiteral("UNIT-7"), at(8, 9), 1.1, std::nullopt));
    write(dir.filePath(QStringLiteral("c.json")), record(QStringLiteral("UNIT-9"), at(3, 9), 1.0, 3600));
    // Cut off inside the rows list, so it fails as JSON before its log name could count for
    // anything.
    write(dir.filePath(QStringLiteral("broken.json")), "{\"log\": \"M.TXT\", \"rows\": [");
    // Valid JSON without a log, which must give a different reason from the broken file.
    write(dir.filePath(QStringLiteral("foreign.json")), R"({"name": "package", "version": "1.0"})");
    // A past run's report written beside its record: the same run, not listed twice.
    write(dir.filePath(QStringLiteral("a_report.json")),
          record(QStringLiteral("UNIT-7"), at(1, 9), 1.0, 72 * 3600));
    // Shares its base name with b.json and is expected below as that entry's report, not as an
    // entry of its own.
    write(dir.filePath(QStringLiteral("b.pdf")), "%PDF");
    write(dir.filePath(QStringLiteral("notes.txt")), "not a record");

    const std::vector<history::RunEntry> e = history::scanFolder(dir.path());
    // Eight files give six entries: the three runs, the second record of a run, the broken file
    // and the foreign one. The PDF and the text file add none.
    QCOMPARE(e.size(), std::size_t(6));
    QCOMPARE(e[0].startedMs, at(8, 9));
    QCOMPARE(e[1].startedMs, at(3, 9));
    QCOMPARE(e[2].startedMs, at(1, 9));
    // The second record of a run is well-formed JSON, yet it also counts as not readable, so code
    // that keeps only readable entries skips duplicates too.
    QVERIFY(!e[3].readable && !e[4].readable && !e[5].readable);
    // Neither file is named after the log, and a.json is the one kept. The message names the kept
    // file so that the user can find it.
    QCOMPARE(e[3].error, QStringLiteral("같은 실행의 기록이 이미 있습니다: a.json"));
    QCOMPARE(e[4].error, QStringLiteral("JSON이 아닙니다"));
    QCOMPARE(e[5].error, QStringLiteral("실행 기록이 아닙니다"));
    // The lines show paths with the platform's separators, while QTemporaryDir::filePath gives
    // forward slashes. The expected text has to be converted or it would differ on Windows.
    QCOMPARE(history::unusedLines(e),
             (QStringList{QDir::toNativeSeparators(dir.filePath(QStringLiteral("a_report.json"))) +
                              QStringLiteral(": 같은 실행의 기록이 이미 있습니다: a.json"),
                          QDir::toNativeSeparators(dir.filePath(QStringLiteral("broken.json"))) +
                              QStringLiteral(": JSON이 아닙니다"),
                          QDir::toNativeSeparators(dir.filePath(QStringLiteral("foreign.json"))) +
                              QStringLiteral(": 실행 기록이 아닙니다")}));

    // The start is shown in the record's own offset: midnight UTC at +09:00 reads 09:00, whatever
    // the zone of the machine running the test.
    QCOMPARE(history::cells(e[2]),
             (QStringList{QStringLiteral("2026-12-01 09:00 +09:00"), QStringLiteral("UNIT-7"),
                          QStringLiteral("김정비"), QStringLiteral("72시간 / 72시간"),
                          QStringLiteral("시험 시간 완료"), QStringLiteral("21"), QStringLiteral("합격"),
                          QString()}));
    // value() gives an empty string for an index past the end, so a missing column fails the
    // comparison instead of stopping the program on an assertion.
    QCOMPARE(history::cells(e[0]).value(3), QStringLiteral("- / 4시간 12분"));
    QCOMPARE(history::cells(e[0]).value(4), QStringLiteral("정지 버튼으로 종료"));
    QCOMPARE(e[0].endedBy, QStringLiteral("button"));
    // The stored path keeps forward slashes; only the lines for display are converted.
    QCOMPARE(e[0].report, dir.filePath(QStringLiteral("b.pdf")));
    QCOMPARE(history::cells(e[3]).value(4), QStringLiteral("같은 실행"));
    // An entry that can't be read has no start to show, so its first cell holds the file name
    // instead.
    QCOMPARE(history::cells(e[4]).value(0), QStringLiteral("broken.json"));
    QCOMPARE(history::cells(e[4]).value(4), QStringLiteral("읽을 수 없음"));
    // Titles and cells are separate lists matched by position, so a column added to one must be
    // added to the other.
    QCOMPARE(history::columnTitles().size(), history::cells(e[0]).size());
    QVERIFY(history::line(e[0]).startsWith(QStringLiteral("2026-12-08 09:00 +09:00  UNIT-7  김정비  ")));
}

void TestHistory::theFilterKeepsOneDeviceAndTheUnreadable() {
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("a.json")), record(QStringLiteral("UNIT-7"), at(1, 9), 1.0, 3600));
    write(dir.filePath(QStringLiteral("c.json")), record(QStringLiteral("UNIT-9"), at(3, 9), 1.0, 3600));
    // Valid JSON, but an array and not an object, so no device can be read from it.
    write(dir.filePath(QStringLiteral("x.json")), "[]");
    const std::vector<history::RunEntry> all = history::scanFolder(dir.path());
    // The UNIT-9 run is dropped. The file that can't be used stays, since its device is unknown
    // and it could belong to this one.
    const std::vector<history::RunEntry> seven = history::ofDevice(all, QStringLiteral("UNIT-7"));
    QCOMPARE(seven.size(), std::size_t(2));
    QCOMPARE(seven[0].deviceId, QStringLiteral("UNIT-7"));
    QVERIFY(!seven[1].readable);
    // An empty device number means no filter: both runs and the unusable file remain.
    QCOMPARE(history::ofDevice(all, QString()).size(), std::size_t(3));
}

void TestHistory::theTrendTableHoldsEachRunsRowsOldestFirst() {
    std::vector<history::RunEntry> e;
    // The newer run goes in first, so the order expected below has to come from trendCsv and not
    // from the input.
    e.push_back(history::readEntry(QStringLiteral("/nowhere/b.json"),
                                   record(QStringLiteral("UNIT-7"), at(8, 9), 1.25, std::nullopt)));
    e.push_back(history::readEntry(QStringLiteral("/nowhere/a.json"),
                                   record(QStringLiteral("UNIT-7"), at(1, 9), 1.0, 3600)));
    // Not usable as a record, so it must add no line to the table.
    e.push_back(history::readEntry(QStringLiteral("/nowhere/x.json"), "nonsense"));
    const QByteArray csv = history::trendCsv(e);
    // The three bytes are the UTF-8 byte order mark. They are cut off before the split, or the
    // first header field would not compare equal.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    // Splitting at LF leaves the CR at the end of each line, which is why the expected lines end
    // in \r.
    const QList<QByteArray> lines = csv.mid(3).split('\n');
    QCOMPARE(lines.value(0), QByteArray("started,log,device_id,row,median_s,p99_s,median_max_s,p99_max_s\r"));
    // Times and limits are written with three decimals. The two limits, 1.500 and 2.000, come from
    // the record itself, so each run keeps the limits it was judged by.
    QCOMPARE(lines.value(1),
             QStringLiteral("2026-12-01T09:00:00+09:00,M%1.TXT,UNIT-7,1원점,1.000,1.000,1.500,2.000\r")
                 .arg(at(1, 9))
                 .toUtf8());
    QCOMPARE(lines.value(2),
             QStringLiteral("2026-12-08T09:00:00+09:00,M%1.TXT,UNIT-7,1원점,1.250,1.250,1.500,2.000\r")
                 .arg(at(8, 9))
                 .toUtf8());
    QCOMPARE(lines.size(), 4); // the last line's CR LF leaves an empty end
}

void TestHistory::aRowsTrendHasEachRunThatHasItOldestFirst_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QList<qint64>>("starts");
    QTest::addColumn<QList<double>>("medians");
    QTest::addColumn<bool>("ownP99Limit");
    QTest::newRow("a row of two runs")
        << QStringLiteral("1원점") << QList<qint64>{at(1, 9), at(8, 9)} << QList<double>{1.0, 1.25} << true;
    QTest::newRow("a row of one run")
        << QStringLiteral("모션 2-5 R") << QList<qint64>{at(3, 9)} << QList<double>{0.8} << false;
    // A name that no run has gives an empty trend, not an error.
    QTest::newRow("a row of no run") << QStringLiteral("모션 9-9 L") << QList<qint64>{} << QList<double>{}
                                     << false;
}

void TestHistory::aRowsTrendHasEachRunThatHasItOldestFirst() {
    QFETCH(QString, row);
    QFETCH(QList<qint64>, starts);
    QFETCH(QList<double>, medians);
    QFETCH(bool, ownP99Limit);
    std::vector<history::RunEntry> e;
    e.push_back(history::readEntry(QStringLiteral("/nowhere/b.json"),
                                   record(QStringLiteral("UNIT-7"), at(8, 9), 1.25, std::nullopt)));
    e.push_back(
        history::readEntry(QStringLiteral("/nowhere/c.json"), record(QStringLiteral("UNIT-7"), at(3, 9), 0.8,
                                                                     3600, QStringLiteral("모션 2-5 R"))));
    // Has a row named "1원점" but no log, so it is no run record. If its row were counted, the trend
    // of "1원점" would have three points instead of two.
    e.push_back(history::readEntry(QStringLiteral("/nowhere/x.json"), "{\"rows\": [{\"name\": \"1원점\"}]}"));
    e.push_back(history::readEntry(QStringLiteral("/nowhere/a.json"),
                                   record(QStringLiteral("UNIT-7"), at(1, 9), 1.0, 3600)));
    // Every row once, in the order the runs met them, the oldest first.
    QCOMPARE(history::rowNames(e), (QStringList{QStringLiteral("1원점"), QStringLiteral("모션 2-5 R")}));

    const std::vector<history::TrendPoint> t = history::trendOf(e, row);
    // QCOMPARE leaves the function on a mismatch, so the loop below can't index past the end of
    // `starts` or `medians`.
    QCOMPARE(qsizetype(t.size()), starts.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        QCOMPARE(t[i].startedMs, starts[qsizetype(i)]);
        QCOMPARE(t[i].log, QStringLiteral("M%1.TXT").arg(starts[qsizetype(i)]));
        QCOMPARE(t[i].row.name, row);
        // Comparing optionals makes a missing figure fail, where a plain number could let it pass
        // as some default.
        QCOMPARE(t[i].row.medianS, std::optional<double>(medians[qsizetype(i)]));
        QCOMPARE(t[i].row.medianMaxS, std::optional<double>(1.5));
        QCOMPARE(t[i].row.p99MaxS.has_value(), ownP99Limit);
    }
}

void TestHistory::aRecordThatCannotBeUsedSaysWhy_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // empty: it reads
    // The error column is the exact text shown to the user, so rewording a message means changing
    // its row here.
    QTest::newRow("not JSON") << QByteArray("{\"log\": ") << "JSON이 아닙니다";
    QTest::newRow("JSON of something else") << QByteArray(R"({"name": "package"})") << "실행 기록이 아닙니다";
    QTest::newRow("a newer format, refused rather than read with blank figures")
        << QByteArray(R"({"format": 2, "log": "M.TXT", "runs": [{"rows": []}]})")
        << "알 수 없는 형식입니다 (format 2, 이 Morvik은 1까지 읽습니다)";
    // The text "1" is refused although the number 1 is accepted. The message keeps the quotes so
    // that the wrong type can be seen.
    QTest::newRow("a format as text") << QByteArray(R"({"format": "1", "log": "M.TXT"})")
                                      << "알 수 없는 형식입니다 (format \"1\", 이 Morvik은 1까지 읽습니다)";
    QTest::newRow("a format that is not whole")
        << QByteArray(R"({"format": 1.5, "log": "M.TXT"})")
        << "알 수 없는 형식입니다 (format 1.5, 이 Morvik은 1까지 읽습니다)";
    QTest::newRow("a start that is not a time") << QByteArray(R"({"log": "M.TXT", "started": "yesterday"})")
                                                << "시작 시각을 읽을 수 없습니다: yesterday";
    // A bare number is not taken as epoch seconds. The message must also show all its digits and
    // not an exponent form.
    QTest::newRow("a start that is a number") << QByteArray(R"({"log": "M.TXT", "started": 1797400000})")
                                              << "시작 시각을 읽을 수 없습니다: 1797400000";
    // One bad row refuses the whole record, though its first row is good. The position in the
    // message counts from 1: index 1 is reported as 2.
    QTest::newRow("a row without its name")
        << QByteArray(R"({"log": "M.TXT", "rows": [{"name": "1원점", "count": 3}, {"count": 3}]})")
        << "rows의 2번째 행을 읽을 수 없습니다";
    QTest::newRow("rows that are not a list")
        << QByteArray(R"({"log": "M.TXT", "rows": {}})") << "실행 기록이 아닙니다";
    QTest::newRow("this format reads") << QByteArray(R"({"format": 1, "log": "M.TXT", "rows": []})") << "";
    // The log alone is enough: format, start and rows may all be absent. A start that is present
    // but can't be read is still refused, as the rows above show.
    QTest::newRow("no format: a record of before formats reads") << QByteArray(R"({"log": "M.TXT"})") << "";
    // Ties the writer to the reader: a change to what runRecordJson writes that readEntry doesn't
    // accept fails here.
    QTest::newRow("what this program writes reads")
        << record(QStringLiteral("UNIT-7"), at(1, 9), 1.0, 3600) << "";
}

void TestHistory::aRecordThatCannotBeUsedSaysWhy() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const history::RunEntry e = history::readEntry(QStringLiteral("/nowhere/r.json"), bytes);
    QCOMPARE(e.error, error);
    // `readable` and `error` must agree: a record is usable exactly when there is no reason
    // against it.
    QCOMPARE(e.readable, error.isEmpty());
    // Only the path part goes through toNativeSeparators. The reason is appended afterwards, so it
    // is compared as it was given.
    if (!error.isEmpty())
        QCOMPARE(history::unusedLines({e}),
                 QStringList{QDir::toNativeSeparators(QStringLiteral("/nowhere/r.json: ")) + error});
}

void TestHistory::aRunIsCountedOnceByItsLogAndStart() {
    QTemporaryDir dir;
    const QByteArray run = record(QStringLiteral("UNIT-7"), at(1, 9), 1.0, 3600);
    // The log name without its .TXT ending. A record called this plus .json counts as the run's
    // own.
    const QString log = QStringLiteral("M%1").arg(at(1, 9));
    // The run's own record, a copy under a name that sorts before it, and another report of it.
    write(dir.filePath(log + QStringLiteral(".json")), run);
    write(dir.filePath(QStringLiteral("A copy.json")), run);
    write(dir.filePath(log + QStringLiteral("_report.json")), run);
    // Another run of the unit.
    write(dir.filePath(QStringLiteral("again.json")), record(QStringLiteral("UNIT-7"), at(2, 9), 1.0, 3600));
    // Four files, two runs. The record named after the log must win although "A copy.json" sorts
    // before it, so taking the first file by name is not enough.
    const std::vector<history::RunEntry> e = history::scanFolder(dir.path());
    QCOMPARE(e.size(), std::size_t(4));
    QCOMPARE(history::runsByDate(e).size(), std::size_t(2));
    // Index 0 is the run of 2 December, the newest; the kept record of the earlier run follows,
    // and the two duplicates come after all usable ones.
    QCOMPARE(e[1].path, dir.filePath(log + QStringLiteral(".json")));
    for (const std::size_t i : {std::size_t(2), std::size_t(3)}) {
        QVERIFY(e[i].duplicate);
        QCOMPARE(e[i].error, QStringLiteral("같은 실행의 기록이 이미 있습니다: %1.json").arg(log));
    }
    // Two runs of one row each give two lines. Counting the duplicates would make it 5 line ends
    // instead of 3.
    QCOMPARE(history::trendCsv(e).count('\n'), 3); // the header and one line a run
}

void TestHistory::timesAreWrittenWithTheirOffset_data() {
    QTest::addColumn<QString>("started");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("csv");
    QTest::newRow("Seoul") << "2026-12-01T09:00:00.000+09:00"
                           << "2026-12-01 09:00 +09:00"
                           << "2026-12-01T09:00:00+09:00";
    // Z is turned into a numeric offset, so every time with a known zone has the same form.
    QTest::newRow("UTC written as Z") << "2026-12-01T09:00:00Z"
                                      << "2026-12-01 09:00 +00:00"
                                      << "2026-12-01T09:00:00+00:00";
    // The offset is -12600 s. Rounding to whole hours, or putting the sign on the minutes as well,
    // would break this row.
    QTest::newRow("a half-hour offset west") << "2026-12-01T09:00:00.000-03:30"
                                             << "2026-12-01 09:00 -03:30"
                                             << "2026-12-01T09:00:00-03:30";
    // No offset in the record means none in the output; neither UTC nor the machine's zone is
    // filled in.
    QTest::newRow("a wall clock of no known zone, as written") << "2026-12-01T09:00:00.000"
                                                               << "2026-12-01 09:00"
                                                               << "2026-12-01T09:00:00";
}

void TestHistory::timesAreWrittenWithTheirOffset() {
    QFETCH(QString, started);
    QFETCH(QString, cell);
    QFETCH(QString, csv);
    // The row is needed because the trend table writes a line for each row of a run. With an empty
    // list there would be no second line to read the time from.
    const QByteArray bytes = R"({"log": "M.TXT", "started": ")" + started.toUtf8() +
                             R"(", "rows": [{"name": "1원점", "count": 1, "median_s": 1}]})";
    const history::RunEntry e = history::readEntry(QStringLiteral("/nowhere/r.json"), bytes);
    QVERIFY2(e.readable, qPrintable(e.error));
    QCOMPARE(history::cells(e).value(0), cell);
    QCOMPARE(QString::fromUtf8(history::trendCsv({e}).split('\n').value(1)).section(QLatin1Char(','), 0, 0),
             csv);
}

QTEST_APPLESS_MAIN(TestHistory)
#include "tst_history.moc"
