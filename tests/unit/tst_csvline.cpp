// Lines of the move file from the records of real move commands: every outcome, origin 1 with
// the coordinates it stands for, a two-hand motion, a motion of the table, odd bytes in a field;
// its file name; and the statistics table saved for a spreadsheet, quoted by the same rule.
#include "manual/movecommand.h"
#include "rundata/csvline.h"

#include <QTest>

#include <ctime>

// Each case compares exact bytes from the csvline functions with a literal written out by hand.
// Most tests are table-driven: Qt Test runs the slot ending in _data first, then calls the slot of
// the same name once per row, and QFETCH reads the columns by name. The expected times rest on the
// process's time zone, which initTestCase sets to UTC; the offset test switches it for each row
// and must put UTC back for the tests after it.
class TestCsvLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void lineOfAMove_data();
    void lineOfAMove();
    void timeChangesWithTheSecondAndTheMillisecond();
    void headerIsTheColumnsWithCrLf();
    void eachLineCarriesItsOffsetFromUtc_data();
    void eachLineCarriesItsOffsetFromUtc();
    void fileSitsBesideTheLog_data();
    void fileSitsBesideTheLog();
    void tableQuotesFieldsAsTheMoveFileDoes_data();
    void tableQuotesFieldsAsTheMoveFileDoes();
};

namespace {
// 2026-12-16 07:09:07.045 UTC.
constexpr qint64 kWritten = 1797404947045;

// manual::recordOf fills what the command itself determines, and this adds what a run would: who
// sent the move, how it ended and when. The time is fixed so that all rows can share one expected
// prefix.
MoveRecord recordOf(const manual::MoveCommand &cmd, MoveRecord::Source source, MoveRecord::Outcome outcome,
                    double travel, qint32 alarm) {
    MoveRecord r = manual::recordOf(cmd);
    r.source = source;
    r.outcome = outcome;
    r.writtenMs = kWritten;
    // The fourth decimal tells rounding from truncation: the lines expect 3725.063, while cutting
    // off would give 3725.062.
    r.sinceStartSeconds = 3725.0626;
    r.travelSeconds = travel;
    r.alarmCode = alarm;
    return r;
}
} // namespace

void TestCsvLine::initTestCase() {
    // The time column is local time; the rows are written for UTC.
    qputenv("TZ", "UTC");
}

void TestCsvLine::lineOfAMove_data() {
    using O = MoveRecord::Outcome;
    using S = MoveRecord::Source;
    QTest::addColumn<MoveRecord>("record");
    QTest::addColumn<QByteArray>("line");
    // Holds the first two columns and their commas, so each expected line below starts at the
    // source column.
    const QByteArray stamp = "2026-12-16 07:09:07.045,3725.063,";
    // Five bytes make a motion: three coordinates as raw values, then side and flag as characters.
    // Byte 0x0c is therefore written as 12, but the character 0 as 0.
    const manual::MoveCommand motion = manual::motionMove(QByteArray("\x03\x05\x0c"
                                                                     "R0",
                                                                     5),
                                                          QString());
    // 1.23456 must round up to 1.235. The four commas after the outcome enclose the empty alarm,
    // motion and step fields, which keep their places.
    QTest::newRow("done: travel time with three decimals")
        << recordOf(motion, S::Manual, O::Done, 1.23456, 0)
        << stamp + "manual,motion,3,5,12,R,0,1.235,done,,,,+00:00\r\n";
    // Without a finished move the travel field is empty rather than 0.000, so a reader cannot take
    // it for a measured time.
    QTest::newRow("timeout: no travel time") << recordOf(motion, S::Self, O::Timeout, 0, 0)
                                             << stamp + "self,motion,3,5,12,R,0,,timeout,,,,+00:00\r\n";
    QTest::newRow("alarm: its code") << recordOf(motion, S::Repeat, O::Alarm, 0, 14)
                                     << stamp + "repeat,motion,3,5,12,R,0,,alarm,14,,,+00:00\r\n";
    // The alarm column follows the code and not the outcome: a move that ended as done still shows
    // its 3.
    QTest::newRow("alarm seen, then done: time and code")
        << recordOf(motion, S::Self, O::Done, 0.5, 3)
        << stamp + "self,motion,3,5,12,R,0,0.500,done,3,,,+00:00\r\n";
    QTest::newRow("not sent") << recordOf(motion, S::Manual, O::NotSent, 0, 0)
                              << stamp + "manual,motion,3,5,12,R,0,,notsent,,,,+00:00\r\n";
    QTest::newRow("aborted: no travel time") << recordOf(motion, S::Self, O::Aborted, 0, 0)
                                             << stamp + "self,motion,3,5,12,R,0,,aborted,,,,+00:00\r\n";
    QTest::newRow("origin 1: the coordinates it stands for")
        << recordOf(manual::origin1Move(), S::Manual, O::Done, 2.0, 0)
        << stamp + "manual,origin1,1,1,7,R,0,2.000,done,,,,+00:00\r\n";
    QTest::newRow("origin 2") << recordOf(manual::origin2Move(), S::Self, O::Done, 0.3, 0)
                              << stamp + "self,origin2,7,7,7,R,0,0.300,done,,,,+00:00\r\n";
    QTest::newRow("balance") << recordOf(manual::balanceMove(), S::Self, O::Done, 0.3, 0)
                             << stamp + "self,balance,1,1,12,R,0,0.300,done,,,,+00:00\r\n";
    // Byte 0x0d checks a two-digit coordinate, 13, and 10.0 a travel time with two digits before
    // the point.
    QTest::newRow("two-hand motion: left side, flag on")
        << recordOf(manual::motionMove(QByteArray("\x0d\x01\x07"
                                                  "L1",
                                                  5),
                                       QString()),
                    S::Repeat, O::Done, 10.0, 0)
        << stamp + "repeat,motion,13,1,7,L,1,10.000,done,,,,+00:00\r\n";
    // Only 12 and 5 are passed in; the coordinates 7,7,2,R,1 come from tableMove, so a change to
    // that entry of the table changes this line too.
    QTest::newRow("a move of the motion table: its motion and step")
        << recordOf(manual::tableMove(12, 5, QString()), S::Self, O::Done, 0.7, 0)
        << stamp + "self,motion,7,7,2,R,1,0.700,done,,12,5,+00:00\r\n";
    // 0.0625 is exact in binary and so a true tie at the third decimal. Rounding half to even
    // would give 0.062.
    QTest::newRow("times to the millisecond, half away from zero")
        << recordOf(motion, S::Manual, O::Done, 0.0625, 0)
        << stamp + "manual,motion,3,5,12,R,0,0.063,done,,,,+00:00\r\n";
    // Boxes 3 and 4 are the side and flag columns. The lone quote becomes four: an outer pair
    // around the doubled one.
    MoveRecord odd = recordOf(motion, S::Manual, O::Done, 1.0, 0);
    odd.boxes[3] = QStringLiteral(",");
    odd.boxes[4] = QStringLiteral("\"");
    QTest::newRow("a comma and a quote in fields are quoted")
        << odd << stamp + "manual,motion,3,5,12,\",\",\"\"\"\",1.000,done,,,,+00:00\r\n";
}

void TestCsvLine::lineOfAMove() {
    QFETCH(MoveRecord, record);
    QFETCH(QByteArray, line);
    // Both calls must use this one formatter, since a new one would have nothing kept to reuse.
    rundata::CsvLineFormatter f;
    QCOMPARE(f.line(record), line);
    // A second line of the same second comes from the kept date and time.
    QCOMPARE(f.line(record), line);
}

void TestCsvLine::timeChangesWithTheSecondAndTheMillisecond() {
    rundata::CsvLineFormatter f;
    MoveRecord r =
        recordOf(manual::origin1Move(), MoveRecord::Source::Manual, MoveRecord::Outcome::Timeout, 0, 0);
    // The order matters, as one formatter runs through all steps. Adding 954 ms stays within the
    // second, 955 carries into the next, then the day changes and the clock jumps back. At -1 ms
    // the division into seconds must round down: 23:59:59.999 of the day before 1970.
    const struct {
        qint64 ms;
        const char *time;
    } steps[] = {
        {kWritten, "2026-12-16 07:09:07.045"},       {kWritten + 954, "2026-12-16 07:09:07.999"},
        {kWritten + 955, "2026-12-16 07:09:08.000"}, {kWritten + 86400000, "2026-12-17 07:09:07.045"},
        {kWritten, "2026-12-16 07:09:07.045"},       {-1, "1969-12-31 23:59:59.999"}};
    for (const auto &s : steps) {
        r.writtenMs = s.ms;
        // The added comma makes sure the time field ends there, with no further digits.
        QVERIFY2(f.line(r).startsWith(QByteArray(s.time) + ','), s.time);
    }
}

// The names stand in the order in which line() writes its 15 fields, so a new column has to go
// into both at the same position.
void TestCsvLine::headerIsTheColumnsWithCrLf() {
    QCOMPARE(QByteArray(rundata::kCsvHeader),
             QByteArray("time,elapsed_s,source,command,po1,po2,po3,side,flag,travel_s,outcome,alarm,"
                        "motion,step,utc_offset\r\n"));
}

void TestCsvLine::eachLineCarriesItsOffsetFromUtc_data() {
    QTest::addColumn<QByteArray>("zone"); // TZ
    QTest::addColumn<qint64>("writtenMs");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QByteArray>("offset");
    // POSIX zone strings count westward, so KST-9 is nine hours ahead of UTC: 07:09 becomes 16:09.
    QTest::newRow("Seoul") << QByteArray("KST-9") << kWritten << QByteArray("2026-12-16 16:09:07.045")
                           << QByteArray("+09:00");
    // NST3:30 lies behind UTC: 07:09 less 3:30 is 03:39. The minutes of the offset must survive,
    // and so must its sign.
    QTest::newRow("Newfoundland, half an hour")
        << QByteArray("NST3:30") << kWritten << QByteArray("2026-12-16 03:39:07.045") << QByteArray("-03:30");
    // A zone with summer time: the same zone has two offsets through the year.
    QTest::newRow("Berlin in summer") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << qint64(1781593747045)
                                      << QByteArray("2026-06-16 09:09:07.045") << QByteArray("+02:00");
    // December falls outside the M rules, which run summer time from the last Sunday of March to
    // the last Sunday of October, so only the one hour of CET applies.
    QTest::newRow("Berlin in winter") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << kWritten
                                      << QByteArray("2026-12-16 08:09:07.045") << QByteArray("+01:00");
}

void TestCsvLine::eachLineCarriesItsOffsetFromUtc() {
    QFETCH(QByteArray, zone);
    QFETCH(qint64, writtenMs);
    QFETCH(QByteArray, time);
    QFETCH(QByteArray, offset);
    qputenv("TZ", zone);
    tzset();
    // Built after tzset and anew for each row, so no date or time kept under another zone can
    // reach the line.
    rundata::CsvLineFormatter f;
    MoveRecord r =
        recordOf(manual::origin1Move(), MoveRecord::Source::Manual, MoveRecord::Outcome::Done, 1, 0);
    r.writtenMs = writtenMs;
    const QByteArray line = f.line(r);
    // The zone is restored before the checks because a failing QVERIFY2 returns at once and would
    // leave the row's zone to later tests.
    qputenv("TZ", "UTC");
    tzset();
    QVERIFY2(line.startsWith(time + ','), line.constData());
    QVERIFY2(line.endsWith(',' + offset + "\r\n"), line.constData());
}

void TestCsvLine::fileSitsBesideTheLog_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("csv");
    QTest::newRow("log file") << "/data/Log/M261216_070907.TXT"
                              << "/data/Log/M261216_070907.csv";
    QTest::newRow("Windows folder") << "C:\\Morvik\\Log\\M261216.TXT"
                                    << "C:\\Morvik\\Log\\M261216.csv";
    // Only a dot after the last slash counts as the start of an extension; cutting at the last dot
    // of the whole path would give /a.csv.
    QTest::newRow("dot in the folder, none in the name") << "/a.b/Log/run"
                                                         << "/a.b/Log/run.csv";
    QTest::newRow("a name with two dots keeps the first") << "Log/run.v2.TXT"
                                                          << "Log/run.v2.csv";
}

void TestCsvLine::fileSitsBesideTheLog() {
    QFETCH(QString, log);
    QFETCH(QString, csv);
    QCOMPARE(rundata::csvPathForLog(log), csv);
}

void TestCsvLine::tableQuotesFieldsAsTheMoveFileDoes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("a plain Korean name as it is") << QStringLiteral("1원점") << QByteArray("1원점");
    // The break stays in the field as it is, so one record may span two lines of the file.
    QTest::newRow("a line break is quoted") << "motion\nR" << QByteArray("\"motion\nR\"");
    QTest::newRow("a carriage return is quoted") << "a\rb" << QByteArray("\"a\rb\"");
    QTest::newRow("a comma is quoted") << "3,5" << QByteArray("\"3,5\"");
    // Of the three quotes at the end, two are the doubled one after hi and the last closes the
    // field.
    QTest::newRow("a quote is doubled inside quotes") << "say \"hi\"" << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("a line break, a comma and a quote together")
        << QStringLiteral("모션\n\"3\",5") << QByteArray("\"모션\n\"\"3\"\",5\"");
}

void TestCsvLine::tableQuotesFieldsAsTheMoveFileDoes() {
    QFETCH(QString, name);
    QFETCH(QByteArray, field);
    // A byte-order mark, the header, then the row with its empty cell kept.
    QCOMPARE(rundata::csvTable({QStringLiteral("명령"), QStringLiteral("최소"), QStringLiteral("횟수")},
                               {{name, QString(), QStringLiteral("2")}}),
             QByteArray("\xEF\xBB\xBF"
                        "명령,최소,횟수\r\n") +
                 field + ",,2\r\n");
    // The move file writes the same text in a field the same way.
    MoveRecord r =
        recordOf(manual::origin1Move(), MoveRecord::Source::Manual, MoveRecord::Outcome::Timeout, 0, 0);
    // Box 3 is written between the third coordinate, 7, and the flag, 0. Searching with these
    // neighbours proves that the name fills the whole side field, quotes included.
    r.boxes[3] = name;
    QVERIFY(rundata::CsvLineFormatter().line(r).contains(",7," + field + ",0,,timeout,"));
}

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCsvLine)
#include "tst_csvline.moc"
