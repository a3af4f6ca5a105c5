// `morvik --report` as a factory script runs it, with no display: the exit status says the
// verdict (0 passed, 1 failed, 3 none) or that a file could not be used (2, with one line on
// stderr naming it); the PDF and the record are written beside each other, the record beside
// the move file lends them its facts, and --compare lays an earlier run beside. No verdict is given
// without evidence (a file of unreadable lines is refused, criteria that judge no row give none),
// and no file is lost: an output that is an input is refused, a failed write keeps the old file.
// A file of several runs is judged run by run (the last unless --run says), and a record beside
// the move file is taken only when it is that run's, else the terminal and the report say why.
#include "rundata/csvline.h"
#include "support/missingtool.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The folder comes from MORVIK_BINARY_DIR, which must be set before the test starts. With the
// variable unset the path becomes "/morvik", and initTestCase stops the run when no program exists
// there.
QString programPath() {
    return qEnvironmentVariable("MORVIK_BINARY_DIR") + QStringLiteral("/morvik");
}

// What one run of the program left behind. The status stays -1, with both texts empty, when the
// program did not start, crashed or outlasted its time. No expectation below uses -1, so such a
// run fails its test instead of passing for a verdict.
struct Result {
    int status = -1;
    QString out, err;
};

// zone: the TZ the program runs in, when given.
Result runMorvik(const QStringList &args, const QString &zone = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child must start as on a factory machine with no screen. A display or platform plugin
    // inherited from the developer's session would hide a program that still needs one.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // With no zone given the child inherits the test's own environment, so both read clock times
    // in the same zone. everyClockTimeSaysItsZone depends on overriding it.
    if (!zone.isEmpty())
        env.insert(QStringLiteral("TZ"), zone);
    p.setProcessEnvironment(env);
    p.start(programPath(), args);
    Result r;
    // A failed start and a run longer than 60 s both make the wait return false, and a crash is
    // caught by the second condition. Its exit code would mean nothing, so it is not read. A child
    // still running here is killed when p is destroyed.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Opening with WriteOnly empties a file that already exists. The result is false when the file
// does not open or when fewer bytes are accepted than were given, so callers wrap it in QVERIFY to
// stop before the program runs on half an input.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The first move's time of moveFile's runs: 2026-12-16 05:46:40 UTC.
constexpr qint64 kFirstMove = 1797400000000;

// A move file as the program writes it: origin 1 moves of 1.0 s and more, balance moves of 0.5 s,
// 3 s apart from startMs.
QByteArray moveFile(double slowdown, int moves = 40, qint64 startMs = kFirstMove) {
    QByteArray out(rundata::kCsvHeader);
    rundata::CsvLineFormatter format;
    for (int i = 0; i < moves; ++i) {
        MoveRecord r;
        r.kind = i % 2 ? rundata::MoveKind::Balance : rundata::MoveKind::Origin1;
        r.name = i % 2 ? QStringLiteral("발란스") : QStringLiteral("1원점");
        const char *boxes[] = {"1", "1", "7", "R", "0"};
        for (int b = 0; b < 5; ++b)
            r.boxes[b] = QLatin1String(boxes[b]);
        r.source = MoveRecord::Source::Self;
        // Steps of 3000 ms put the last of 40 moves 117 s after the first, at 05:48:37 UTC for the
        // default start. The records the tests lay beside the file must span these times to be
        // taken.
        r.writtenMs = startMs + i * 3000;
        r.sinceStartSeconds = i * 3.0;
        // The origin 1 times rise from 1.000 s at i = 0 to 1.095 s at i = 38, which gives a median
        // of (1.045 + 1.050) / 2 = 1.0475 s. A slowdown of 1.5 turns that into 1.57125 s and the
        // balance moves' 0.5 s into 0.75 s. Limits and expected figures throughout the tests are
        // chosen around these values.
        r.travelSeconds = (i % 2 ? 0.5 : 1.0 + i / 400.0) * slowdown;
        out += format.line(r);
    }
    return out;
}

// Move file lines of self-test moves that were never sent.
QByteArray notSentFile() {
    // Five readable lines that form an origin 1 row with no completed move. The travel time is
    // left unset, so limits have a row to look at but no time to measure. This differs from a file
    // without readable lines, which is refused.
    QByteArray out(rundata::kCsvHeader);
    rundata::CsvLineFormatter format;
    for (int i = 0; i < 5; ++i) {
        MoveRecord r;
        r.kind = rundata::MoveKind::Origin1;
        r.name = QStringLiteral("1원점");
        const char *boxes[] = {"1", "1", "7", "R", "0"};
        for (int b = 0; b < 5; ++b)
            r.boxes[b] = QLatin1String(boxes[b]);
        r.source = MoveRecord::Source::Self;
        r.outcome = MoveRecord::Outcome::NotSent;
        r.writtenMs = 1797400000000 + i * 3000;
        r.sinceStartSeconds = i * 3.0;
        out += format.line(r);
    }
    return out;
}

// A file that does not open reads as empty bytes, the same as an empty file. Comparisons before
// and after a run therefore mean something only for a file the test has put there itself.
QByteArray readBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A missing or unparsable record becomes an empty object. Lookups in it then give undefined
// values, which turn into an empty string, 0 or an empty array, so a check for a definite value
// fails without a separate test that the file exists.
QJsonObject readJson(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

// Needs pdftotext on the path. The layout option keeps table cells side by side on one line, which
// the patterns with spaces between columns rely on, and "-" sends the text to standard output. If
// the tool does not start the result is empty, so checks for text that must be present fail.
QString pdfText(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

// Each test runs the real program as a child process and then examines what it left: exit status,
// both output streams, the JSON record and the text of the PDF. initTestCase must run first, since
// it makes the shared inputs. Tests that need particular neighbours beside their move file build a
// folder of their own, so that they do not disturb one another.
class TestReportCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void exitStatusSaysTheVerdictOrWhichFileCannotBeUsed_data();
    void exitStatusSaysTheVerdictOrWhichFileCannotBeUsed();
    void theRecordBesideTheMoveFileLendsItsFacts();
    void anEarlierRunIsLaidBeside();
    void aMoveFileAloneSaysSoAndWhatItCannotKnow();
    void longFieldsGoOnToFurtherPagesAndNothingIsDrawnBelowOne();
    void noVerdictWithoutAJudgedRow_data();
    void noVerdictWithoutAJudgedRow();
    void theRecordsRowNamesAreTheOnesTheCriteriaTake();
    void anOutputThatIsAnInputIsRefusedAndNothingIsWritten_data();
    void anOutputThatIsAnInputIsRefusedAndNothingIsWritten();
    void aFailedWriteLeavesTheOldFilesAsTheyWere();
    void aFileOfTwoRunsIsJudgedRunByRun_data();
    void aFileOfTwoRunsIsJudgedRunByRun();
    void aRecordBesideIsTakenOnlyWhenItIsThisRunsRecord_data();
    void aRecordBesideIsTakenOnlyWhenItIsThisRunsRecord();
    void impossibleValuesAreSetAsideAndSaid();
    void anOutputThatIsNotThisRunsReportIsLeftAlone_data();
    void anOutputThatIsNotThisRunsReportIsLeftAlone();
    void aFullDiskLeavesTheOldReportAndNothingHalfWritten();
    void everyClockTimeSaysItsZone_data();
    void everyClockTimeSaysItsZone();

private:
    // Shared by the tests that use the common inputs, and removed with the object. No run.json may
    // appear beside run.csv here: the program looks for a record of the same base name, and
    // aMoveFileAloneSaysSoAndWhatItCannotKnow expects none. An output called run.pdf in this
    // folder would create one.
    QTemporaryDir m_dir;
};

// Qt Test calls this before the other tests and runs none of them if a check here fails. A missing
// program or an unwritable folder is thus reported once, at its cause.
void TestReportCommand::initTestCase() {
    QVERIFY(QFile::exists(programPath()));
    QVERIFY(m_dir.isValid());
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("run.csv")), moveFile(1.0)));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("slow.csv")), moveFile(1.5)));
    // Both rows of run.csv lie well under 2 s, with medians of 1.0475 s and 0.5 s, so these
    // criteria pass.
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("loose.json")), R"({"default": {"median_max_s": 2}})"));
    // The largest origin 1 times are 1.090 s and 1.095 s, so their 99th percentile exceeds 1.05 s
    // although the median of 1.0475 s does not. The failure therefore shows that the limit named
    // for one row and for p99 is the one applied.
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("strict.json")),
                      R"({"moves": {"1원점": {"p99_max_s": 1.05}}})"));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("broken.json")), R"({"default": {"median_max_s": -1}})"));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("header.csv")), "a,b,c\r\n1,2,3\r\n"));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("empty.csv")), ""));
    // Files in which no line reads: a header and garbage, a header and a cut-off line, and times
    // without their milliseconds (a spreadsheet's re-save).
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("garbage.csv")),
                      QByteArray(rundata::kCsvHeader) + "garbage\r\n\x01\x02,,\r\n"));
    // Splitting at the line feed leaves the carriage return on the piece, so adding the line feed
    // back restores the first move's line exactly. Its first 30 bytes then serve as a line whose
    // writing was interrupted.
    const QByteArray good = moveFile(1.0).split('\n').at(1) + '\n';
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("cut.csv")),
                      QByteArray(rundata::kCsvHeader) + good.left(30)));
    QByteArray resaved(rundata::kCsvHeader);
    // The header is skipped here because resaved already holds it. In a line that starts with date
    // and time, the first 19 characters reach to the seconds, as in "2026-12-16 14:46:40", and the
    // next four are the point and the milliseconds. Dropping characters 19 to 22 leaves the rest
    // of the line as it was.
    for (const QByteArray &line : moveFile(1.0).split('\n').mid(1)) {
        if (!line.isEmpty())
            resaved += line.left(19) + line.mid(23) + '\n';
    }
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("resaved.csv")), resaved));
    // Both rows that ran satisfy the default limit. The verdict hangs on the row named under
    // "moves", which run.csv does not contain.
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("missing.json")),
                      R"({"default": {"median_max_s": 2}, "moves": {"모션 3-2 L": {"moves_min": 100}}})"));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("drift.json")), R"({"default": {"drift_max_pct": 50}})"));
    // Eleven pieces are the header and ten moves, so each of the two rows has five. The join puts
    // no line feed after the last piece, and it is added so that the tenth move is a whole line.
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("short.csv")),
                      moveFile(1.0).split('\n').mid(0, 11).join('\n') + '\n'));
    // A reader that kept just the second "default" would lose the 0.1 s limit, which run.csv
    // exceeds, and would judge by no limit at all. The file has to be refused for the repeated
    // key.
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("twice.json")),
                      R"({"default":{"median_max_s":0.1},"default":{}})"));
}

// The first entry of args is the move file and the others are options or file names, all relative
// to the shared folder. A row fills either verdict or named: statuses 0, 1 and 3 come with a
// record to read, status 2 with a file to name.
void TestReportCommand::exitStatusSaysTheVerdictOrWhichFileCannotBeUsed_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("verdict"); // of the record; empty when nothing is written
    QTest::addColumn<QString>("named");   // the file stderr names; empty when stderr is empty
    const QString run = QStringLiteral("run.csv");
    const auto criteria = [](const char *file) {
        return QStringList{QStringLiteral("--criteria"), QLatin1String(file)};
    };
    QTest::newRow("within the criteria: passed") << (QStringList{run} + criteria("loose.json")) << 0 << "pass"
                                                 << "";
    QTest::newRow("over a row's limit: failed") << (QStringList{run} + criteria("strict.json")) << 1 << "fail"
                                                << "";
    // Without criteria there is nothing to judge by, yet the report is still written. Status 3
    // keeps a script from taking such a run for a pass.
    QTest::newRow("no criteria: no verdict") << QStringList{run} << 3 << "none"
                                             << "";
    QTest::newRow("a row the criteria name never ran: failed")
        << (QStringList{run} + criteria("missing.json")) << 1 << "fail"
        << "";
    // Five moves in a row are too few to judge drift. The limit is left unjudged, which gives no
    // verdict instead of a pass.
    QTest::newRow("a drift limit on rows of 5 moves: no verdict")
        << (QStringList{QStringLiteral("short.csv")} + criteria("drift.json")) << 3 << "none"
        << "";
    QTest::newRow("a move file that is not there") << QStringList{QStringLiteral("gone.csv")} << 2 << ""
                                                   << "gone.csv";
    QTest::newRow("a file that is not a move file") << QStringList{QStringLiteral("header.csv")} << 2 << ""
                                                    << "header.csv";
    QTest::newRow("an empty move file") << QStringList{QStringLiteral("empty.csv")} << 2 << ""
                                        << "empty.csv";
    QTest::newRow("a header and garbage: no readable move")
        << QStringList{QStringLiteral("garbage.csv")} << 2 << ""
        << "garbage.csv";
    QTest::newRow("a header and a cut-off line") << QStringList{QStringLiteral("cut.csv")} << 2 << ""
                                                 << "cut.csv";
    QTest::newRow("times without milliseconds") << QStringList{QStringLiteral("resaved.csv")} << 2 << ""
                                                << "resaved.csv";
    QTest::newRow("a comparison file with no readable move")
        << QStringList{run, QStringLiteral("--compare"), QStringLiteral("garbage.csv")} << 2 << ""
        << "garbage.csv";
    QTest::newRow("criteria with a key given twice") << (QStringList{run} + criteria("twice.json")) << 2 << ""
                                                     << "twice.json";
    QTest::newRow("criteria with a negative limit") << (QStringList{run} + criteria("broken.json")) << 2 << ""
                                                    << "broken.json";
    QTest::newRow("criteria that are not there") << (QStringList{run} + criteria("nowhere.json")) << 2 << ""
                                                 << "nowhere.json";
    QTest::newRow("a comparison file that is not there")
        << QStringList{run, QStringLiteral("--compare"), QStringLiteral("before.csv")} << 2 << ""
        << "before.csv";
}

// Builds the command line from the row's names, runs it, and then takes one of two paths. A usable
// input must leave a silent stderr, a record with the expected verdict and a titled PDF; an
// unusable one must leave a single line on stderr and no output.
void TestReportCommand::exitStatusSaysTheVerdictOrWhichFileCannotBeUsed() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, verdict);
    QFETCH(QString, named);
    // The row's tag names the output, so each row has its own PDF and record. The checks that
    // nothing was written would otherwise meet files left by an earlier row.
    const QString out =
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".pdf");
    // The four characters of ".pdf" give way to ".json", the name under which the program puts the
    // record beside the report.
    const QString record = out.left(out.size() - 4) + QStringLiteral(".json");
    QStringList full{QStringLiteral("--report")};
    // takeFirst removes the move file from args, so the loop below sees just the options and their
    // values. Words that start with two dashes pass unchanged and the rest become paths in the
    // shared folder.
    full << m_dir.filePath(args.takeFirst());
    for (int i = 0; i < args.size(); ++i)
        full << (args[i].startsWith(QLatin1String("--")) ? args[i] : m_dir.filePath(args[i]));
    full << QStringLiteral("-o") << out;

    const Result r = runMorvik(full);
    QCOMPARE(r.status, status);
    if (named.isEmpty()) {
        QCOMPARE(r.err, QString());
        QCOMPARE(readJson(record).value(QStringLiteral("verdict")).toString(), verdict);
        QVERIFY(pdfText(out).contains(QStringLiteral("이동 시간 시험 보고서")));
    } else {
        // One line, naming the file once and saying why.
        QVERIFY2(r.err.count(QLatin1Char('\n')) == 1 && r.err.endsWith(QLatin1Char('\n')), qPrintable(r.err));
        QVERIFY2(r.err.count(m_dir.filePath(named)) == 1, qPrintable(r.err));
        // The line must be more than four characters longer than the prefix and the path together.
        // A message that named the file and gave no reason would be too short.
        QVERIFY2(r.err.size() > QStringLiteral("morvik: ").size() + m_dir.filePath(named).size() + 4,
                 qPrintable(r.err));
        // Refusal has to come before any output. A leftover PDF or record could be mistaken for
        // the result of this run.
        QVERIFY(!QFile::exists(out));
        QVERIFY(!QFile::exists(record));
    }
}

void TestReportCommand::theRecordBesideTheMoveFileLendsItsFacts() {
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("M261216_070907.csv"));
    QVERIFY(writeFile(csv, moveFile(1.0)));
    // The base name and the "log" entry match the move file, and the span from 14:46:00 to
    // 14:50:00 at +09:00 encloses the moves from 14:46:40 to 14:48:37. These are what lets the
    // record be taken; aRecordBesideIsTakenOnlyWhenItIsThisRunsRecord changes them one at a time.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("M261216_070907.json")), R"({
        "log": "M261216_070907.TXT", "device_id": "SN 0042", "port": "/dev/ttyUSB0", "variant": "양손형",
        "started": "2026-12-16T14:46:00.000+09:00", "ended": "2026-12-16T14:50:00.000+09:00",
        "firmware": {"sp": "SP V24.03", "bp": "BP V24.02"},
        "tests": [{"kind": "self", "label": "Self 테스트(최대) 동작 중...", "ended_by": "alarm"}],
        "alarms": [{"code": 3, "count": 2}], "rows": [],
        "lines_not_written": {"moves": {"failed": 37, "waiting": 0, "lost": 2,
                                        "since": "2026-12-16T14:02:05.000+09:00"}}})"));
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    QCOMPARE(runMorvik({QStringLiteral("--report"), csv, QStringLiteral("-o"), out}).status, 3);
    const QJsonObject r = readJson(dir.filePath(QStringLiteral("out.json")));
    QCOMPARE(r.value(QStringLiteral("device_id")).toString(), QStringLiteral("SN 0042"));
    QCOMPARE(r.value(QStringLiteral("tests"))[0][QStringLiteral("ended_by")].toString(),
             QStringLiteral("alarm"));
    // The record beside the file has an empty "rows" list, yet the new one holds two. Rows are
    // worked out from the moves and not copied from the record that lends its facts.
    QCOMPARE(r.value(QStringLiteral("rows")).toArray().size(), 2);
    const QString text = pdfText(out);
    // The first four texts are copied from the record. The fifth is not written in it, since the
    // record gives its alarm as a code and a count, so the report has to supply the words itself.
    for (const QString &expected :
         {QStringLiteral("SN 0042"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("양손형"),
          QStringLiteral("SP V24.03"), QStringLiteral("플레이트 재시작 이상")})
        QVERIFY2(text.contains(expected), qPrintable(expected));
    // What the move file could not take while the run went on, in this machine's time.
    const QString since = QDateTime::fromString(QStringLiteral("2026-12-16T14:02:05+09:00"), Qt::ISODate)
                              .toLocalTime()
                              .toString(QStringLiteral("HH:mm"));
    // The time in "since" is 14:02 at +09:00, but the report prints it in the zone of the machine
    // that reads it. The expected hour is converted the same way, or the test would pass in one
    // zone alone.
    const QString notWritten = QStringLiteral("이동 파일: 기록 실패 37줄, %1부터, 잃은 줄 2").arg(since);
    QVERIFY2(text.contains(notWritten), qPrintable(text));
    QCOMPARE(
        r.value(QStringLiteral("lines_not_written"))[QStringLiteral("moves")][QStringLiteral("lost")].toInt(),
        2);
}

// The slower run is the one reported and run.csv is the reference. Both files hold the same moves,
// one with its times multiplied by 1.5, so the change is +50 % at the median as well as at the
// 99th percentile. A comparison gives no verdict by itself, hence status 3.
void TestReportCommand::anEarlierRunIsLaidBeside() {
    const QString out = m_dir.filePath(QStringLiteral("compared.pdf"));
    const Result r = runMorvik({QStringLiteral("--report"), m_dir.filePath(QStringLiteral("slow.csv")),
                                QStringLiteral("--compare"), m_dir.filePath(QStringLiteral("run.csv")),
                                QStringLiteral("-o"), out});
    QCOMPARE(r.status, 3);
    const QString text = pdfText(out);
    QVERIFY2(text.contains(QStringLiteral("비교: 기준 run.csv, 이번 slow.csv")), qPrintable(text.left(3000)));
    // Every move took half as long again.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("1원점\\s+1.04\\d+\\s+1.57\\d+\\s+\\+50.0 %"))),
             qPrintable(text.left(3000)));
    // The record holds the comparison too, row by row.
    const QJsonArray comparison = readJson(m_dir.filePath(QStringLiteral("compared.json")))
                                      .value(QStringLiteral("comparison"))
                                      .toArray();
    QCOMPARE(comparison.size(), 2);
    const QJsonObject origin = comparison[0].toObject();
    QCOMPARE(origin.value(QStringLiteral("name")).toString(), QStringLiteral("1원점"));
    QCOMPARE(origin.value(QStringLiteral("median_change_pct")).toDouble(), 50.0);
    QCOMPARE(origin.value(QStringLiteral("p99_change_pct")).toDouble(), 50.0);
    // The origin 1 values are above 1 s in both runs, the smallest being the reference median of
    // 1.0475 s. A key that is absent would read as 0 and fail here.
    for (const char *key : {"median_s", "ref_median_s", "p99_s", "ref_p99_s"})
        QVERIFY2(origin.value(QLatin1String(key)).toDouble() > 1.0, key);
}

// run.csv has no record beside it, so the report can use just the moves and the options given on
// the command line. Facts that would come from a record must be shown as unknown, not as zero or
// "none".
void TestReportCommand::aMoveFileAloneSaysSoAndWhatItCannotKnow() {
    const QString out = m_dir.filePath(QStringLiteral("alone.pdf"));
    const Result r =
        runMorvik({QStringLiteral("--report"), m_dir.filePath(QStringLiteral("run.csv")),
                   QStringLiteral("--operator"), QStringLiteral("김 반장"), QStringLiteral("--device-id"),
                   QStringLiteral("PMD-7"), QStringLiteral("-o"), out});
    QCOMPARE(r.status, 3);
    const QString text = pdfText(out);
    // Sections count from 0, so this is the second line of the page's text. The notice has to
    // stand at the top, where a reader meets it before the figures.
    const QString first = text.section(QLatin1Char('\n'), 1, 1).trimmed();
    QCOMPARE(first, QStringLiteral(
                        "이동 기록 파일만으로 만든 보고서: 시험 설정, 펌웨어, 통신 끊김 기록은 없습니다"));
    for (const QString &unknown :
         {QStringLiteral("명령 횟수"), QStringLiteral("총 동작 시간"), QStringLiteral("펌웨어"),
          QStringLiteral("테스트 설정"), QStringLiteral("통신 포트")})
        QVERIFY2(text.contains(QRegularExpression(unknown + QStringLiteral("\\s+알 수 없음"))),
                 qPrintable(unknown));
    // What the file does show: moves by source, the first and last move.
    for (const QString &shown :
         {QStringLiteral("Self 테스트 40회"), QStringLiteral("첫 이동"), QStringLiteral("마지막 이동"),
          QStringLiteral("김 반장"), QStringLiteral("PMD-7")})
        QVERIFY2(text.contains(shown), qPrintable(shown));
    // These are the texts a report would carry if a missing fact were read as no test, an unticked
    // option or a duration of zero. They would be claims the move file cannot support.
    for (const QString &untrue : {QStringLiteral("자동 테스트가 없었습니다"), QStringLiteral("☐ 알람 무시"),
                                  QStringLiteral("0:00:00"), QStringLiteral("실행 시간")})
        QVERIFY2(!text.contains(untrue), qPrintable(untrue));
    // The plots' time axis is the clock, as the window's: the ticks read the times of the moves.
    QVERIFY(text.contains(QStringLiteral("시각")));
    const QJsonObject record = readJson(m_dir.filePath(QStringLiteral("alone.json")));
    QCOMPARE(record.value(QStringLiteral("operator")).toString(), QStringLiteral("김 반장"));
    QCOMPARE(record.value(QStringLiteral("device_id")).toString(), QStringLiteral("PMD-7"));
    // A key that is absent gives an undefined value, for which isNull is false. The record must
    // therefore contain "cycles" with an explicit null, which tells its reader that the count is
    // unknown.
    QVERIFY(record.value(QStringLiteral("cycles")).isNull());
    QVERIFY(!record.value(QStringLiteral("morvik_version")).toString().isEmpty());
}

void TestReportCommand::longFieldsGoOnToFurtherPagesAndNothingIsDrawnBelowOne() {
    // Thousands of unreadable lines: their numbers fill pages.
    QTemporaryDir dir;
    QByteArray bytes = moveFile(1.0);
    for (int i = 0; i < 6000; ++i)
        bytes += "not a move\r\n";
    const QString csv = dir.filePath(QStringLiteral("noisy.csv"));
    QVERIFY(writeFile(csv, bytes));
    const QString out = dir.filePath(QStringLiteral("noisy.pdf"));
    QCOMPARE(runMorvik({QStringLiteral("--report"), csv, QStringLiteral("-o"), out}).status, 3);
    const QString text = pdfText(out);
    QVERIFY2(text.contains(QStringLiteral("6041")), "the last unreadable line's number");
    // pdftotext ends a page with a form feed, so three of them mean that the list of numbers went
    // on over at least three pages.
    QVERIFY(text.count(QLatin1Char('\f')) >= 3);
    // Every word lies inside its page.
    QProcess p;
    // The bbox option writes each word with its coordinates. They are measured downwards from the
    // top of the page, so yMax is the lower edge of a word and must not exceed the page height.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), out, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    const QString boxes = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""));
    const QRegularExpression word(QStringLiteral("yMax=\"([\\d.]+)\""));
    const double height = page.match(boxes).captured(2).toDouble();
    // An A4 page is about 842 points high. A pattern that found no page would give a height of 0,
    // and this check reports that directly instead of blaming the first word. The first page's
    // height is used for the whole document.
    QVERIFY(height > 800);
    int words = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext(); ++words) {
        const double y = it.next().captured(1).toDouble();
        QVERIFY2(y <= height, qPrintable(QString::number(y)));
    }
    // More words than unreadable lines must have been measured. Without this count, an empty
    // listing would pass the loop with nothing checked.
    QVERIFY(words > 6000);
}

// Each row brings its own move file and criteria as bytes. Beside the status it gives the sentence
// the PDF must contain, because a missing or failed verdict has to be explained to the person who
// reads the report.
void TestReportCommand::noVerdictWithoutAJudgedRow_data() {
    QTest::addColumn<QByteArray>("moves");
    QTest::addColumn<QByteArray>("criteria");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("why"); // in the PDF
    QTest::newRow("empty criteria judge nothing")
        << moveFile(1.0) << QByteArray("{}") << "none" << 3 << "판정: 판정 없음 (판정할 이동이 없습니다)";
    // No move was sent, so there are no timeouts and a limit of 0 would be met on paper. The row
    // still fails, because a row with no completed move offers no evidence for a pass.
    QTest::newRow("a count limit on rows that never completed a move fails")
        << notSentFile() << QByteArray(R"({"default":{"timeouts_max":0}})") << "fail" << 1
        << "1원점: 완료 0회";
    QTest::newRow("a travel limit on rows that never completed a move fails")
        << notSentFile() << QByteArray(R"({"default":{"median_max_s":5}})") << "fail" << 1
        << "1원점: 완료 0회";
    // The 40 moves divide into 20 per row, so 21 is the smallest minimum that fails. The next row
    // asks for exactly 20 and passes, which fixes the limit as inclusive.
    QTest::newRow("too few moves for moves_min fail")
        << moveFile(1.0) << QByteArray(R"({"default":{"moves_min":21}})") << "fail" << 1
        << "1원점: 완료 20회, 기준 21회 이상";
    QTest::newRow("enough moves pass")
        << moveFile(1.0) << QByteArray(R"({"default":{"moves_min":20}})") << "pass" << 0 << "판정: 합격";
    // Ten moves leave five per row. The median limit of 5 s is met, but drift cannot be judged on
    // so few, and one unjudged limit is enough to withhold the pass that the median alone would
    // give.
    QTest::newRow("a drift limit not judged on any row: none, with the rows and why")
        << moveFile(1.0).split('\n').mid(0, 11).join('\n') + '\n'
        << QByteArray(R"({"default":{"median_max_s":5,"drift_max_pct":50}})") << "none" << 3
        << "판정: 판정 없음 (판정하지 못한 기준이 있습니다: 1원점, 1원점 발란스)";
    // The named row has an empty set of limits, so nothing could be exceeded. Being named is
    // enough to require that it ran.
    QTest::newRow("a row named in the criteria that never ran fails, named")
        << moveFile(1.0) << QByteArray(R"({"default":{"median_max_s":5},"moves":{"모션 3-2 L":{}}})")
        << "fail" << 1 << "판정: 불합격 (기준에 있는 행이 실행되지 않았습니다: 모션 3-2 L)";
}

void TestReportCommand::noVerdictWithoutAJudgedRow() {
    QFETCH(QByteArray, moves);
    QFETCH(QByteArray, criteria);
    QFETCH(QString, verdict);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("run.csv"));
    const QString limits = dir.filePath(QStringLiteral("limits.json"));
    QVERIFY(writeFile(csv, moves));
    QVERIFY(writeFile(limits, criteria));
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    const Result r = runMorvik(
        {QStringLiteral("--report"), csv, QStringLiteral("--criteria"), limits, QStringLiteral("-o"), out});
    QCOMPARE(r.status, status);
    const QJsonObject record = readJson(dir.filePath(QStringLiteral("out.json")));
    QCOMPARE(record.value(QStringLiteral("verdict")).toString(), verdict);
    const QString text = pdfText(out);
    QFETCH(QString, why);
    // Layout mode pads and breaks lines to follow the page. Folding runs of white space into
    // single spaces lets a sentence match even where the PDF wraps it.
    QVERIFY2(text.simplified().contains(why), qPrintable(text.left(3000)));
    // Guards against a report that prints a pass beside another verdict in the record. The word
    // for a failed verdict does not contain this text, since its extra syllable stands right after
    // the colon and space.
    QVERIFY(!text.contains(QStringLiteral("판정: 합격")) || verdict == QLatin1String("pass"));
}

// A criteria file written with the row names of a run's record names every row of that run: the
// record (and the PDF) write a row's name as the criteria read it.
void TestReportCommand::theRecordsRowNamesAreTheOnesTheCriteriaTake() {
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("run.csv"));
    QVERIFY(writeFile(csv, moveFile(1.0)));
    const QString out = dir.filePath(QStringLiteral("first.pdf"));
    QCOMPARE(runMorvik({QStringLiteral("--report"), csv, QStringLiteral("-o"), out}).status, 3);
    QJsonObject moves;
    const QString text = pdfText(out);
    for (const QJsonValue &row :
         readJson(dir.filePath(QStringLiteral("first.json")))[QStringLiteral("rows")].toArray()) {
        // The limit of 5 s is far above the longest travel time of 1.095 s. The second run can
        // therefore fail just on the names, if one from the record is not recognised in the
        // criteria.
        moves.insert(row[QStringLiteral("name")].toString(),
                     QJsonObject{{QStringLiteral("median_max_s"), 5}});
        QVERIFY(text.contains(row[QStringLiteral("name")].toString()));
    }
    // Equal names would overwrite each other in the object. Two entries show that the origin and
    // balance rows have different names.
    QCOMPARE(moves.size(), 2);
    const QString limits = dir.filePath(QStringLiteral("limits.json"));
    QVERIFY(writeFile(limits, QJsonDocument(QJsonObject{{QStringLiteral("moves"), moves}}).toJson()));
    const QString again = dir.filePath(QStringLiteral("again.pdf"));
    // Status 0 needs both rows to be found and judged. A name the program did not recognise would
    // count as a row that never ran and give status 1.
    QCOMPARE(runMorvik({QStringLiteral("--report"), csv, QStringLiteral("--criteria"), limits,
                        QStringLiteral("-o"), again})
                 .status,
             0);
    const QJsonObject record = readJson(dir.filePath(QStringLiteral("again.json")));
    QCOMPARE(record.value(QStringLiteral("missing_rows")).toArray(), QJsonArray());
    QCOMPARE(record.value(QStringLiteral("verdict")).toString(), QStringLiteral("pass"));
}

void TestReportCommand::anOutputThatIsAnInputIsRefusedAndNothingIsWritten_data() {
    QTest::addColumn<QString>("output"); // -o, in the run's folder
    QTest::addColumn<QString>("victim"); // the input it would have replaced
    QTest::newRow("the move file itself") << "run.csv"
                                          << "run.csv";
    // The path given with -o harms nothing by itself. The record derived from it, limits.json, is
    // the criteria file, so the second output has to be checked as well as the first.
    QTest::newRow("a PDF whose record would replace the criteria") << "limits.pdf"
                                                                   << "limits.json";
    QTest::newRow("the compared file") << "before.csv"
                                       << "before.csv";
    // The two paths differ as text but lead to the same file. Comparing the strings would miss
    // this, so the files themselves must be compared; the folder "sub" exists so that the path
    // resolves.
    QTest::newRow("the move file by another path") << "sub/../run.csv"
                                                   << "run.csv";
    // The record the program wrote beside the move file lends the report its facts.
    QTest::newRow("a PDF whose record would replace the run's record") << "run.pdf"
                                                                       << "run.json";
}

// All the possible victims are passed as inputs at once, so the rows differ in the output path
// alone. The victim's bytes and the folder's listing are taken before the run and must be equal
// after it.
void TestReportCommand::anOutputThatIsAnInputIsRefusedAndNothingIsWritten() {
    QFETCH(QString, output);
    QFETCH(QString, victim);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("run.csv")), moveFile(1.0)));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("before.csv")), moveFile(1.5)));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("limits.json")), R"({"default": {"median_max_s": 2}})"));
    // This record has no start or end time, and such a record is not used for the report. It is
    // protected all the same, because it stands beside the move file under the run's name.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("run.json")), R"({"log": "run.TXT", "port": "COM3"})"));
    const QByteArray before = readBytes(dir.filePath(victim));
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
    const Result r = runMorvik({QStringLiteral("--report"), dir.filePath(QStringLiteral("run.csv")),
                                QStringLiteral("--criteria"), dir.filePath(QStringLiteral("limits.json")),
                                QStringLiteral("--compare"), dir.filePath(QStringLiteral("before.csv")),
                                QStringLiteral("-o"), dir.filePath(output)});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.count(QLatin1Char('\n')) == 1, qPrintable(r.err));
    QCOMPARE(readBytes(dir.filePath(victim)), before);
    // entryList sorts by name, so equal lists mean that no file was added or removed. This catches
    // a PDF written before the record's path was refused, and a temporary file left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), filesBefore);
}

void TestReportCommand::aFailedWriteLeavesTheOldFilesAsTheyWere() {
    // A disk that fills up: the shell's file-size limit makes every write past 4 KB fail (its
    // signal ignored, so the write returns the error as a full disk's does); a report is larger.
    if (QStandardPaths::findExecutable(QStringLiteral("sh")).isEmpty())
        SKIP_WITHOUT_TOOL("sh", "no shell to set a file-size limit");
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("run.csv"));
    QVERIFY(writeFile(csv, moveFile(1.0)));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const QString json = dir.filePath(QStringLiteral("out.json"));
    // The old files are this run's own report and record, which a new report may replace.
    QCOMPARE(runMorvik({QStringLiteral("--report"), csv, QStringLiteral("-o"), pdf}).status, 3);
    const QByteArray oldPdf = readBytes(pdf), oldJson = readBytes(json);
    QProcess p;
    // The word after the script becomes $0 and the remaining ones $@, so exec replaces the shell
    // with the program and its arguments. The limit and the ignored signal both survive exec.
    // Without the trap the program would be killed by the signal and could not report the failed
    // write.
    p.start(QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\""),
             programPath(), QStringLiteral("--report"), csv, QStringLiteral("-o"), pdf});
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(err.count(QLatin1Char('\n')) == 1 && err.count(pdf) == 1, qPrintable(err));
    // Both old files must be intact, not just the PDF. A new record beside an old report would
    // describe a different run of the program than the one on the page.
    QCOMPARE(readBytes(pdf), oldPdf);
    QCOMPARE(readBytes(json), oldJson);
    // No temporary file is left beside them.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

void TestReportCommand::aFileOfTwoRunsIsJudgedRunByRun_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("reports"); // "name:verdict" of each report written
    QTest::addColumn<QString>("said");        // on the terminal and in each report
    // A passing run of 40 moves, then a week later a failing run of 10 appended under a header
    // of its own: pooled, the first run's moves hold every median under its limit.
    QTest::newRow("the last run unless told, said so")
        << QStringList{} << 1 << QStringList{QStringLiteral("report:fail")}
        << QStringLiteral("이 파일의 실행 2개 중 마지막");
    QTest::newRow("the first run by its number")
        << QStringList{QStringLiteral("--run"), QStringLiteral("1")} << 0
        << QStringList{QStringLiteral("report:pass")} << QStringLiteral("이 파일의 실행 2개 중 1번째");
    // One exit status has to speak for two verdicts, a pass and a fail, so it takes the worse. The
    // reports get a number in their names, because a shared name would let the second replace the
    // first.
    QTest::newRow("every run, the worst decides")
        << QStringList{QStringLiteral("--run"), QStringLiteral("all")} << 1
        << QStringList{QStringLiteral("report-1:pass"), QStringLiteral("report-2:fail")}
        << QStringLiteral("이 파일의 실행 2개 중");
    QTest::newRow("a run the file does not hold")
        << QStringList{QStringLiteral("--run"), QStringLiteral("3")} << 2 << QStringList{}
        << QStringLiteral("이동 기록 파일에 실행이 2개뿐입니다 (3번째를 고름)");
}

void TestReportCommand::aFileOfTwoRunsIsJudgedRunByRun() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QStringList, reports);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("two.csv"));
    QVERIFY(writeFile(csv, moveFile(1.0) + moveFile(1.5, 10, kFirstMove + 7 * 86400000LL)));
    const QString limits = dir.filePath(QStringLiteral("limits.json"));
    QVERIFY(writeFile(limits, R"({"default": {"median_max_s": 1.2}})"));
    const Result r =
        runMorvik(QStringList{QStringLiteral("--report"), csv, QStringLiteral("--criteria"), limits,
                              QStringLiteral("-o"), dir.filePath(QStringLiteral("report.pdf"))} +
                  args);
    QCOMPARE(r.status, status);
    // A refused run number is an error and goes to stderr. The note about which run was chosen
    // accompanies a finished report and goes to standard output.
    QVERIFY2((status == 2 ? r.err : r.out).contains(said), qPrintable(r.out + r.err));
    for (const QString &report : reports) {
        const QString name = report.section(QLatin1Char(':'), 0, 0);
        const QJsonObject record = readJson(dir.filePath(name + QStringLiteral(".json")));
        QCOMPARE(record.value(QStringLiteral("verdict")).toString(), report.section(QLatin1Char(':'), 1));
        // The record lists every run of the file with its span.
        const QJsonArray runs = record.value(QStringLiteral("file_runs")).toArray();
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0][QStringLiteral("first_line")].toInt(), 1);
        QCOMPARE(runs[0][QStringLiteral("last_line")].toInt(), 41);
        QCOMPARE(runs[0][QStringLiteral("moves")].toInt(), 40);
        QCOMPARE(runs[1][QStringLiteral("first_line")].toInt(), 42);
        QCOMPARE(runs[1][QStringLiteral("last_line")].toInt(), 52);
        QCOMPARE(runs[1][QStringLiteral("moves")].toInt(), 10);
        // The record says which run it covers, and the count of moves must be that run's own: 40
        // for the first and 10 for the second. A sum of 50 would mean that the runs were mixed.
        const int moves = record.value(QStringLiteral("file_run")).toInt() == 1 ? 40 : 10;
        QCOMPARE(record.value(QStringLiteral("moves_by_source"))[QStringLiteral("self")].toInt(), moves);
        QVERIFY(pdfText(dir.filePath(name + QStringLiteral(".pdf"))).contains(said));
    }
    // The expected list is empty just for the run number the file does not hold. The loop above
    // then checks nothing, so the absence of a PDF is checked here.
    if (reports.isEmpty())
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
}

void TestReportCommand::aRecordBesideIsTakenOnlyWhenItIsThisRunsRecord_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("notUsed"); // why it was not taken; empty when it was
    // The moves run from 14:46:40 to 14:48:37 in Seoul.
    const QByteArray times =
        R"("started": "2026-12-16T14:46:00.000+09:00", "ended": "2026-12-16T14:50:00.000+09:00")";
    const QString head = QStringLiteral("옆의 실행 기록 M261216_070907.json을 쓰지 않았습니다: ");
    QTest::newRow("this run's record") << R"({"log": "M261216_070907.TXT", )" + times + "}" << QString();
    QTest::newRow("another log's record") << R"({"log": "M261201_000000.TXT", )" + times + "}"
                                          << head + QStringLiteral("다른 로그 M261201_000000.TXT의 기록");
    // The name of the log matches, but the hour from 15:00 to 16:00 begins after the last move at
    // 14:48:37. A matching name is not enough; the times have to agree too.
    QTest::newRow("a record of another time")
        << QByteArray(R"({"log": "M261216_070907.TXT", "started": "2026-12-16T15:00:00.000+09:00",
                         "ended": "2026-12-16T16:00:00.000+09:00"})")
        << head + QStringLiteral("이동(");
    QTest::newRow("a record that ends before it starts")
        << QByteArray(R"({"log": "M261216_070907.TXT", "started": "2026-12-16T14:50:00.000+09:00",
                         "ended": "2026-12-16T14:46:00.000+09:00"})")
        << head + QStringLiteral("기록의 끝 ");
    QTest::newRow("a record without times")
        << QByteArray(R"({"log": "M261216_070907.TXT"})") << head + QStringLiteral("기록에 시각이 없어");
    // This is valid JSON but an array, so it parses and still has no fields to read. It must be
    // reported as unreadable and not as a record without times.
    QTest::newRow("not a record") << QByteArray("[1, 2]")
                                  << head + QStringLiteral("실행 기록으로 읽을 수 없음");
}

void TestReportCommand::aRecordBesideIsTakenOnlyWhenItIsThisRunsRecord() {
    QFETCH(QByteArray, record);
    QFETCH(QString, notUsed);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("M261216_070907.csv"));
    QVERIFY(writeFile(csv, moveFile(1.0)));
    // The device name is a marker: it reaches the output just when the record was used. It goes in
    // right after the opening brace, at index 1; the row that is an array has no brace and stays
    // as it is.
    QByteArray withDevice = record;
    if (withDevice.startsWith('{'))
        withDevice.insert(1, R"("device_id": "DEV-OTHER", )");
    QVERIFY(writeFile(dir.filePath(QStringLiteral("M261216_070907.json")), withDevice));
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    const Result r = runMorvik({QStringLiteral("--report"), csv, QStringLiteral("-o"), out});
    QCOMPARE(r.status, 3);
    const QJsonObject written = readJson(dir.filePath(QStringLiteral("out.json")));
    const QString text = pdfText(out);
    if (notUsed.isEmpty()) {
        QCOMPARE(written.value(QStringLiteral("device_id")).toString(), QStringLiteral("DEV-OTHER"));
        // The key must be present with an explicit null when the record was taken, since isNull is
        // false for an absent key.
        QVERIFY(written.value(QStringLiteral("record_not_used")).isNull());
        QVERIFY2(!r.out.contains(QStringLiteral("쓰지 않았습니다")), qPrintable(r.out));
        return;
    }
    // The moves alone are reported, and the terminal, the record and the report say why.
    QCOMPARE(written.value(QStringLiteral("device_id")).toString(), QString());
    // With the record set aside, the report must declare itself as made from moves alone, just as
    // if no record had been there. Keeping a few facts of the rejected record would mix two runs.
    QVERIFY(written.value(QStringLiteral("moves_only")).toBool());
    QVERIFY2(r.out.startsWith(notUsed), qPrintable(r.out));
    QVERIFY2(written.value(QStringLiteral("record_not_used")).toString().startsWith(notUsed),
             qPrintable(written.value(QStringLiteral("record_not_used")).toString()));
    // The first 30 characters reach to just after the file name, so the PDF is searched for the
    // opening of the note. The particular reason is checked in full on the terminal and in the
    // record above.
    QVERIFY2(text.simplified().contains(notUsed.simplified().left(30)), qPrintable(text.left(2000)));
    QVERIFY(!text.contains(QStringLiteral("DEV-OTHER")));
}

void TestReportCommand::impossibleValuesAreSetAsideAndSaid() {
    QTemporaryDir dir;
    // A file joined to itself (lines 42 to 82 repeat 1 to 41), then a travel time of 99999.999 s
    // (line 83) and a move whose time is earlier than the one before it (line 84).
    rundata::CsvLineFormatter format;
    MoveRecord r;
    r.kind = rundata::MoveKind::Origin1;
    r.name = QStringLiteral("1원점");
    const char *boxes[] = {"1", "1", "7", "R", "0"};
    for (int b = 0; b < 5; ++b)
        r.boxes[b] = QLatin1String(boxes[b]);
    r.source = MoveRecord::Source::Self;
    r.sinceStartSeconds = 200;
    r.writtenMs = kFirstMove + 200000;
    r.travelSeconds = 99999.999;
    QByteArray bytes = moveFile(1.0) + moveFile(1.0) + format.line(r);
    r.sinceStartSeconds = 201;
    r.writtenMs = kFirstMove + 10000;
    r.travelSeconds = 1.0;
    bytes += format.line(r);
    const QString csv = dir.filePath(QStringLiteral("joined.csv"));
    QVERIFY(writeFile(csv, bytes));
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    const Result result = runMorvik({QStringLiteral("--report"), csv, QStringLiteral("-o"), out});
    QCOMPARE(result.status, 3);
    const QJsonObject record = readJson(dir.filePath(QStringLiteral("out.json")));
    QCOMPARE(record.value(QStringLiteral("moves_by_source"))[QStringLiteral("self")].toInt(), 41);
    // A repeated header normally begins a new run. Here the lines after it are the same moves
    // again, so the file must still count as one run.
    QCOMPARE(record.value(QStringLiteral("file_runs")).toArray().size(), 1);
    QCOMPARE(record.value(QStringLiteral("duplicate_lines")).toArray().size(), 40);
    QCOMPARE(record.value(QStringLiteral("duplicate_lines"))[0].toInt(), 43);
    QCOMPARE(record.value(QStringLiteral("unreadable_lines")).toArray(), QJsonArray{83});
    QCOMPARE(record.value(QStringLiteral("unreadable_reasons"))[0][QStringLiteral("line")].toInt(), 83);
    QCOMPARE(record.value(QStringLiteral("backward_lines")).toArray(), QJsonArray{84});
    const QString reason = QStringLiteral("줄 83: 이동 시간 99999.999초가 가장 긴 시간 초과 60초보다 깁니다");
    const QString repeated = QStringLiteral("똑같은 줄 40개는 한 번만 읽었습니다 (줄 번호): 43, 44,");
    const QString backward = QStringLiteral("시각이 앞 줄보다 이른 줄 1개 (줄 번호): 84");
    const QString text = pdfText(out).simplified();
    // The three remarks must be on the terminal and in the PDF alike. A reader who has just the
    // printed report has to learn that lines were left out of its figures.
    for (const QString &said : {reason, repeated, backward}) {
        QVERIFY2(result.out.contains(said), qPrintable(result.out));
        QVERIFY2(text.contains(said), qPrintable(said));
    }
}

// --force decides between two kinds of refusal. It may replace a file that is not this run's
// report, but an input of the run and a symbolic link stay refused with it. Status 3 marks the
// rows where the report was written, because no criteria are given.
void TestReportCommand::anOutputThatIsNotThisRunsReportIsLeftAlone_data() {
    QTest::addColumn<QStringList>("args"); // after --report B.csv; names in the run's folder
    QTest::addColumn<QString>("victim");   // the file that must keep its bytes, or be replaced
    QTest::addColumn<int>("status");
    QTest::newRow("another run's move file") << QStringList{"-o", "A.csv"} << "A.csv" << 2;
    QTest::newRow("another run's move file, forced") << QStringList{"-o", "A.csv", "--force"} << "A.csv" << 3;
    // A.csv is the comparison, and A.json beside it is that run's record. The output A.pdf would
    // put its own record at exactly that path.
    QTest::newRow("the compared run's record")
        << QStringList{"--compare", "A.csv", "-o", "A.pdf"} << "A.json" << 2;
    QTest::newRow("the compared run's record, forced")
        << QStringList{"--compare", "A.csv", "-o", "A.pdf", "--force"} << "A.json" << 2;
    QTest::newRow("another run's report") << QStringList{"-o", "A_report.pdf"} << "A_report.pdf" << 2;
    QTest::newRow("this run's own report again") << QStringList{"-o", "B_report.pdf"} << "B_report.pdf" << 3;
    QTest::newRow("a symbolic link to a file") << QStringList{"-o", "link.pdf"} << "notes.txt" << 2;
    QTest::newRow("a symbolic link to a file, forced")
        << QStringList{"-o", "link.pdf", "--force"} << "notes.txt" << 2;
    // Here linked.pdf does not exist yet and would be harmless to write. Its record would be
    // linked.json, which is a link to the notes.
    QTest::newRow("a record that is a symbolic link") << QStringList{"-o", "linked.pdf"} << "notes.txt" << 2;
}

void TestReportCommand::anOutputThatIsNotThisRunsReportIsLeftAlone() {
    QFETCH(QStringList, args);
    QFETCH(QString, victim);
    QFETCH(int, status);
    QTemporaryDir dir;
    const auto at = [&dir](const char *name) { return dir.filePath(QLatin1String(name)); };
    QVERIFY(writeFile(at("B.csv"), moveFile(1.0)));
    QVERIFY(writeFile(at("A.csv"), moveFile(1.5)));
    QVERIFY(writeFile(at("notes.txt"), "the operator's notes\n"));
    QVERIFY(QFile::link(at("notes.txt"), at("link.pdf")));
    QVERIFY(QFile::link(at("notes.txt"), at("linked.json")));
    // Reports Morvik wrote: A's, and B's own from an earlier --report; A's run record.
    QCOMPARE(
        runMorvik({QStringLiteral("--report"), at("A.csv"), QStringLiteral("-o"), at("A_report.pdf")}).status,
        3);
    QCOMPARE(
        runMorvik({QStringLiteral("--report"), at("B.csv"), QStringLiteral("-o"), at("B_report.pdf")}).status,
        3);
    // The renamed record now stands beside A.csv under its base name and plays the part of A's run
    // record. The copy puts A_report.json back, so A's report keeps its own record as well.
    QVERIFY(QFile::rename(at("A_report.json"), at("A.json")));
    QVERIFY(QFile::copy(at("A.json"), at("A_report.json")));
    const QByteArray before = readBytes(dir.filePath(victim));
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files | QDir::System);

    QStringList full{QStringLiteral("--report"), at("B.csv")};
    // Words with a leading dash are options and pass unchanged; the others become paths in this
    // folder. A single dash is enough to look for, since "-o" is among them.
    for (const QString &a : args)
        full << (a.startsWith(QLatin1Char('-')) ? a : dir.filePath(a));
    const Result r = runMorvik(full);
    QVERIFY2(r.status == status, qPrintable(r.err));
    if (status == 2) {
        QVERIFY2(r.err.count(QLatin1Char('\n')) == 1, qPrintable(r.err));
        QCOMPARE(readBytes(dir.filePath(victim)), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System), filesBefore);
    } else {
        // Replaced by B's report (the same bytes again for B's own, written in the same second).
        QVERIFY(readBytes(dir.filePath(victim)).startsWith("%PDF-"));
    }
    // Writing through a link would change the notes, while renaming a finished file onto the path
    // would turn the link into an ordinary file. Both the target's bytes and the link are checked,
    // in every row of the table.
    QCOMPARE(readBytes(at("notes.txt")), QByteArray("the operator's notes\n"));
    QVERIFY(QFileInfo(at("link.pdf")).isSymLink());
}

void TestReportCommand::aFullDiskLeavesTheOldReportAndNothingHalfWritten() {
    // A small disk of its own (a tmpfs in a mount namespace of the test's own) holds the run's
    // old report and record, with room left for more than half of a new report but not all of it
    // (the end of a file written in buffered pieces is what a careless writer misses).
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("no unshare to make a small disk");
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("run.csv"));
    QVERIFY(writeFile(csv, moveFile(1.0)));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("disk")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("old")));
    const QString old = dir.filePath(QStringLiteral("old"));
    // The old report is first made on the ordinary disk, where there is room for it. Its size sets
    // the sizes of the small disks, and the script copies it onto each of them.
    QCOMPARE(
        runMorvik({QStringLiteral("--report"), csv, QStringLiteral("-o"), old + QStringLiteral("/out.pdf")})
            .status,
        3);
    const qint64 pdfSize = QFileInfo(old + QStringLiteral("/out.pdf")).size();
    // More than 24 KB means at least seven pages of 4 KB, so the loop below tries six or more
    // amounts of free space, from 8 KB to 28 KB or beyond. A smaller report would leave too few
    // cases to be telling.
    QVERIFY2(pdfSize > 24 * 1024, qPrintable(QString::number(pdfSize)));
    // The old files take whole 4 KB pages. Each disk leaves room beside them for 8 KB up to the
    // whole new PDF (but not its record): a careless writer fails silently somewhere among them.
    const auto pagesKB = [](qint64 bytes) { return (bytes + 4095) / 4096 * 4; };
    // The two files are rounded up separately, because they do not share a page: 30000 bytes take
    // 32 KB and 5000 bytes take 8 KB. Adding the bytes before rounding could make the disk too
    // small for the copy.
    const qint64 oldKB = pagesKB(pdfSize) + pagesKB(QFileInfo(old + QStringLiteral("/out.json")).size());
    QStringList frees;
    QString expected;
    // For each disk the script must print the status, the sorted listing and "same". The listing
    // holds the filler and the two old files, so a temporary file left by the program would show
    // up as an extra line.
    for (qint64 free = 8; free <= pagesKB(pdfSize); free += 4) {
        frees << QString::number(free);
        expected += QStringLiteral("status 2\nfill\nout.json\nout.pdf\nsame\n");
    }
    // Each disk has 128 KB beyond the old files. The filler takes 128 less the wanted space, so
    // free = 8 means 120 KB of filler; the sum needs free to stay within 128. $1 is the folder for
    // the disks, $2 the old files, $3 the program and $4 the move file. Exit code 97 is kept for a
    // disk that could not be made or mounted.
    const QString script = QStringLiteral(
        "for free in %1; do d=\"$1/$free\"; mkdir \"$d\" && mount -t tmpfs -o size=%2k tmpfs \"$d\" || exit "
        "97; "
        "cp \"$2\"/out.pdf \"$2\"/out.json \"$d\"/ || exit 98; "
        "dd if=/dev/zero of=\"$d\"/fill bs=1k count=$((128 - free)) 2>/dev/null; "
        "\"$3\" --report \"$4\" -o \"$d\"/out.pdf 2>>\"$1\"/../err; echo \"status $?\"; ls -A \"$d\"; "
        "cmp -s \"$d\"/out.pdf \"$2\"/out.pdf && cmp -s \"$d\"/out.json \"$2\"/out.json && echo same; done");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program is started by the script here and not by runMorvik, so the display variables
    // have to be removed again.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    // The r option maps the user to root inside a new user namespace, which permits the mount, and
    // m gives it a mount namespace of its own. The small disks vanish with that namespace and need
    // no unmounting. The "sh" after the script fills $0, so the folders begin at $1.
    p.start(QStringLiteral("unshare"),
            {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
             script.arg(frees.join(QLatin1Char(' '))).arg(oldKB + 128), QStringLiteral("sh"),
             dir.filePath(QStringLiteral("disk")), old, programPath(), csv});
    QVERIFY(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // A system that forbids such namespaces or mounts cannot run this test, and that says nothing
    // about the program. The test is then skipped instead of failed.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() == 97 || out.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no tmpfs in a mount namespace of our own here: ") +
                         QString::fromUtf8(p.readAllStandardError())));
    QCOMPARE(out, expected);
    // One line each, naming the file it could not write.
    const QString err = QString::fromUtf8(readBytes(dir.filePath(QStringLiteral("err"))));
    // The lines of all the runs are collected in one file. As many lines as disks, and as many
    // mentions of an output file, show that each failure was told once and with its path.
    QVERIFY2(err.count(QLatin1Char('\n')) == frees.size() &&
                 err.count(QStringLiteral("/out.")) == frees.size(),
             qPrintable(err));
}

void TestReportCommand::everyClockTimeSaysItsZone_data() {
    QTest::addColumn<QString>("offset"); // the file's utc_offset column; empty for an older file without
    QTest::addColumn<QString>("zone");   // the reader's TZ
    QTest::addColumn<QString>("label");  // the zone the plots' clock axis names
    QTest::addColumn<bool>("said");      // the terminal says the file was read in the reader's zone
    // The reader's zone is New York but the file says +09:00. The file's own offset must win, and
    // there is nothing to announce.
    QTest::newRow("a file's own offset, read elsewhere") << "+09:00"
                                                         << "America/New_York"
                                                         << "UTC+09:00" << false;
    QTest::newRow("an older file read in Seoul") << ""
                                                 << "Asia/Seoul"
                                                 << "UTC+09:00" << true;
    // The moves are in December, when New York is on standard time, so the offset is -05:00 and
    // not the summer's -04:00.
    QTest::newRow("an older file read in New York") << ""
                                                    << "America/New_York"
                                                    << "UTC-05:00" << true;
}

void TestReportCommand::everyClockTimeSaysItsZone() {
    QFETCH(QString, offset);
    QFETCH(QString, zone);
    QFETCH(QString, label);
    QFETCH(bool, said);
    // Two runs of the file (a header line again) and every one reported: the note comes once.
    QByteArray bytes = moveFile(1.0) + moveFile(1.0, 10, kFirstMove + 86400000LL);
    // An offset counts just where it ends a line, so a similar text elsewhere in the line stays
    // untouched. The header does not match, as its last column is a name.
    static const QRegularExpression lineOffset(QStringLiteral(",[+-]\\d\\d:\\d\\d\r\n"));
    QString text = QString::fromUtf8(bytes);
    // An older file lacks the column in the header and in the lines, so both have to go. In the
    // other case the offset written on this machine is replaced by the row's, which makes the file
    // the same kind of input whatever zone the test runs in.
    if (offset.isEmpty()) {
        text.remove(QStringLiteral(",utc_offset"));
        text.replace(lineOffset, QStringLiteral("\r\n"));
    } else {
        text.replace(lineOffset, QLatin1Char(',') + offset + QStringLiteral("\r\n"));
    }
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("clock.csv"));
    QVERIFY(writeFile(csv, text.toUtf8()));
    const QString out = dir.filePath(QStringLiteral("clock.pdf"));
    const Result r = runMorvik({QStringLiteral("--report"), csv, QStringLiteral("--run"),
                                QStringLiteral("all"), QStringLiteral("-o"), out},
                               zone);
    QCOMPARE(r.status, 3);
    const QString note = QDir::toNativeSeparators(csv) +
                         QStringLiteral(": 파일에 시간대가 없어 이 컴퓨터의 시간대(%1)로 읽음\n").arg(label);
    // Both runs are read from the same file, so the note about its zone must not be repeated for
    // the second. The next check looks for part of the sentence, so a file with its own offset may
    // not bring up the note in another form either.
    QCOMPARE(r.out.count(note), said ? 1 : 0);
    QVERIFY2(!r.out.contains(QStringLiteral("시간대가 없어")) || said, qPrintable(r.out));
    for (const QString &pdf : {QStringLiteral("clock-1.pdf"), QStringLiteral("clock-2.pdf")}) {
        const QString shown = pdfText(dir.filePath(pdf));
        QVERIFY2(shown.contains(QStringLiteral("시각 (") + label + QLatin1Char(')')), qPrintable(shown));
    }
}

// The test itself gets a core application without a graphical part. It can run on the same
// machines without a display for which the command is meant.
QTEST_GUILESS_MAIN(TestReportCommand)
#include "tst_reportcommand.moc"
