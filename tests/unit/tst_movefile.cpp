// Reading move files back: a run written by the move-file lines and read again gives the very
// rows the live table had, in any chunking; a file from before the motion and step columns; and
// hostile files, refused with their message or read with their bad lines counted by number; the
// runs a file holds told apart, repeated lines read once (told by their bytes, also where their
// hashes collide), times that go back named.
#include "manual/movecommand.h"
#include "rundata/csvline.h"
#include "rundata/movefile.h"
#include "rundata/movestats.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <ctime>

// QFETCH and addColumn carry values in a QVariant, which needs the type declared. It must stand
// before the first use as a column type.
Q_DECLARE_METATYPE(std::vector<quint64>)

class TestMoveFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void aRunReadBackGivesTheRowsOfTheLiveTable_data();
    void aRunReadBackGivesTheRowsOfTheLiveTable();
    void aFileWithoutMotionAndStepKeysRowsByCoordinatesAndSide();
    void hostileFilesAreRefusedOrTheirBadLinesCounted_data();
    void hostileFilesAreRefusedOrTheirBadLinesCounted();
    void aMissingFileIsRefused();
    void timesReadTheSameInAnyZone_data();
    void timesReadTheSameInAnyZone();
    void aFileContinuedUnderItsNameStartsARunTimedFromItsOwnStart();
    void runsRepeatsAndBackwardTimesAreToldApart_data();
    void runsRepeatsAndBackwardTimesAreToldApart();
    void aTravelTimeNoMoveCanTakeIsUnreadableWithItsReason();

private:
    // Removed with its contents when the test object goes. Tests that share a path write it anew
    // with Truncate, so one row's longer file leaves no tail behind in the next.
    QTemporaryDir m_dir;
};

namespace {
// 2026-12-16 07:09:07.045 UTC.
constexpr qint64 kWritten = 1797404947045;

// The column line as the program writes it, with its CR LF. Tests take the older form from it by
// cutting ",utc_offset", the last column, and the form without a line end by chopping two bytes.
QByteArray header() {
    return QByteArray(rundata::kCsvHeader);
}

// Moves of every kind, source and outcome, both sides, table motions that share coordinates,
// bytes that need quoting, and travel times that are not whole milliseconds.
std::vector<MoveRecord> aRun() {
    // The raw motions give their length of 5 explicitly, because the last one begins with a zero
    // byte that would otherwise end the text. In the file the fourth and fifth bytes are the side
    // and flag columns: here a comma and a quote, then a line feed and 0xE9, so those columns need
    // quoting or UTF-8.
    std::vector<manual::MoveCommand> commands = {
        manual::origin1Move(),
        manual::origin2Move(),
        manual::balanceMove(),
        manual::tableMove(9, 1, QString()),
        manual::tableMove(14, 1, QString()),
        manual::tableMove(20, 5, QString()),
        manual::motionMove(QByteArray("\x07\x07\x08R1", 5), QString()),
        manual::motionMove(QByteArray("\x07\x07\x08L1", 5), QString()),
        manual::motionMove(QByteArray("\x07\x07\x08,\"", 5), QString()),
        manual::motionMove(QByteArray("\x00\xff\x07\n\xe9", 5), QString()),
    };
    std::vector<MoveRecord> run;
    quint32 seed = 12345;
    // A fixed seed and unsigned arithmetic, which wraps at 2^32, give the same run each time, so a
    // failure can be repeated. Adding or moving a call to next() changes all the draws after it.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    double at = 0.5;
    for (int i = 0; i < 2000; ++i) {
        const manual::MoveCommand &cmd = commands[next() % commands.size()];
        MoveRecord r = manual::recordOf(cmd);
        r.source = MoveRecord::Source(next() % 3);
        const quint32 o = next() % 20;
        // 15 of 20 draws are Done. The other five, 15 to 19, become the enum values 0 to 4.
        r.outcome = o < 15 ? MoveRecord::Outcome::Done : MoveRecord::Outcome(o - 15); // every outcome
        // Drawn apart from the outcome, so a code may stand beside a move that is done, and the
        // reader must keep both as written.
        r.alarmCode = next() % 9 == 0 ? qint32(next() % 64) : 0;
        // Travel times as the counter gives them, to the nanosecond; every fourth lands near half a
        // millisecond, where rounding is decided.
        r.travelSeconds = r.outcome == MoveRecord::Outcome::Done ? 0.2 + (next() % 3000000000u) * 1e-9 : 0;
        if (i % 4 == 0 && r.outcome == MoveRecord::Outcome::Done)
            r.travelSeconds = (next() % 3000) / 1000.0 + 0.0005;
        // The step is at least 0.8 s, so times rise and no two lines are alike; the reader would
        // drop an equal line as a repeat and the counts would differ. The small extra part keeps
        // the times off whole milliseconds.
        at += 0.8 + (next() % 1000) * 1.3e-6;
        r.sinceStartSeconds = at;
        // The clock and the run time advance together from one origin, with the fraction below a
        // millisecond cut off, as the time column has three decimals.
        r.writtenMs = kWritten + qint64(at * 1000);
        run.push_back(r);
    }
    return run;
}

// The lines come from the formatter the program itself uses, so the round trip tests writer and
// reader against each other rather than against text typed in here.
QByteArray fileOf(const std::vector<MoveRecord> &run) {
    QByteArray out = header();
    rundata::CsvLineFormatter f;
    for (const MoveRecord &r : run)
        out += f.line(r);
    return out;
}

// QCOMPARE in a helper returns from the helper alone; the failure is recorded but the caller goes
// on. Call this last in a test, or check QTest::currentTestFailed() after it.
void compareTables(rundata::MoveTable &live, rundata::MoveTable &read) {
    // Compared first because the loop reads both tables by the live table's row numbers; a
    // mismatch returns here before a row that does not exist is asked for.
    QCOMPARE(read.rowCount(), live.rowCount());
    QCOMPARE(read.moves(), live.moves());
    for (int i = 0; i < live.rowCount(); ++i) {
        const rundata::MoveRow &a = live.row(i), &b = read.row(i);
        QCOMPARE(b.name, a.name);
        QCOMPARE(b.coordinates, a.coordinates);
        QCOMPARE(b.kind, a.kind);
        QCOMPARE(b.count, a.count);
        QCOMPARE(b.timeouts, a.timeouts);
        QCOMPARE(b.alarms, a.alarms);
        QCOMPARE(b.notSent, a.notSent);
        // Exact equality of the stored floats, though the file carries milliseconds. It holds only
        // if the live table rounds its times as the file does, so that a row's figures are the
        // same whether they come from the run or from its file.
        QVERIFY(b.at == a.at);
        QVERIFY(b.travel == a.travel);
        const rundata::RowFigures &fa = live.figures(i), &fb = read.figures(i);
        const double x[] = {fa.travel.min, fa.travel.median, fa.travel.p99,
                            fa.travel.max, fa.travel.mean,   fa.travel.stddev};
        const double y[] = {fb.travel.min, fb.travel.median, fb.travel.p99,
                            fb.travel.max, fb.travel.mean,   fb.travel.stddev};
        for (int k = 0; k < 6; ++k)
            QCOMPARE(y[k], x[k]);
        QCOMPARE(fb.drift, fa.drift);
    }
}
} // namespace

void TestMoveFile::initTestCase() {
    // The time column is local time; the files here are written and read for UTC.
    qputenv("TZ", "UTC");
    // A failure in initTestCase makes QtTest skip the tests, so none of them runs without a
    // directory to write to.
    QVERIFY(m_dir.isValid());
}

// A chunk of 0 stands for reading through readMoveFile. Single bytes put a break at each possible
// place: between CR and LF, inside a quoted field, and between the two bytes of a UTF-8 character.
void TestMoveFile::aRunReadBackGivesTheRowsOfTheLiveTable_data() {
    QTest::addColumn<int>("chunk");
    QTest::newRow("the whole file from its path") << 0;
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("seven bytes at a time") << 7;
    QTest::newRow("a page at a time") << 4096;
}

void TestMoveFile::aRunReadBackGivesTheRowsOfTheLiveTable() {
    QFETCH(int, chunk);
    const std::vector<MoveRecord> run = aRun();
    const QByteArray bytes = fileOf(run);
    rundata::MoveTable live, read;
    for (const MoveRecord &r : run)
        live.add(r);

    std::vector<MoveRecord> records;
    // Keeps the records one by one as well as in the table: the table groups moves into rows, and
    // a field lost on the way would not show there.
    auto sink = [&](const MoveRecord &r) {
        records.push_back(r);
        read.add(r);
    };
    rundata::MoveFileSummary summary;
    if (chunk == 0) {
        const QString path = m_dir.filePath(QStringLiteral("run.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        // Closed before it is read, so that the buffered bytes are on disk.
        f.close();
        QVERIFY(rundata::readMoveFile(path, sink, &summary));
    } else {
        rundata::MoveFileReader reader;
        for (qsizetype at = 0; at < bytes.size(); at += chunk)
            QVERIFY(reader.feed(bytes.constData() + at, std::min<qsizetype>(chunk, bytes.size() - at), sink));
        // Tells the reader that no more bytes come, which decides what a line still open at the
        // end is. The summary is taken after it.
        QVERIFY(reader.finish(sink));
        summary = reader.summary();
    }
    QCOMPARE(summary.error, QString());
    QCOMPARE(summary.unreadableLines, std::vector<quint64>());
    QCOMPARE(summary.records, quint64(run.size()));
    QCOMPARE(records.size(), run.size());
    for (std::size_t i = 0; i < run.size(); ++i) {
        const MoveRecord &a = run[i], &b = records[i];
        QCOMPARE(b.name, a.name);
        QCOMPARE(b.kind, a.kind);
        for (int k = 0; k < 5; ++k)
            QCOMPARE(b.boxes[k], a.boxes[k]);
        QCOMPARE(b.motion, a.motion);
        QCOMPARE(b.step, a.step);
        QCOMPARE(b.source, a.source);
        QCOMPARE(b.outcome, a.outcome);
        QCOMPARE(b.alarmCode, a.alarmCode);
        QCOMPARE(b.writtenMs, a.writtenMs);
        // The file holds three decimals while the run has nanoseconds, so both sides are rounded
        // by the same function. 1.2345678 s and its text 1.235 both give 1235.
        QCOMPARE(rundata::toMilliseconds(b.travelSeconds), rundata::toMilliseconds(a.travelSeconds));
    }
    compareTables(live, read);
}

// Without the motion column a row can't be told by its table number, so the name is made of the
// three coordinates, the flag and the side: 6, 8, 5, flag 0, side R gives "모션(6, 8, 5, 0) R". An
// origin keeps its own name, whatever its coordinates.
void TestMoveFile::aFileWithoutMotionAndStepKeysRowsByCoordinatesAndSide() {
    const QByteArray bytes = "time,elapsed_s,source,command,po1,po2,po3,side,flag,travel_s,outcome,alarm\r\n"
                             "2026-12-16 07:09:07.045,3.250,self,motion,6,8,5,R,0,1.200,done,\r\n"
                             "2026-12-16 07:09:09.000,5.000,manual,motion,7,7,8,L,1,,timeout,\r\n"
                             "2026-12-16 07:09:10.000,6.000,manual,origin1,1,1,7,R,0,2.000,done,\r\n";
    rundata::MoveTable t;
    rundata::MoveFileReader reader;
    QVERIFY(reader.feed(bytes.constData(), bytes.size(), [&t](const MoveRecord &r) { t.add(r); }));
    // The last line has its line end, so feed has handed over the three records already and finish
    // gets an empty sink.
    QVERIFY(reader.finish({}));
    QCOMPARE(reader.summary().records, quint64(3));
    QCOMPARE(t.rowCount(), 3);
    QCOMPARE(t.row(0).name, QStringLiteral("모션(6, 8, 5, 0) R"));
    QCOMPARE(t.row(0).travel, std::vector<float>{1.2f});
    QCOMPARE(t.row(0).at, std::vector<float>{3.25f});
    // The timed-out move has an empty travel_s; it counts under timeouts and still makes a row of
    // its own.
    QCOMPARE(t.row(1).name, QStringLiteral("모션(7, 7, 8, 1) L"));
    QCOMPARE(t.row(1).timeouts, quint64(1));
    QCOMPARE(t.row(2).name, QStringLiteral("1원점"));
}

void TestMoveFile::hostileFilesAreRefusedOrTheirBadLinesCounted_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // %1 is the file's path
    QTest::addColumn<quint64>("records");
    QTest::addColumn<std::vector<quint64>>("unreadable");
    // Good lines, each its own (a line that repeats another is read once): the i-th i seconds on.
    const auto goodAt = [](int i) {
        return QDateTime::fromMSecsSinceEpoch(kWritten + i * 1000LL, QTimeZone::utc())
                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                   .toLatin1() +
               ",3.250,self,motion,6,8,5,R,0,1.200,done,,9,1\r\n";
    };
    const QByteArray good = goodAt(0);
    // Lines of the form before utc_offset, under their own header; the offset's own rows below.
    const QByteArray h = header().replace(",utc_offset", "");
    const QByteArray h15 = header();
    const QByteArray good15 = good.chopped(2) + ",+09:00\r\n";
    const QByteArray good15b = goodAt(1).chopped(2) + ",+09:00\r\n";
    const QString wrongHeader =
        QStringLiteral("이동 기록 파일이 아닙니다 (첫 줄이 이동 기록의 머리글이 아님): %1");
    const QString binary = QStringLiteral("이동 기록 파일이 아닙니다 (글자가 아닌 이진 파일): %1");
    using L = std::vector<quint64>;
    auto bad = [&](const char *name, const QByteArray &line) {
        QTest::newRow(name) << h + good + line + goodAt(1) << QString() << quint64(2) << L{3};
    };

    QTest::newRow("empty") << QByteArray() << QStringLiteral("이동 기록 파일이 비어 있습니다: %1")
                           << quint64(0) << L{};
    QTest::newRow("wrong header: a column renamed")
        << QByteArray("time,elapsed,source,command,po1,po2,po3,side,flag,travel_s,outcome,alarm\r\n") + good
        << wrongHeader << quint64(0) << L{};
    QTest::newRow("wrong header: the journal, not its move file")
        << QByteArray("2026-12-16 07:09:07 1원점 이동 명령\r\n") << wrongHeader << quint64(0) << L{};
    QTest::newRow("wrong header: data without a header") << good + good << wrongHeader << quint64(0) << L{};
    QTest::newRow("binary: a picture")
        << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << binary << quint64(0) << L{};
    // 16 characters of two bytes each, hence 32; in this ASCII text one byte of each pair is zero.
    QTest::newRow("binary: the header as UTF-16")
        << QByteArray(reinterpret_cast<const char *>(u"time,elapsed_s\r\n"), 32) << binary << quint64(0)
        << L{};
    // 0xFE does not occur in UTF-8. With 5000 such bytes and no line end, the file has to be told
    // as binary without a first line to compare.
    QTest::newRow("binary: bytes that are not UTF-8, no line end")
        << QByteArray(5000, '\xfe') << binary << quint64(0) << L{};
    QTest::newRow("header only") << h << QString() << quint64(0) << L{};
    // A header cut before its line end is accepted, unlike a data line in the same state further
    // down: it can be compared whole with the known header.
    QTest::newRow("header still without its line end") << h.chopped(2) << QString() << quint64(0) << L{};
    QTest::newRow("a spreadsheet's byte-order mark and LF line ends")
        << QByteArray("\xEF\xBB\xBF") + h.chopped(2) + "\n" + good.chopped(2) + "\n"
        << QString() << quint64(1) << L{};
    // 13 fields where this header asks for 14; the next row has 15. A line is not filled up or cut
    // to fit.
    bad("too few fields", "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,1.200,done,,9\r\n");
    bad("too many fields", "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,1.200,done,,9,1,\r\n");
    bad("a blank line", "\r\n");
    bad("a bad travel time", "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,1.2x0,done,,9,1\r\n");
    bad("a travel time in exponent form",
        "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,1e3,done,,9,1\r\n");
    bad("a negative travel time", "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,-1.000,done,,9,1\r\n");
    bad("a travel time no move can take",
        "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,99999.999,done,,9,1\r\n");
    // The longest time-out is 60 s and the margin 5 s, so 65.000 is read, as the row after this
    // shows, and 65.001 is not.
    bad("a travel time just beyond the longest time-out and its margin",
        "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,65.001,done,,9,1\r\n");
    QTest::newRow("a travel time at the longest time-out and its margin")
        << h + good + "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,65.000,done,,9,1\r\n" + goodAt(2)
        << QString() << quint64(3) << L{};
    // The digits before the point exceed 2^64, so a reader that gathers them in a 64-bit integer
    // must stop before it overflows instead of taking the wrapped value.
    bad("a run time of more digits than any run has",
        "2026-12-16 07:09:08.000,36222222222222222222.5,self,motion,6,8,5,R,0,1.200,done,,9,1\r\n");
    bad("a bad run time", "2026-12-16 07:09:08.000,abc,self,motion,6,8,5,R,0,1.200,done,,9,1\r\n");
    bad("a coordinate over a byte",
        "2026-12-16 07:09:08.000,4.000,self,motion,256,8,5,R,0,1.200,done,,9,1\r\n");
    bad("a bad date", "2026-02-30 07:09:08.000,4.000,self,motion,6,8,5,R,0,1.200,done,,9,1\r\n");
    bad("a bad minute", "2026-12-16 07:60:08.000,4.000,self,motion,6,8,5,R,0,1.200,done,,9,1\r\n");
    bad("an unknown outcome", "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,1.200,finished,,9,1\r\n");
    bad("an unknown source", "2026-12-16 07:09:08.000,4.000,robot,motion,6,8,5,R,0,1.200,done,,9,1\r\n");
    bad("an unknown command", "2026-12-16 07:09:08.000,4.000,self,jump,6,8,5,R,0,1.200,done,,9,1\r\n");
    // Travel time and outcome must agree: a done move has a time, and a timed-out one, in the next
    // row, has none.
    bad("done without its travel time", "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,,done,,9,1\r\n");
    bad("a time-out with a travel time",
        "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,1.2,timeout,,9,1\r\n");
    bad("a motion without its step",
        "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,1.200,done,,9,\r\n");
    bad("a step outside the table",
        "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,1.200,done,,9,6\r\n");
    bad("a table motion on an origin",
        "2026-12-16 07:09:08.000,4.000,self,origin1,1,1,7,R,0,1.200,done,,9,1\r\n");
    bad("a side of two characters",
        "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,RL,0,1.200,done,,9,1\r\n");
    bad("broken quoting: a quote inside a plain field",
        "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R\",0,1.200,done,,9,1\r\n");
    bad("broken quoting: text after the closing quote",
        "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,\"R\"x,0,1.200,done,,9,1\r\n");
    // Counts as one bad line however long it is, and reading resumes at the line after it.
    bad("a line of 100,000 bytes", QByteArray(100000, 'x') + "\r\n");
    QTest::newRow("broken quoting: never closed, at the end of a line, takes the next line with it")
        << h + good + "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,1.200,done,,9,\"\r\n" + goodAt(1) +
               goodAt(2)
        << QString() << quint64(2) << L{3, 4};
    // The quoted line feed belongs to the side column, so this move covers two lines of the file
    // and is still one record. The flag is the two UTF-8 bytes of 0xE9.
    QTest::newRow("a quoted line break as the side byte is read")
        << h + "2026-12-16 07:09:08.000,4.000,manual,motion,0,255,7,\"\n\",\"\xC3\xA9\",1.000,done,,,\r\n" +
               good
        << QString() << quint64(2) << L{};
    QTest::newRow("a cut last line of a file being written")
        << h + good + good.left(40) << QString() << quint64(1) << L{3};
    // The fields are complete, yet a line counts once its end is there: in a file still being
    // written, a final "1" could be the start of a longer number.
    QTest::newRow("a last line cut just before its line end")
        << h + good + good.chopped(2) << QString() << quint64(1) << L{3};
    QTest::newRow("a line with its offset") << h15 + good15 << QString() << quint64(1) << L{};
    // One slip each: an hour of one digit, an hour out of range, no sign, 60 minutes, no colon,
    // and a letter in place of the offset. The line with its offset after it is still read.
    for (const char *offset : {"+9:00", "+19:00", "09:00", "+09:60", "+0900", "Z"})
        QTest::newRow(qPrintable(QStringLiteral("a bad offset: %1").arg(QLatin1String(offset))))
            << h15 + good15 + good.chopped(2) + ',' + offset + "\r\n" + good15b << QString() << quint64(2)
            << L{3};
    QTest::newRow("a line without its offset under the header that has it")
        << h15 + good15 + good + good15b << QString() << quint64(2) << L{3};
    // The header decides how many columns a line has. Under the old one with 12 columns, a line of
    // 14 is unreadable although its first twelve fields would fit.
    QTest::newRow("a file from before motion and step: a line of the new form is unreadable")
        << QByteArray("time,elapsed_s,source,command,po1,po2,po3,side,flag,travel_s,outcome,alarm\r\n") + good
        << QString() << quint64(0) << L{2};

    // The file is read in blocks: a line that the first block cuts is finished from the next, a
    // quoted one (read byte by byte) and an unreadable one alike. The lines before it fill the
    // block up to less than one line of its end.
    const qsizetype before = (rundata::kMoveFileBlock - h.size()) / good.size();
    // The division rounds down, so less than one good line of 69 bytes remains free in the first
    // block. The quoted line has 76 bytes and a good one 69, so either runs over the boundary.
    QByteArray filled = h;
    for (int i = 0; i < before; ++i)
        filled += goodAt(i);
    const QByteArray quoted =
        "2026-12-16 07:09:08.000,4.000,manual,motion,0,255,7,\"\n\",\"\xC3\xA9\",1.000,done,,,\r\n";
    QTest::newRow("a quoted line across the reader's block boundary")
        << filled + quoted + goodAt(before) + goodAt(before + 1) << QString() << quint64(before + 3) << L{};
    QTest::newRow("a plain line across the reader's block boundary")
        << filled + goodAt(before) + goodAt(before + 1) << QString() << quint64(before + 2) << L{};
    // The header and the good lines before it take before + 1 lines, so the bad one has the number
    // before + 2. The good line after it is the extra record.
    QTest::newRow("an unreadable line across the reader's block boundary")
        << filled + "2026-12-16 07:09:08.000,4.000,self,motion,6,8,5,R,0,1.200,done,,9\r\n" + goodAt(before)
        << QString() << quint64(before + 1) << L{quint64(before) + 2};
}

void TestMoveFile::hostileFilesAreRefusedOrTheirBadLinesCounted() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(quint64, records);
    QFETCH(std::vector<quint64>, unreadable);
    const QString path = m_dir.filePath(QStringLiteral("hostile.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
    f.close();
    quint64 seen = 0;
    rundata::MoveFileSummary summary;
    const bool ok = rundata::readMoveFile(
        path, [&seen](const MoveRecord &) { ++seen; }, &summary);
    // The path is filled in here because the directory's name is not known when the rows are made.
    // An empty text skips arg(), which would warn about a missing place marker.
    QCOMPARE(summary.error, error.isEmpty() ? QString() : error.arg(path));
    QCOMPARE(ok, error.isEmpty());
    QCOMPARE(summary.records, records);
    // The sink must have been called once per counted record, and not at all for a refused file.
    QCOMPARE(seen, records);
    QCOMPARE(summary.unreadableLines, unreadable);
}

// POSIX zone rules, which need no zone database. Their sign is the reverse of the usual one: KST-9
// is nine hours ahead of UTC.
void TestMoveFile::timesReadTheSameInAnyZone_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("Seoul") << QByteArray("KST-9");
    QTest::newRow("Berlin, summer time from 29 March 02:00") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3");
    QTest::newRow("New York, summer time from 8 March 02:00") << QByteArray("EST5EDT,M3.2.0,M11.1.0");
}

void TestMoveFile::timesReadTheSameInAnyZone() {
    QFETCH(QByteArray, zone);
    qputenv("TZ", zone);
    // Makes the C library take up the changed variable; without it, conversions could go on in the
    // zone set before.
    tzset();
    // Lines in the hours that summer time skips in Berlin and in New York: wall-clock times of an
    // older file are read as written, every one of them.
    const QByteArray older = header().replace(",utc_offset", "") +
                             "2026-03-29 02:30:00.000,1.000,self,origin1,1,1,7,R,0,1.000,done,,,\r\n"
                             "2026-03-08 02:30:00.000,2.000,self,origin1,1,1,7,R,0,1.000,done,,,\r\n";
    // A line with its offset names one instant wherever it is read.
    const QByteArray newer =
        header() + "2026-12-16 16:09:07.045,1.000,self,origin1,1,1,7,R,0,1.000,done,,,,+09:00\r\n";
    std::vector<qint64> times;
    const auto sink = [&times](const MoveRecord &r) { times.push_back(r.writtenMs); };
    rundata::MoveFileReader a, b;
    QVERIFY(a.feed(older.constData(), older.size(), sink) && a.finish(sink));
    QVERIFY(b.feed(newer.constData(), newer.size(), sink) && b.finish(sink));
    // Put back before the comparisons, since a failed one returns at once and the tests after it
    // expect UTC.
    qputenv("TZ", "UTC");
    tzset();
    QCOMPARE(a.summary().unreadableLines, std::vector<quint64>());
    // Without the offset column the times are wall-clock readings kept as if they were UTC, and
    // the summary says so. A caller must look at this flag before treating them as instants.
    QVERIFY(a.summary().wallClock);
    QVERIFY(!a.summary().utcOffsetSeconds);
    QVERIFY(!b.summary().wallClock);
    QCOMPARE(b.summary().utcOffsetSeconds, std::optional<qint32>(9 * 3600));
    // The two older lines keep 02:30 in each zone. 16:09:07.045 at +09:00 less nine hours is
    // 07:09:07.045 UTC, which is kWritten.
    QCOMPARE(times, (std::vector<qint64>{
                        QDateTime(QDate(2026, 3, 29), QTime(2, 30), QTimeZone::utc()).toMSecsSinceEpoch(),
                        QDateTime(QDate(2026, 3, 8), QTime(2, 30), QTimeZone::utc()).toMSecsSinceEpoch(),
                        kWritten}));
}

void TestMoveFile::aFileContinuedUnderItsNameStartsARunTimedFromItsOwnStart() {
    // The program started again under the same log name an hour later: elapsed_s starts at 0 again.
    const QByteArray bytes = header() +
                             "2026-12-16 07:00:00.000,100.000,self,origin1,1,1,7,R,0,1.000,done,,,,+00:00\r\n"
                             "2026-12-16 07:00:10.000,110.000,self,origin1,1,1,7,R,0,1.000,done,,,,+00:00\r\n"
                             "2026-12-16 08:00:10.000,0.500,self,origin1,1,1,7,R,0,1.000,done,,,,+00:00\r\n"
                             "2026-12-16 08:00:20.000,10.500,self,origin1,1,1,7,R,0,1.000,done,,,,+00:00\r\n";
    std::vector<rundata::MoveTable> runs(2);
    rundata::MoveFileReader reader;
    // run() is asked while the record is handed over, when it is the number of the run this record
    // belongs to. Two tables are made above, for the two runs expected here.
    const auto sink = [&](const MoveRecord &r) { runs[reader.run()].add(r); };
    QVERIFY(reader.feed(bytes.constData(), bytes.size(), sink) && reader.finish(sink));
    QCOMPARE(reader.summary().runs.size(), std::size_t(2));
    QCOMPARE(runs[0].row(0).at, (std::vector<float>{100.0f, 110.0f}));
    // The second run's first move was at 08:00:10.000 with 0.500 s elapsed, so its second 0 is
    // 08:00:09.500. Counted from the first run's start it would have been at more than 3600 s.
    QCOMPARE(runs[1].row(0).at, (std::vector<float>{0.5f, 10.5f}));
    // Each run's second 0 is its own.
    QCOMPARE(runs[1].originMs(), kWritten - 9 * 60 * 1000 - 7045 + 3600 * 1000 + 9500);
}

void TestMoveFile::runsRepeatsAndBackwardTimesAreToldApart_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::vector<quint64>>("runs"); // first line, last line and records of each
    QTest::addColumn<std::vector<quint64>>("duplicates");
    QTest::addColumn<std::vector<quint64>>("backward");
    using L = std::vector<quint64>;
    // The date, the command and the offset are fixed, so two lines are the same bytes exactly when
    // both arguments are.
    const auto line = [](const char *time, const char *elapsed) {
        return QByteArray("2026-12-16 ") + time + ',' + elapsed +
               ",self,origin1,1,1,7,R,0,1.000,done,,,,+00:00\r\n";
    };
    const QByteArray h = header();
    const QByteArray a = line("07:00:00.000", "100.000"), b = line("07:00:10.000", "110.000");
    const QByteArray c = line("07:00:20.000", "120.000"), d = line("07:00:30.000", "130.000");
    QTest::newRow("one run") << h + a + b << L{1, 3, 2} << L{} << L{};
    QTest::newRow("a header line within the file starts a run")
        << h + a + b + h + c + d << L{1, 3, 2, 4, 6, 2} << L{} << L{};
    QTest::newRow("a header of the older form within the file reads its lines in its columns")
        << h + a + header().replace(",utc_offset", "") + QByteArray(c).replace(",+00:00", "")
        << L{1, 2, 1, 3, 4, 1} << L{} << L{};
    QTest::newRow("elapsed_s that starts again starts a run")
        << h + a + b + line("08:00:00.000", "0.500") + line("08:00:10.000", "10.500") << L{1, 3, 2, 4, 5, 2}
        << L{} << L{};
    QTest::newRow("a file joined to itself is one run, its lines read once")
        << h + a + b + h + a + b << L{1, 6, 2} << L{5, 6} << L{};
    QTest::newRow("a file joined to itself and moves after it: one run")
        << h + a + b + h + a + b + c << L{1, 7, 3} << L{5, 6} << L{};
    QTest::newRow("a line written twice is read once") << h + a + a + b << L{1, 4, 2} << L{3} << L{};
    // The clock falls by a minute while elapsed_s rises from 100 to 110. It is the elapsed time
    // that tells runs apart, so the line stays in its run and is listed as backward.
    QTest::newRow("a time that goes back within a run is read and named")
        << h + a + line("06:59:00.000", "110.000") + c << L{1, 4, 3} << L{} << L{3};
    QTest::newRow("a repeat after a time went back is still found")
        << h + a + b + line("06:00:00.000", "115.000") + a + c << L{1, 6, 4} << L{5} << L{4};
    QTest::newRow("a cut last line belongs to the last run")
        << h + a + h + c + d.left(20) << L{1, 2, 1, 3, 5, 1} << L{} << L{};
    // More lines of one time than are compared one by one: each is looked up among all.
    QByteArray sameTime = h;
    for (int i = 0; i < 70; ++i)
        sameTime += line("07:00:00.000", QByteArray::number(100 + i).constData());
    QTest::newRow("many lines of one time are each read, a repeat of one of them once")
        << sameTime + line("07:00:00.000", "105") << L{1, 72, 70} << L{72} << L{};
}

void TestMoveFile::runsRepeatsAndBackwardTimesAreToldApart() {
    QFETCH(QByteArray, bytes);
    QFETCH(std::vector<quint64>, runs);
    QFETCH(std::vector<quint64>, duplicates);
    QFETCH(std::vector<quint64>, backward);
    // Lines are told apart by their bytes: where every line has the same hash, the same lines
    // are repeats, and no other.
    const rundata::MoveFileReader::LineHash hashes[] = {rundata::MoveFileReader::defaultLineHash,
                                                        [](const char *, qsizetype) { return quint64(7); }};
    // Any chunking gives the same, also where earlier lines are read again from the bytes (the
    // whole at once, and 13 at a time: 0 and -13) instead of kept, and for the file read from disk
    // (-1).
    const QString path = m_dir.filePath(QStringLiteral("runs.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    file.close();
    for (const rundata::MoveFileReader::LineHash hash : hashes)
        for (qsizetype chunk :
             {bytes.size(), qsizetype(1), qsizetype(13), qsizetype(0), qsizetype(-13), qsizetype(-1)}) {
            // readMoveFile takes no hash function, so reading from disk is tested with the
            // reader's own hash.
            if (chunk == -1 && hash != rundata::MoveFileReader::defaultLineHash)
                continue;
            rundata::MoveFileReader reader(QString(), hash);
            quint64 records = 0;
            const auto sink = [&](const MoveRecord &) { ++records; };
            rundata::MoveFileSummary fromDisk;
            if (chunk <= 0 && chunk != -1) {
                // Gives the reader a way to look at earlier bytes again by their offset, or a null
                // pointer where the range passes the end. The pointer goes straight into the
                // test's bytes, which must outlive the reader.
                reader.setLineSource([&bytes](qint64 offset, qsizetype size) {
                    return offset + size <= bytes.size() ? bytes.constData() + offset : nullptr;
                });
                // From here on the chunk is a plain size again: 0 becomes the whole length and -13
                // becomes 13. The check for -1 further down is unaffected, as that value does not
                // enter this branch.
                chunk = chunk == 0 ? bytes.size() : -chunk;
            }
            if (chunk == -1) {
                QVERIFY(rundata::readMoveFile(path, sink, &fromDisk));
            } else {
                for (qsizetype at = 0; at < bytes.size(); at += chunk)
                    QVERIFY(reader.feed(bytes.constData() + at, std::min(chunk, bytes.size() - at), sink));
                QVERIFY(reader.finish(sink));
            }
            const rundata::MoveFileSummary &s = chunk == -1 ? fromDisk : reader.summary();
            // Flattened in the order of the data column, so that one comparison covers the number
            // of runs and their spans.
            std::vector<quint64> spans;
            for (const rundata::MoveFileRun &r : s.runs)
                spans.insert(spans.end(), {r.firstLine, r.lastLine, r.records});
            QCOMPARE(spans, runs);
            QCOMPARE(s.duplicateLines, duplicates);
            QCOMPARE(s.backwardLines, backward);
            QCOMPARE(records, s.records);
        }
}

// The reason quotes the time as the file has it and names the limit of 60 s, and it carries its
// line number, so that it can be matched with the list of unreadable lines.
void TestMoveFile::aTravelTimeNoMoveCanTakeIsUnreadableWithItsReason() {
    const QByteArray bytes =
        header() + "2026-12-16 07:00:00.000,1.000,self,origin1,1,1,7,R,0,99999.999,done,,,,+00:00\r\n";
    rundata::MoveFileReader reader;
    QVERIFY(reader.feed(bytes.constData(), bytes.size(), {}) && reader.finish({}));
    QCOMPARE(reader.summary().unreadableLines, std::vector<quint64>{2});
    QCOMPARE(reader.summary().unreadableReasons.size(), std::size_t(1));
    QCOMPARE(reader.summary().unreadableReasons[0].line, quint64(2));
    QCOMPARE(reader.summary().unreadableReasons[0].reason,
             QStringLiteral("이동 시간 99999.999초가 가장 긴 시간 초과 60초보다 깁니다"));
}

void TestMoveFile::aMissingFileIsRefused() {
    const QString path = m_dir.filePath(QStringLiteral("nothing-here.csv"));
    rundata::MoveFileSummary summary;
    // The sink fails the test if it is called: a missing file must give an error text with its
    // path and no record.
    QVERIFY(!rundata::readMoveFile(
        path, [](const MoveRecord &) { QFAIL("no record"); }, &summary));
    QCOMPARE(summary.error, QStringLiteral("이동 기록 파일이 없습니다: %1").arg(path));
}

QTEST_GUILESS_MAIN(TestMoveFile)
#include "tst_movefile.moc"
