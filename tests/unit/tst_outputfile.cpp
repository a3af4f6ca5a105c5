// The one rule for files written on request: what a path holds decides whether it may be written
// (a new file, the run's own report or record; another file only when forced; a symbolic link or
// a folder never), and a write that fails leaves the old file as it was with nothing beside it.
#include "run/outputfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Opening WriteOnly empties a file that is already there, and a path that is a link is followed.
// True means the file opened and took the full byte count; the data is flushed when f goes out of
// scope on return.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A path that can't be opened, such as a folder or a dangling link, reads as empty, just like an
// empty file. Checks that need to know whether a file exists must ask separately.
QByteArray readBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A PDF's information as Qt's writer gives it: UTF-16 big-endian strings with a byte-order mark.
QByteArray pdfInfo(const QString &creator, const QString &title) {
    // Each character becomes two bytes, high byte first: U+C774 gives C7 74, and M gives 00 4D. A
    // byte equal to a bracket or backslash gets a backslash before it, even as half of a
    // character: U+AC28 gives AC 5C 28. Unescaped, such a byte could end the PDF string early.
    const auto text = [](const QString &s) {
        QByteArray out("(\xfe\xff", 3);
        for (const QChar c : s) {
            for (const char b : {char(c.unicode() >> 8), char(c.unicode() & 0xff)}) {
                if (b == '(' || b == ')' || b == '\\')
                    out += '\\';
                out += b;
            }
        }
        return out + ')';
    };
    // Only a header, one information object and the end mark; there is no cross-reference table or
    // page, so these bytes test recognition and not rendering.
    return "%PDF-1.4\n%\xe2\xe3\n1 0 obj\n<<\n/Title " + text(title) + "\n/Creator " + text(creator) +
           "\n/Producer (Qt)\n>>\nendobj\n%%EOF\n";
}

// The log name that stands for the current run in both tables and in each OutputRule here.
const QString kLog = QStringLiteral("M261216_140709.TXT");
} // namespace

class TestOutputFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with its table by the _data suffix and runs the slot once per row, so
    // the two names must change together.
    void aReportOrRecordIsTheRunsOwnOnlyByItsLogAndWriter_data();
    void aReportOrRecordIsTheRunsOwnOnlyByItsLogAndWriter();
    void whatAPathHoldsDecidesWhetherItIsWritten_data();
    void whatAPathHoldsDecidesWhetherItIsWritten();
    void aFailedWriteLeavesEveryOldFileAndNoTemporaryOne();
};

void TestOutputFile::aReportOrRecordIsTheRunsOwnOnlyByItsLogAndWriter_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("own");
    const QString title = QStringLiteral("이동 시간 시험 보고서 ") + kLog;
    QTest::newRow("the run's report") << pdfInfo(QStringLiteral("Morvik 1.4.0"), title) << true;
    QTest::newRow("a report of another run")
        << pdfInfo(QStringLiteral("Morvik 1.4.0"), QStringLiteral("이동 시간 시험 보고서 M261215_080000.TXT"))
        << false;
    // The title ends in XM261216_140709.TXT, so a bare check of the ending would wrongly accept
    // it; the log name has to match whole.
    QTest::newRow("a report of a log whose name ends the same")
        << pdfInfo(QStringLiteral("Morvik 1.4.0"), QStringLiteral("이동 시간 시험 보고서 X") + kLog) << false;
    QTest::newRow("another program's PDF with the title")
        << pdfInfo(QStringLiteral("LibreOffice"), title) << false;
    QTest::newRow("the run's record")
        << QByteArray(R"({"log": "M261216_140709.TXT", "morvik_version": "1.4.0"})") << true;
    QTest::newRow("another run's record")
        << QByteArray(R"({"log": "M1.TXT", "morvik_version": "1.4.0"})") << false;
    // The log name alone is not enough: the accepted record above also has morvik_version.
    QTest::newRow("a JSON that only names the log")
        << QByteArray(R"({"log": "M261216_140709.TXT"})") << false;
    QTest::newRow("criteria") << QByteArray(R"({"default": {"median_max_s": 2}})") << false;
    QTest::newRow("a move file") << QByteArray("time,elapsed_s,name\r\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestOutputFile::aReportOrRecordIsTheRunsOwnOnlyByItsLogAndWriter() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, own);
    QCOMPARE(run::isOwnReportOf(bytes, kLog), own);
    // With no log name nothing counts as the run's own, not even the rows that match kLog.
    QVERIFY(!run::isOwnReportOf(bytes, QString()));
}

void TestOutputFile::whatAPathHoldsDecidesWhetherItIsWritten_data() {
    QTest::addColumn<QString>("holds"); // none, own, other, link, dangling, folder
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("error"); // the line's words after the path
    QTest::newRow("a new file") << "none" << false << true << "";
    QTest::newRow("the run's own record") << "own" << false << true << "";
    QTest::newRow("another file") << "other" << false << false
                                  << ": 이 실행의 보고서가 아닌 파일이 있어 덮어쓰지 않습니다";
    QTest::newRow("another file, forced") << "other" << true << true << "";
    QTest::newRow("a symbolic link") << "link" << false << false << ": 심볼릭 링크라 쓰지 않습니다";
    QTest::newRow("a symbolic link, forced") << "link" << true << false << ": 심볼릭 링크라 쓰지 않습니다";
    // An existence check follows the link and reports nothing there, so this path could pass for a
    // new file unless the link itself is looked at.
    QTest::newRow("a dangling symbolic link")
        << "dangling" << true << false << ": 심볼릭 링크라 쓰지 않습니다";
    QTest::newRow("a folder, forced") << "folder" << true << false << ": 일반 파일이 아니라 쓰지 않습니다";
}

void TestOutputFile::whatAPathHoldsDecidesWhetherItIsWritten() {
    QFETCH(QString, holds);
    QFETCH(bool, force);
    QFETCH(bool, written);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.json"));
    const QString target = dir.filePath(QStringLiteral("target.csv"));
    const QByteArray targetBytes("time,elapsed_s\r\n");
    QVERIFY(writeFile(target, targetBytes));
    QByteArray before;
    // The older version number makes these bytes differ from the new record, so a write that did
    // nothing would show; it also shows that ownership doesn't depend on the version.
    if (holds == QLatin1String("own"))
        before = R"({"log": "M261216_140709.TXT", "morvik_version": "1.3.0"})";
    else if (holds == QLatin1String("other"))
        before = "1,2,3\r\n";
    // Empty for none, link, dangling and folder, which leaves the path free for the steps below to
    // create what they need.
    if (!before.isEmpty())
        QVERIFY(writeFile(path, before));
    if (holds == QLatin1String("link"))
        QVERIFY(QFile::link(target, path));
    if (holds == QLatin1String("dangling"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.csv")), path));
    if (holds == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out.json")));
    // QDir::System is needed for a dangling link to be listed on Unix.
    const QStringList filesBefore =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

    const QByteArray record(R"({"log": "M261216_140709.TXT", "morvik_version": "1.4.0"})");
    QString why;
    QCOMPARE(run::writeOutputBytes(path, record, run::OutputRule{kLog, force}, &why), written);
    if (written) {
        QVERIFY(why.isEmpty());
        QCOMPARE(readBytes(path), record);
        QVERIFY(!QFileInfo(path).isSymLink());
    } else {
        QCOMPARE(why, QDir::toNativeSeparators(path) + error);
        // Reading through the link gives the target's bytes. A dangling link and a folder can't be
        // read, so they give empty bytes, which equal the empty before.
        QCOMPARE(readBytes(path), holds == QLatin1String("link") ? targetBytes : before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 filesBefore);
    }
    // A link's target is never written through.
    QCOMPARE(readBytes(target), targetBytes);
}

void TestOutputFile::aFailedWriteLeavesEveryOldFileAndNoTemporaryOne() {
    // The disk fills while the second of two files is written: neither takes its new bytes.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("run.pdf"));
    const QString json = dir.filePath(QStringLiteral("run.json"));
    const QByteArray oldRecord(R"({"log": "M261216_140709.TXT", "morvik_version": "1.3.0"})");
    QVERIFY(writeFile(json, oldRecord));
    // The fault picks out the JSON alone, so the PDF, first in the list, has no fault of its own
    // and must still not appear. The lambda holds json by reference and must be removed before
    // this function ends.
    run::setOutputWriteFault([&json](const QString &path) { return path == json; });
    const QByteArray bytes("new");
    const auto write = [&bytes](QIODevice &d) { return d.write(bytes) == bytes.size(); };
    QString why;
    const bool ok = run::writeOutputs({{pdf, write}, {json, write}}, run::OutputRule{kLog, false}, &why);
    // Cleared before the first check, because a failing QVERIFY returns at once and would leave
    // the fault set for later writes.
    run::setOutputWriteFault({});
    QVERIFY(!ok);
    QCOMPARE(why,
             QDir::toNativeSeparators(json) + QStringLiteral(": 쓸 수 없습니다 (No space left on device)"));
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(readBytes(json), oldRecord);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("run.json")});
    // With room again both are written.
    QVERIFY2(run::writeOutputs({{pdf, write}, {json, write}}, run::OutputRule{kLog, false}, &why),
             qPrintable(why));
    // The old record names kLog, so it could be replaced without force.
    QCOMPARE(readBytes(pdf), bytes);
    QCOMPARE(readBytes(json), bytes);
}

QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
