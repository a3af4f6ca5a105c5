// The run record: the texts its journal lines are read back from, the JSON record field by
// field, and the facts read back from a record.
#include "reconnect/reconnecttext.h"
#include "run/runrecord.h"
#include "rundata/alarmline.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace run;

// Lets TestEnd travel through a QVariant, which is how addColumn and QFETCH carry it in
// aTestIsNamedWithHowItEnded. The macro has to stand outside any namespace, so the type is written
// with its own.
Q_DECLARE_METATYPE(run::TestEnd)

class TestRunRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot ending in _data with the slot of the same name without it, and runs
    // that slot once per row. Renaming one without the other breaks the pair.
    void downtimeTextReadsBackToItsLength_data();
    void downtimeTextReadsBackToItsLength();
    void alarmLinesReadBackToTheirCodeAndNothingElseDoes();
    void recordHoldsEveryRowWithItsFiguresAndVerdict();
    void recordWithoutCriteriaHasNoVerdict();
    void recordRowsHoldTheirForecastOrWhyNot();
    void factsReadBackFromTheirRecord();
    void somethingElseIsNoRunRecord();
    void aTestIsNamedWithHowItEnded_data();
    void aTestIsNamedWithHowItEnded();
    void theVariantIsTheTestsWithChangesMadeWhileTheyRan_data();
    void theVariantIsTheTestsWithChangesMadeWhileTheyRan();
    void aMoveFileAloneLeavesWhatItCannotKnowNull();
};

namespace {
// The space at the end belongs to the stamp: its 20 characters are the prefix length handed to
// parseBackLine.
const QString kStamp = QStringLiteral("2026-12-16 07:10:00 ");

// Reads a stamp as local time. The format ends in a space just as kStamp does, so a text without
// that space does not parse.
qint64 ms(const QString &stamp) {
    return QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss ")).toMSecsSinceEpoch();
}

// An origin or balance move: its row is named by its journal name.
MoveRecord move(rundata::MoveKind kind, MoveRecord::Outcome outcome, double travel, double at = 0) {
    MoveRecord r;
    r.kind = kind;
    // Any kind other than the two origins gets the balance name, so another kind needs its own
    // branch here before a test can use it.
    r.name = kind == rundata::MoveKind::Origin1   ? QStringLiteral("1원점")
             : kind == rundata::MoveKind::Origin2 ? QStringLiteral("2원점")
                                                  : QStringLiteral("밸런스");
    r.outcome = outcome;
    // Set whatever the outcome. Callers pass 0 for a time-out or an alarm, and the least time of
    // 1.0 s expected further down shows that such a 0 stays out of the figures.
    r.travelSeconds = travel;
    r.sinceStartSeconds = at;
    return r;
}

// 1원점: 1.0 … 2.0 s in tenths (11 done) and one time-out; 밸런스: 0.5 s, one alarm.
void fill(rundata::MoveTable &t) {
    // Eleven times, 1.0 to 2.0 s: the sixth is the median, 1.5, which is also the mean. The
    // squared deviations add up to 1.1, and 1.1 / 10 = 0.11 has the root 0.3316…, so the expected
    // deviation divides by one less than the number of moves.
    for (int i = 0; i <= 10; ++i)
        t.add(move(rundata::MoveKind::Origin1, MoveRecord::Outcome::Done, 1.0 + i / 10.0, i));
    t.add(move(rundata::MoveKind::Origin1, MoveRecord::Outcome::Timeout, 0, 11));
    t.add(move(rundata::MoveKind::Balance, MoveRecord::Outcome::Done, 0.5, 12));
    t.add(move(rundata::MoveKind::Balance, MoveRecord::Outcome::Alarm, 0, 13));
}

// Judges the table, writes the record and parses the text again, so the tests see what a reader of
// the JSON would. Text that does not parse gives an empty object, and the field checks then fail.
QJsonObject recordOf(const RunFacts &f, rundata::MoveTable &t, const Criteria &c) {
    return QJsonDocument::fromJson(runRecordJson(f, judgeTable(t, c), c)).object();
}

// Gives the first row with this name, or an empty object if there is none. A field of an empty
// object is undefined, not null, so an isNull() check on a missing row fails instead of passing by
// accident.
QJsonObject rowNamed(const QJsonObject &record, const QString &name) {
    for (const QJsonValue &v : record.value(QStringLiteral("rows")).toArray()) {
        if (v[QStringLiteral("name")].toString() == name)
            return v.toObject();
    }
    return {};
}

RunFacts sampleFacts() {
    RunFacts f;
    f.log = QStringLiteral("M261216_070907.TXT");
    f.deviceId = QStringLiteral("SN-0042");
    f.startedMs = ms(QStringLiteral("2026-12-16 07:09:07 "));
    f.endedMs = ms(QStringLiteral("2026-12-16 09:00:00 "));
    f.port = QStringLiteral("/dev/ttyUSB0");
    f.variant = QStringLiteral("양손형");
    // The order is time, new variant, old variant; factsReadBackFromTheirRecord expects the last
    // of them back as "from".
    f.variantChanges.push_back(VariantChange{ms(QStringLiteral("2026-12-16 07:09:30 ")),
                                             QStringLiteral("양손형"), QStringLiteral("한손형")});
    f.spVersion = QStringLiteral("SP V1.20");
    f.bpVersion = QStringLiteral("BP V2.01");
    f.totalRunSeconds = 6000;
    f.cycles = 1234;
    f.settings.timeOut = QStringLiteral("5초");
    f.settings.random = true;
    TestRun t;
    t.kind = TestRun::Kind::Repeat;
    t.label = QStringLiteral("반복 동작 중...");
    t.startMs = ms(QStringLiteral("2026-12-16 07:10:00 "));
    t.endMs = ms(QStringLiteral("2026-12-16 08:10:00 "));
    t.end = TestEnd::Alarm;
    t.settings.runPeriod = QStringLiteral("10분");
    t.settings.ignoreAlarm = true;
    f.tests.push_back(t);
    // The two stamps are 5 s apart but the length given is 4500 ms. The record has to show 4.5, so
    // the length is carried as its own figure and not worked out from the stamps.
    f.outages.push_back(Outage{QStringLiteral("/dev/ttyUSB0"), ms(QStringLiteral("2026-12-16 07:30:00 ")),
                               ms(QStringLiteral("2026-12-16 07:30:05 ")), 4500});
    // A port that has not come back: 0 for the time of return and -1 for the length. Both have to
    // survive the way through JSON unchanged.
    f.outages.push_back(
        Outage{QStringLiteral("/dev/ttyUSB0"), ms(QStringLiteral("2026-12-16 08:30:00 ")), 0, -1});
    f.alarms = {{3, 2}, {11, 1}};
    f.unreadableLines = {7, 19};
    return f;
}
} // namespace

// Lengths that the text can hold without loss: tenths of a second below a minute, whole seconds
// from there on. 185000 is 3 min 5 s and 7385000 is 2 h 3 min 5 s.
void TestRunRecord::downtimeTextReadsBackToItsLength_data() {
    QTest::addColumn<qint64>("downMs");
    QTest::newRow("tenths under a minute") << qint64(400);
    QTest::newRow("just under a minute") << qint64(59900);
    QTest::newRow("a minute and seconds") << qint64(185000);
    QTest::newRow("hours") << qint64(7385000);
}

void TestRunRecord::downtimeTextReadsBackToItsLength() {
    QFETCH(qint64, downMs);
    QCOMPARE(reconnect::downtimeMsOf(reconnect::downtimeText(downMs)), std::optional<qint64>(downMs));
    // The port name holds a space and brackets, so a parser that cut the name at the first of
    // either would fail here. The stamp's length tells it where the text after the stamp begins.
    const auto back = reconnect::parseBackLine(
        reconnect::backLine(kStamp, QStringLiteral("/dev/a (b)"), downMs), kStamp.size());
    // A failed QVERIFY leaves the function, so the optional is not dereferenced below when the
    // line was not recognised.
    QVERIFY(back);
    QCOMPARE(back->port, QStringLiteral("/dev/a (b)"));
    QCOMPARE(back->downMs, downMs);
}

void TestRunRecord::alarmLinesReadBackToTheirCodeAndNothingElseDoes() {
    for (qint32 code : {3, 4, 5, 6, 11, 45, 215, 999})
        QCOMPARE(rundata::alarmCodeOfLine(rundata::alarmLine(code)), std::optional<qint32>(code));
    // A known code in brackets is not enough: the words beside it are not those of alarm 3, so the
    // line must give no code.
    QCOMPARE(rundata::alarmCodeOfLine(QStringLiteral("    (3 = 다른 말)")), std::nullopt);
    QCOMPARE(rundata::alarmCodeOfLine(kStamp + QStringLiteral("모션(7, 7, 7, 0)")), std::nullopt);
    QCOMPARE(rundata::alarmCodeOfLine(QString()), std::nullopt);
}

void TestRunRecord::recordHoldsEveryRowWithItsFiguresAndVerdict() {
    rundata::MoveTable t;
    fill(t);
    Criteria c;
    QString error;
    // 1원점 falls under the default and breaks both limits: median 1.5 over 1.2, and one time-out
    // over 0. 밸런스 has its own entry, and its median of 0.5 s and lack of time-outs are within
    // every limit given.
    QVERIFY2(parseCriteria(R"({"default": {"median_max_s": 1.2, "timeouts_max": 0},
                              "moves": {"밸런스": {"timeouts_max": 5}}})",
                           &c, &error),
             qPrintable(error));
    const QJsonObject r = recordOf(sampleFacts(), t, c);
    // One failed row is enough to fail the whole record, although 밸런스 passes.
    QCOMPARE(r.value(QStringLiteral("verdict")).toString(), QStringLiteral("fail"));

    const QJsonObject origin = rowNamed(r, QStringLiteral("1원점"));
    // Time-outs count as moves here: 11 done and 1 timed out make 12, while "done" below stays at
    // 11.
    QCOMPARE(origin.value(QStringLiteral("count")).toDouble(), 12.0);
    QCOMPARE(origin.value(QStringLiteral("min_s")).toDouble(), 1.0);
    QCOMPARE(origin.value(QStringLiteral("median_s")).toDouble(), 1.5);
    QCOMPARE(origin.value(QStringLiteral("max_s")).toDouble(), 2.0);
    QCOMPARE(origin.value(QStringLiteral("mean_s")).toDouble(), 1.5);
    // 0.3316… seconds, to three decimals.
    QCOMPARE(origin.value(QStringLiteral("stdev_s")).toDouble(), 0.332);
    QCOMPARE(origin.value(QStringLiteral("timeouts")).toDouble(), 1.0);
    // The key must be there and hold null. A missing key would be undefined, for which isNull() is
    // false.
    QVERIFY(origin.value(QStringLiteral("drift_pct")).isNull());
    QCOMPARE(origin.value(QStringLiteral("verdict")).toString(), QStringLiteral("fail"));
    // Reasons a quality system can read: which limit, its value, the row's figure and the text.
    const QJsonArray reasons = origin.value(QStringLiteral("reasons")).toArray();
    QCOMPARE(reasons.size(), 2);
    // The whole object is compared, so an extra or missing key fails too. The excess in the text
    // is 1.5 - 1.2 = 0.300. The outer brackets keep the macro from splitting its arguments at the
    // commas inside the braces.
    QCOMPARE(
        reasons[0].toObject(),
        (QJsonObject{{QStringLiteral("key"), QStringLiteral("median_max_s")},
                     {QStringLiteral("limit"), 1.2},
                     {QStringLiteral("value"), 1.5},
                     {QStringLiteral("text"), QStringLiteral("중앙값 1.500초, 기준 1.2초 (0.300초 초과)")}}));
    QCOMPARE(reasons[1][QStringLiteral("key")].toString(), QStringLiteral("timeouts_max"));
    QCOMPARE(reasons[1][QStringLiteral("value")].toDouble(), 1.0);
    QCOMPARE(origin.value(QStringLiteral("done")).toDouble(), 11.0);
    // Criteria typed in, not read from a file: no file name, their text's checksum.
    QVERIFY(r.value(QStringLiteral("criteria_file")).isNull());
    // A SHA-256 sum is 32 bytes, so 64 hex digits.
    QCOMPARE(r.value(QStringLiteral("criteria_sha256")).toString().size(), 64);

    const QJsonObject balance = rowNamed(r, QStringLiteral("밸런스"));
    QCOMPARE(balance.value(QStringLiteral("verdict")).toString(), QStringLiteral("pass"));
    // The alarm is counted in the row but does not fail it, since the criteria set no limit on
    // alarms.
    QCOMPARE(balance.value(QStringLiteral("alarms")).toDouble(), 1.0);
    QVERIFY(balance.value(QStringLiteral("reasons")).toArray().isEmpty());

    QCOMPARE(r.value(QStringLiteral("criteria"))[QStringLiteral("default")][QStringLiteral("median_max_s")]
                 .toDouble(),
             1.2);
    // Seconds with three decimals as numbers in the text itself.
    const QByteArray text = runRecordJson(sampleFacts(), judgeTable(t, c), c);
    // Looked for in the bytes because parsing would hide how the number was written. The match
    // includes the single space after the colon, so a change of JSON layout breaks it as well.
    QVERIFY(text.contains("\"stdev_s\": 0.332"));
    QVERIFY(text.contains("\"down_s\": 4.5"));
}

void TestRunRecord::recordWithoutCriteriaHasNoVerdict() {
    rundata::MoveTable t;
    fill(t);
    const QJsonObject r = recordOf(RunFacts(), t, Criteria());
    // With nothing to judge by, the verdict is the word "none" and not null, for the record and
    // for its rows alike; only the criteria are null.
    QCOMPARE(r.value(QStringLiteral("verdict")).toString(), QStringLiteral("none"));
    QVERIFY(r.value(QStringLiteral("criteria")).isNull());
    QCOMPARE(rowNamed(r, QStringLiteral("1원점")).value(QStringLiteral("verdict")).toString(),
             QStringLiteral("none"));
    // fill adds moves of two kinds, and a kind without moves gets no row.
    QCOMPARE(r.value(QStringLiteral("rows")).toArray().size(), 2);
}

void TestRunRecord::recordRowsHoldTheirForecastOrWhyNot() {
    // 1원점 drifts from 1.0 s by 5 %/h over four hours of a move every 10 s, written from a
    // program that started at 06:00; its limit of 1.5 s is 10 hours from the start. 밸런스 has
    // eleven moves; 2원점 no limit.
    const qint64 origin = ms(QStringLiteral("2026-12-16 06:00:00 "));
    rundata::MoveTable t;
    for (int i = 0; i <= 1440; ++i) {
        // The time grows by 0.05 s an hour: at i = 1440, 14400 s or four hours in, it has reached
        // 1.20 s. The 0.01 s added and taken away in turn is scatter around that line.
        MoveRecord r = move(rundata::MoveKind::Origin1, MoveRecord::Outcome::Done,
                            1.0 + 0.05 * i * 10.0 / 3600.0 + (i % 2 ? 0.01 : -0.01), i * 10.0);
        // Both clocks advance by the same 10 s a move, so the time written less the seconds since
        // the start is the same for each of these moves. That difference is what originMs() has to
        // return.
        r.writtenMs = origin + qint64(i) * 10000;
        t.add(r);
        // True for i = 0, 130, … 1430, which makes twelve moves, the 12 in the reason expected
        // below.
        if (i % 130 == 0)
            t.add(move(rundata::MoveKind::Balance, MoveRecord::Outcome::Done, 0.5, i * 10.0));
        if (i == 0)
            t.add(move(rundata::MoveKind::Origin2, MoveRecord::Outcome::Done, 0.5, 0));
    }
    QCOMPARE(t.originMs(), origin);
    Criteria c;
    QString error;
    // 밸런스 gets a limit so that its lack of data is what stops the forecast; 2원점 gets none at all.
    QVERIFY(parseCriteria(R"({"moves": {"1원점": {"median_max_s": 1.5}, "밸런스": {"p99_max_s": 1}}})", &c,
                          &error));
    const QJsonObject record = recordOf(sampleFacts(), t, c);

    const QJsonObject f =
        rowNamed(record, QStringLiteral("1원점")).value(QStringLiteral("forecast")).toObject();
    QCOMPARE(f.value(QStringLiteral("key")).toString(), QStringLiteral("median_max_s"));
    const double crossing = f.value(QStringLiteral("crossing_s")).toDouble();
    // The seconds count from the last move, not from the start: 1.0 + 0.05 h reaches 1.5 at h =
    // 10, and four of those hours have passed, which leaves 6 h or 21600 s. Ten minutes either way
    // are allowed for the scatter.
    QVERIFY2(std::abs(crossing - 6 * 3600.0) < 600, qPrintable(QString::number(crossing)));
    QVERIFY(f.value(QStringLiteral("low_s")).toDouble() <= crossing);
    QVERIFY(crossing <= f.value(QStringLiteral("high_s")).toDouble());
    const QDateTime at = QDateTime::fromString(f.value(QStringLiteral("at")).toString(), Qt::ISODate);
    // 06:00 plus ten hours. The date comes from the table's own origin; the facts' start of
    // 07:09:07 would give a time more than an hour later.
    QVERIFY(std::abs(at.toMSecsSinceEpoch() - ms(QStringLiteral("2026-12-16 16:00:00 "))) < 600 * 1000);

    const QJsonObject balance = rowNamed(record, QStringLiteral("밸런스"));
    QVERIFY(balance.value(QStringLiteral("forecast")).isNull());
    QCOMPARE(balance.value(QStringLiteral("forecast_reason")).toString(),
             QStringLiteral("데이터 부족 (12회, 100회 필요)"));
    const QJsonObject origin2 = rowNamed(record, QStringLiteral("2원점"));
    QVERIFY(origin2.value(QStringLiteral("forecast")).isNull());
    // A single move is also too few for a forecast, yet the missing limit is the reason given, so
    // that one takes precedence.
    QCOMPARE(origin2.value(QStringLiteral("forecast_reason")).toString(), QStringLiteral("기준 없음"));
}

void TestRunRecord::factsReadBackFromTheirRecord() {
    rundata::MoveTable t;
    fill(t);
    RunFacts f = sampleFacts();
    // The move file could not take 37 lines from 14:02:05 on, 5 of them still kept.
    f.utcOffsetSeconds = 9 * 3600;
    // 05:02:05 UTC is 14:02:05 at the offset of nine hours set above.
    const qint64 since = QDateTime(QDate(2026, 12, 16), QTime(5, 2, 5), QTimeZone::utc()).toMSecsSinceEpoch();
    f.moveLinesNotWritten = rundata::LinesNotWritten{37, 5, 0, since};
    const QJsonObject r = recordOf(f, t, Criteria());
    const QJsonValue notWritten = r.value(QStringLiteral("lines_not_written"));
    QCOMPARE(notWritten[QStringLiteral("moves")][QStringLiteral("failed")].toInt(), 37);
    QCOMPARE(notWritten[QStringLiteral("moves")][QStringLiteral("waiting")].toInt(), 5);
    // Written with the offset held in the facts, so the text is the same whatever zone the test
    // runs in.
    QCOMPARE(notWritten[QStringLiteral("moves")][QStringLiteral("since")].toString(),
             QStringLiteral("2026-12-16T14:02:05.000+09:00"));
    // The log lost nothing, yet its entry is still there, with a count of 0 and null for the time.
    QCOMPARE(notWritten[QStringLiteral("log")][QStringLiteral("failed")].toInt(), 0);
    QVERIFY(notWritten[QStringLiteral("log")][QStringLiteral("since")].isNull());
    QCOMPARE(r.value(QStringLiteral("device_id")).toString(), f.deviceId);
    QCOMPARE(r.value(QStringLiteral("tests"))[0][QStringLiteral("ended_by")].toString(),
             QStringLiteral("alarm"));
    QCOMPARE(r.value(QStringLiteral("alarms"))[0][QStringLiteral("text")].toString(),
             rundata::alarmText(3).trimmed());
    QCOMPARE(r.value(QStringLiteral("unreadable_lines")).toArray(), (QJsonArray{7, 19}));

    RunFacts back;
    QString error;
    // The facts are read from a freshly written record, so a field that either the writer or the
    // reader drops shows up in the comparisons below.
    QVERIFY(readRunFacts(runRecordJson(f, judgeTable(t, Criteria()), Criteria()), &back, &error));
    QCOMPARE(back.log, f.log);
    QCOMPARE(back.deviceId, f.deviceId);
    QCOMPARE(back.startedMs, f.startedMs);
    QCOMPARE(back.endedMs, f.endedMs);
    // Sizes are checked before elements: a mismatch leaves the function before an index can run
    // past the end.
    QCOMPARE(back.variantChanges.size(), std::size_t(1));
    QCOMPARE(back.variantChanges[0].atMs, f.variantChanges[0].atMs);
    QCOMPARE(back.variantChanges[0].from, QStringLiteral("한손형"));
    QCOMPARE(back.bpVersion, f.bpVersion);
    QCOMPARE(back.cycles, f.cycles);
    QCOMPARE(back.settings.random, true);
    QCOMPARE(back.tests.size(), std::size_t(1));
    QCOMPARE(back.tests[0].kind, TestRun::Kind::Repeat);
    QCOMPARE(back.tests[0].end, TestEnd::Alarm);
    QCOMPARE(back.tests[0].settings.ignoreAlarm, true);
    QCOMPARE(back.tests[0].settings.runPeriod, QStringLiteral("10분"));
    QCOMPARE(back.outages.size(), std::size_t(2));
    QCOMPARE(back.outages[0].downMs, qint64(4500));
    QCOMPARE(back.outages[1].backMs, qint64(0));
    QCOMPARE(back.outages[1].downMs, qint64(-1));
    QCOMPARE(back.alarms, f.alarms);
    QCOMPARE(back.moveLinesNotWritten, f.moveLinesNotWritten);
    QCOMPARE(back.logLinesNotWritten, rundata::LinesNotWritten{});
}

void TestRunRecord::somethingElseIsNoRunRecord() {
    RunFacts f;
    QString error;
    // Three ways to be wrong: no JSON at all, JSON that is not an object, and an object with other
    // keys, here one shaped like a criteria file.
    for (const QByteArray &bytes :
         {QByteArray("not json"), QByteArray("[1, 2]"), QByteArray(R"({"default": {}})")}) {
        // Emptied each round, so that a message left from the round before cannot satisfy the
        // check.
        error.clear();
        QVERIFY(!readRunFacts(bytes, &f, &error));
        QVERIFY(!error.isEmpty());
    }
}

void TestRunRecord::aTestIsNamedWithHowItEnded_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<TestEnd>("end");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("word");
    // The title drops the "동작 중..." that ends the label and puts a space before the bracket; the
    // end is then added after a comma.
    QTest::newRow("split self test, its button")
        << "Self 테스트(분할) 동작 중..." << TestEnd::Stopped << "Self 테스트 (분할), 정지 버튼으로 종료"
        << "button";
    QTest::newRow("full self test, an alarm")
        << "Self 테스트(최대) 동작 중..." << TestEnd::Alarm << "Self 테스트 (최대), 알람으로 종료"
        << "alarm";
    QTest::newRow("repeat test, the port")
        << "원점 반복 동작 중..." << TestEnd::PortLost << "원점 반복, 통신 끊김으로 종료"
        << "port";
    QTest::newRow("the program closed")
        << "우타격 반복 동작 중..." << TestEnd::Closed << "우타격 반복, 프로그램 종료"
        << "closed";
    // Without a label the title falls back on the test's kind, which the test leaves at its
    // default.
    QTest::newRow("no label: its kind") << "" << TestEnd::Running << "Self 테스트, 진행 중"
                                        << "running";
}

void TestRunRecord::aTestIsNamedWithHowItEnded() {
    QFETCH(QString, label);
    QFETCH(TestEnd, end);
    QFETCH(QString, title);
    QFETCH(QString, word);
    TestRun t;
    t.label = label;
    t.end = end;
    QCOMPARE(testTitle(t), title);
    QCOMPARE(testEndWord(end), word);
    // The record's word reads back to the same end, and so do the words of earlier records.
    RunFacts f;
    f.tests.push_back(t);
    RunFacts back;
    QString error;
    rundata::MoveTable table;
    // The table is empty: a record without a single move must still be readable.
    QVERIFY(readRunFacts(runRecordJson(f, judgeTable(table, Criteria()), Criteria()), &back, &error));
    QCOMPARE(back.tests[0].end, end);
    // Earlier words are "stop" and "close", today's are "button" and "closed". The reader has to
    // take both, or tests in older records lose how they ended.
    QVERIFY(
        readRunFacts(R"({"log": "x", "rows": [], "tests": [{"ended_by": "stop"}, {"ended_by": "close"}]})",
                     &back, &error));
    QCOMPARE(back.tests[0].end, TestEnd::Stopped);
    QCOMPARE(back.tests[1].end, TestEnd::Closed);
}

void TestRunRecord::theVariantIsTheTestsWithChangesMadeWhileTheyRan_data() {
    QTest::addColumn<QString>("to");     // the variant changed to at 08:00
    QTest::addColumn<qint64>("testEnd"); // the test ran from 07:30 to this time
    QTest::addColumn<QString>("text");
    const qint64 before = ms(QStringLiteral("2026-12-16 07:45:00 "));
    const qint64 after = ms(QStringLiteral("2026-12-16 08:15:00 "));
    QTest::newRow("changed after the test: not told") << "한손형" << before << "양손형";
    QTest::newRow("changed during it, to a word with a final consonant: 으로")
        << "한손형" << after << "양손형 (2026-12-16 08:00:00 UTC+00:00에 양손형에서 한손형으로 바뀜)";
    QTest::newRow("to a word without one: 로")
        << "모드" << after << "양손형 (2026-12-16 08:00:00 UTC+00:00에 양손형에서 모드로 바뀜)";
    // The particle is 으로 after a final consonant and 로 after a vowel, but ㄹ counts with the
    // vowels, so looking only for a final consonant would get 레일 wrong.
    QTest::newRow("to a word ending in ㄹ: 로")
        << "레일" << after << "양손형 (2026-12-16 08:00:00 UTC+00:00에 양손형에서 레일로 바뀜)";
}

void TestRunRecord::theVariantIsTheTestsWithChangesMadeWhileTheyRan() {
    QFETCH(QString, to);
    QFETCH(qint64, testEnd);
    QFETCH(QString, text);
    // The change's time with its zone: UTC here, wherever the test runs.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
    RunFacts f;
    // Differs from the test's own variant on purpose: each expected text begins with 양손형, so
    // variantText has to take the variant from the test and not from here.
    f.variant = to; // as it stood last
    TestRun t;
    t.variant = QStringLiteral("양손형");
    t.startMs = ms(QStringLiteral("2026-12-16 07:30:00 "));
    t.endMs = testEnd;
    f.tests.push_back(t);
    f.variantChanges.push_back(VariantChange{ms(QStringLiteral("2026-12-16 08:00:00 ")), to, t.variant});
    // Kept for a comparison at the very end: a failed QCOMPARE returns at once, and the TZ lines
    // after it would not run.
    const QString shown = variantText(f);
    qputenv("TZ", zone);
    tzset();
    QCOMPARE(shown, text);
}

void TestRunRecord::aMoveFileAloneLeavesWhatItCannotKnowNull() {
    rundata::MoveTable t;
    fill(t);
    RunFacts f;
    f.movesOnly = true;
    f.movesBySource[MoveRecord::Source::Self] = 143;
    const QJsonObject r = recordOf(f, t, Criteria());
    // Null says "not known", where a 0 or an empty list would claim that there were no cycles or
    // no alarms. The field's name is the failure message, as the loop would otherwise not tell
    // which one it was.
    for (const char *unknown : {"port", "firmware", "total_run_s", "cycles", "settings", "tests", "outages",
                                "alarms", "lines_not_written"})
        QVERIFY2(r.value(QLatin1String(unknown)).isNull(), unknown);
    QCOMPARE(r.value(QStringLiteral("moves_only")).toBool(), true);
    QCOMPARE(r.value(QStringLiteral("moves_by_source"))[QStringLiteral("self")].toInt(), 143);
    // A source without moves is written as 0 and not left out. toInt() alone would not tell the
    // two apart.
    QCOMPARE(r.value(QStringLiteral("moves_by_source"))[QStringLiteral("manual")].toInt(), 0);

    // An older file's wall-clock times: no offset in the file, read in this machine's zone (here
    // Seoul's) and written with it.
    const QByteArray zone = qgetenv("TZ");
    // POSIX zone strings count westward, so -9 means nine hours ahead of UTC. tzset() makes the C
    // library read the variable again.
    qputenv("TZ", "KST-9");
    tzset();
    f.wallClock = true;
    // With wallClock set, the digits are held as if they were UTC. 02:30 must come out as 02:30
    // with +09:00 attached, not shifted by nine hours.
    f.startedMs = QDateTime(QDate(2026, 3, 29), QTime(2, 30), QTimeZone::utc()).toMSecsSinceEpoch();
    // The record and the text are both made while the zone is Seoul's, because that is where their
    // +09:00 comes from.
    const QJsonObject older = recordOf(f, t, Criteria());
    const QString olderText = timeText(f, f.startedMs);
    qputenv("TZ", zone);
    tzset();
    QVERIFY(older.value(QStringLiteral("utc_offset")).isNull());
    QCOMPARE(older.value(QStringLiteral("started")).toString(),
             QStringLiteral("2026-03-29T02:30:00.000+09:00"));
    QCOMPARE(olderText, QStringLiteral("2026-03-29 02:30:00 UTC+09:00"));
    // A file that gives its offset: the times in it.
    f.wallClock = false;
    // The same startedMs is now a real instant: 02:30 UTC plus nine hours gives 11:30. The offset
    // comes from the facts, so the machine's zone plays no part.
    f.utcOffsetSeconds = 9 * 3600;
    const QJsonObject newer = recordOf(f, t, Criteria());
    QCOMPARE(newer.value(QStringLiteral("utc_offset")).toString(), QStringLiteral("+09:00"));
    QCOMPARE(newer.value(QStringLiteral("started")).toString(),
             QStringLiteral("2026-03-29T11:30:00.000+09:00"));
    QCOMPARE(timeText(f, f.startedMs), QStringLiteral("2026-03-29 11:30:00 UTC+09:00"));
}

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc include has to
// follow the class because its Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRunRecord)
#include "tst_runrecord.moc"
