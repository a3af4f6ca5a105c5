// `morvik --report` as a factory script runs it, with no display: the exit status says the
// verdict (0 passed or none, 1 failed) or that a file could not be used (2, with one line on
// stderr naming it); the PDF and the record are written beside each other, the record beside
// the move file lends them its facts, and --compare lays an earlier run beside.
#include "stats/csvline.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString programPath() {
    return qEnvironmentVariable("MORVIK_BINARY_DIR") + QStringLiteral("/morvik");
}

struct Result {
    int status = -1;
    QString out, err;
};

Result runMorvik(const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(programPath(), args);
    Result r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A move file as the program writes it: origin 1 moves of 1.0 s and more, balance moves of 0.5 s.
QByteArray moveFile(double slowdown) {
    QByteArray out(stats::kCsvHeader);
    stats::CsvLineFormatter format;
    for (int i = 0; i < 40; ++i) {
        MoveRecord r;
        r.kind = i % 2 ? manual::MoveKind::Balance : manual::MoveKind::Origin1;
        r.name = i % 2 ? QStringLiteral("발란스") : QStringLiteral("1원점");
        const char *boxes[] = {"1", "1", "7", "R", "0"};
        for (int b = 0; b < 5; ++b)
            r.boxes[b] = QLatin1String(boxes[b]);
        r.source = MoveRecord::Source::Self;
        r.writtenMs = 1797400000000 + i * 3000;
        r.sinceStartSeconds = i * 3.0;
        r.travelSeconds = (i % 2 ? 0.5 : 1.0 + i / 400.0) * slowdown;
        out += format.line(r);
    }
    return out;
}

QJsonObject readJson(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

QString pdfText(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class TestReportCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void exitStatusSaysTheVerdictOrWhichFileCannotBeUsed_data();
    void exitStatusSaysTheVerdictOrWhichFileCannotBeUsed();
    void theRecordBesideTheMoveFileLendsItsFacts();
    void anEarlierRunIsLaidBeside();

private:
    QTemporaryDir m_dir;
};

void TestReportCommand::initTestCase() {
    QVERIFY(QFile::exists(programPath()));
    QVERIFY(m_dir.isValid());
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("run.csv")), moveFile(1.0)));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("slow.csv")), moveFile(1.5)));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("loose.json")), R"({"default": {"median_max_s": 2}})"));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("strict.json")),
                      R"({"moves": {"1원점": {"p99_max_s": 1.05}}})"));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("broken.json")), R"({"default": {"median_max_s": -1}})"));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("header.csv")), "a,b,c\r\n1,2,3\r\n"));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("empty.csv")), ""));
}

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
    QTest::newRow("no criteria: no verdict") << QStringList{run} << 0 << "none"
                                             << "";
    QTest::newRow("a move file that is not there") << QStringList{QStringLiteral("gone.csv")} << 2 << ""
                                                   << "gone.csv";
    QTest::newRow("a file that is not a move file") << QStringList{QStringLiteral("header.csv")} << 2 << ""
                                                    << "header.csv";
    QTest::newRow("an empty move file") << QStringList{QStringLiteral("empty.csv")} << 2 << ""
                                        << "empty.csv";
    QTest::newRow("criteria with a negative limit") << (QStringList{run} + criteria("broken.json")) << 2 << ""
                                                    << "broken.json";
    QTest::newRow("criteria that are not there") << (QStringList{run} + criteria("nowhere.json")) << 2 << ""
                                                 << "nowhere.json";
    QTest::newRow("a comparison file that is not there")
        << QStringList{run, QStringLiteral("--compare"), QStringLiteral("before.csv")} << 2 << ""
        << "before.csv";
}

void TestReportCommand::exitStatusSaysTheVerdictOrWhichFileCannotBeUsed() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, verdict);
    QFETCH(QString, named);
    const QString out =
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".pdf");
    const QString record = out.left(out.size() - 4) + QStringLiteral(".json");
    QStringList full{QStringLiteral("--report")};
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
        // One line, naming the file and saying why.
        QVERIFY2(r.err.count(QLatin1Char('\n')) == 1 && r.err.endsWith(QLatin1Char('\n')), qPrintable(r.err));
        QVERIFY2(r.err.contains(named), qPrintable(r.err));
        QVERIFY2(r.err.size() > QStringLiteral("morvik: ").size() + m_dir.filePath(named).size() + 4,
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
        QVERIFY(!QFile::exists(record));
    }
}

void TestReportCommand::theRecordBesideTheMoveFileLendsItsFacts() {
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("M261216_070907.csv"));
    QVERIFY(writeFile(csv, moveFile(1.0)));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("M261216_070907.json")), R"({
        "log": "M261216_070907.TXT", "device_id": "SN 0042", "port": "/dev/ttyUSB0", "variant": "양손형",
        "firmware": {"sp": "SP V24.03", "bp": "BP V24.02"},
        "tests": [{"kind": "self", "label": "Self 테스트(최대) 동작 중...", "ended_by": "alarm"}],
        "alarms": [{"code": 3, "count": 2}], "rows": []})"));
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    QCOMPARE(runMorvik({QStringLiteral("--report"), csv, QStringLiteral("-o"), out}).status, 0);
    const QJsonObject r = readJson(dir.filePath(QStringLiteral("out.json")));
    QCOMPARE(r.value(QStringLiteral("device_id")).toString(), QStringLiteral("SN 0042"));
    QCOMPARE(r.value(QStringLiteral("tests"))[0][QStringLiteral("ended_by")].toString(),
             QStringLiteral("alarm"));
    QCOMPARE(r.value(QStringLiteral("rows")).toArray().size(), 2);
    const QString text = pdfText(out);
    for (const QString &expected :
         {QStringLiteral("SN 0042"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("양손형"),
          QStringLiteral("SP V24.03"), QStringLiteral("플레이트 재시작 이상")})
        QVERIFY2(text.contains(expected), qPrintable(expected));
}

void TestReportCommand::anEarlierRunIsLaidBeside() {
    const QString out = m_dir.filePath(QStringLiteral("compared.pdf"));
    const Result r = runMorvik({QStringLiteral("--report"), m_dir.filePath(QStringLiteral("slow.csv")),
                                QStringLiteral("--compare"), m_dir.filePath(QStringLiteral("run.csv")),
                                QStringLiteral("-o"), out});
    QCOMPARE(r.status, 0);
    const QString text = pdfText(out);
    QVERIFY2(text.contains(QStringLiteral("비교: 기준 run.csv, 이번 slow.csv")), qPrintable(text.left(3000)));
    // Every move took half as long again.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("1원점\\s+1.04\\d\\s+1.57\\d\\s+\\+50.0 %"))),
             qPrintable(text.left(3000)));
}

QTEST_GUILESS_MAIN(TestReportCommand)
#include "tst_reportcommand.moc"
