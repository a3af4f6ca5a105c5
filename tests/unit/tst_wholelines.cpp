// A line file on a disk that fills: every line whole or not at all, lines that did not fit kept in
// order and written first when there is room, past the bound lost, each counted and dated; the
// words every view shows for it.
#include "rundata/wholelines.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestWholeLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { rundata::setAppendRoom({}); }
    void aLineThatDoesNotFitIsKeptWholeAndWrittenFirstWhenThereIsRoom();
    void pastTheBoundTheNewestLinesAreLostAndCounted();
    void theWordsSayHowManyAndSinceWhen_data();
    void theWordsSayHowManyAndSinceWhen();
};

namespace {
QByteArray readBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes one line as a writer does: the file opened for appending, unbuffered, for each line.
bool writeLine(rundata::WholeLines &lines, const QString &path, const QByteArray &line, qint64 nowMs) {
    QFile f(path);
    const bool opened = f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    return lines.write(opened ? &f : nullptr, line, nowMs);
}
} // namespace

void TestWholeLines::aLineThatDoesNotFitIsKeptWholeAndWrittenFirstWhenThereIsRoom() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.TXT"));
    qint64 room = -1;
    rundata::setAppendRoom([&room](const QString &, qint64 size) {
        const qint64 taken = room < 0 ? size : qMin(room, size);
        if (room >= 0)
            room -= taken;
        return taken;
    });
    rundata::WholeLines lines;
    QVERIFY(writeLine(lines, path, "one\r\n", 1000));
    room = 3;
    QVERIFY(!writeLine(lines, path, "two\r\n", 2000));
    QCOMPARE(readBytes(path), QByteArray("one\r\n"));
    room = 7; // room for the kept line, not for the next behind it
    QVERIFY(!writeLine(lines, path, "three\r\n", 3000));
    QCOMPARE(readBytes(path), QByteArray("one\r\ntwo\r\n"));
    QCOMPARE(lines.notWritten(), (rundata::LinesNotWritten{2, 1, 0, 2000}));
    room = -1;
    QVERIFY(writeLine(lines, path, "four\r\n", 4000));
    QCOMPARE(readBytes(path), QByteArray("one\r\ntwo\r\nthree\r\nfour\r\n"));
    QCOMPARE(lines.notWritten(), (rundata::LinesNotWritten{2, 0, 0, 2000}));
    // A file that cannot be opened (its folder gone) keeps the line too.
    QVERIFY(!lines.write(nullptr, "five\r\n", 5000));
    QCOMPARE(lines.notWritten(), (rundata::LinesNotWritten{3, 1, 0, 2000}));
}

void TestWholeLines::pastTheBoundTheNewestLinesAreLostAndCounted() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    rundata::setAppendRoom([](const QString &, qint64) { return qint64(0); });
    rundata::WholeLines lines(2);
    for (const char *line : {"a\n", "b\n", "c\n", "d\n"})
        QVERIFY(!writeLine(lines, path, line, 7000));
    QCOMPARE(lines.notWritten(), (rundata::LinesNotWritten{4, 2, 2, 7000}));
    rundata::setAppendRoom({});
    QVERIFY(writeLine(lines, path, "e\n", 8000));
    QCOMPARE(readBytes(path), QByteArray("a\nb\ne\n"));
    QCOMPARE(lines.notWritten(), (rundata::LinesNotWritten{4, 0, 2, 7000}));
}

void TestWholeLines::theWordsSayHowManyAndSinceWhen_data() {
    QTest::addColumn<int>("file"); // -1: without the file's name
    QTest::addColumn<rundata::LinesNotWritten>("lines");
    QTest::addColumn<QString>("text"); // %1: the time "HH:mm" of since
    const qint64 since = QDateTime(QDate(2026, 12, 16), QTime(14, 2, 30)).toMSecsSinceEpoch();
    QTest::newRow("none") << -1 << rundata::LinesNotWritten{} << "";
    QTest::newRow("written late") << -1 << rundata::LinesNotWritten{37, 0, 0, since}
                                  << "기록 실패 37줄, 14:02부터";
    QTest::newRow("the log, waiting")
        << int(rundata::LineFile::Log) << rundata::LinesNotWritten{37, 5, 0, since}
        << "로그 파일: 기록 실패 37줄, 14:02부터, 기다리는 줄 5";
    QTest::newRow("the move file, lost")
        << int(rundata::LineFile::Moves) << rundata::LinesNotWritten{12, 10, 2, since}
        << "이동 파일: 기록 실패 12줄, 14:02부터, 기다리는 줄 10, 잃은 줄 2";
    QTest::newRow("the move file, none") << int(rundata::LineFile::Moves) << rundata::LinesNotWritten{} << "";
}

void TestWholeLines::theWordsSayHowManyAndSinceWhen() {
    QFETCH(int, file);
    QFETCH(rundata::LinesNotWritten, lines);
    QFETCH(QString, text);
    QCOMPARE(file < 0 ? rundata::linesNotWrittenText(lines)
                      : rundata::linesNotWrittenText(rundata::LineFile(file), lines),
             text);
}

QTEST_GUILESS_MAIN(TestWholeLines)
#include "tst_wholelines.moc"
