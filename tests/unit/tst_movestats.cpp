// The statistics of travel times: summaries of small sets with their edge cases, drift either
// side of twenty moves, the row a move belongs to, the table of a run by row, and the decimation
// of a plot.
#include "manual/movecommand.h"
#include "rundata/movestats.h"

#include <QSet>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>

using rundata::MoveTable;
using rundata::Summary;

// Columns of a data table are stored by metatype, so addColumn and QFETCH can carry these vectors
// only if the types are registered. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(std::vector<float>)
Q_DECLARE_METATYPE(std::vector<int>)

class TestMoveStats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls the private slots as tests. One ending in _data is not a test itself: it fills
    // the table for the slot of the same name, which then runs once for each row, so the two names
    // must stay in step.
    void summaryOfASet_data();
    void summaryOfASet();
    void driftComparesTheLastTenthWithTheFirst_data();
    void driftComparesTheLastTenthWithTheFirst();
    void tableCountsEveryOutcomeAndKeepsOnlyCompletedTimes();
    void tableFiguresFollowNewMoves();
    void aRowNamesWhatWasCommanded_data();
    void aRowNamesWhatWasCommanded();
    void theTableKeepsSidesAndTableMotionsOfTheSameCoordinatesApart();
    void everyRecordFindsTheOneRowOfItsName();
    void decimationKeepsTheExtremesOfEachColumn();
    void decimationLeavesOutWhatIsOutOfRange();
    void runningMedianSamplesCrowdedSlices();
    void aMedianOfWholeMillisecondsIsExactAndShownToItsHalf_data();
    void aMedianOfWholeMillisecondsIsExactAndShownToItsHalf();
    void summaryAgreesWithASortedCopy_data();
    void summaryAgreesWithASortedCopy();
    void decimationAgreesWithSlicingEveryPoint_data();
    void decimationAgreesWithSlicingEveryPoint();
};

namespace {
// Both ends are included, so seq(1, 100) has 100 values; a start beyond the end gives an empty
// vector. Whole numbers this small are exact as floats, so no rounding enters the expected
// figures.
std::vector<float> seq(int from, int to) {
    std::vector<float> v;
    for (int i = from; i <= to; ++i)
        v.push_back(float(i));
    return v;
}

// The tolerance is 1e-5 absolute while the expected value b is below 1 and relative above it: an
// expected 1636.36 may be off by about 0.016. The order of arguments matters, since only b sets
// the scale. A NaN on either side compares false and fails the test.
bool near(double a, double b) {
    return std::abs(a - b) < 1e-5 * std::max(1.0, std::abs(b));
}

// The array of six is five code bytes and the terminating zero, so a literal of another length
// does not compile. The explicit length 5 keeps the terminator out. In the literals a hex escape
// runs on as long as hex digits follow; R and L are none, so \x07R ends where it should.
manual::MoveCommand motion(const char (&code)[6]) {
    return manual::motionMove(QByteArray(code, 5), QString());
}

// Outcome and times are overwritten after recordOf has filled in what identifies the command, so
// records of the same command differ only in how the move went. Callers here pass a travel of 0
// for moves that did not complete.
MoveRecord move(const manual::MoveCommand &cmd, MoveRecord::Outcome outcome, double at, double travel) {
    MoveRecord r = manual::recordOf(cmd);
    r.outcome = outcome;
    r.sinceStartSeconds = at;
    r.travelSeconds = travel;
    return r;
}
} // namespace

void TestMoveStats::summaryOfASet_data() {
    QTest::addColumn<std::vector<float>>("values");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("median");
    QTest::addColumn<double>("p99");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("stddev");
    QTest::newRow("one value: every figure is it, no spread")
        << std::vector<float>{0.5f} << 0.5 << 0.5 << 0.5 << 0.5 << 0.5 << 0.0;
    // The spread divides by n - 1: the squares are 0.25 + 0.25 and the divisor is 1, which gives
    // the root of 0.5. Dividing by n would give 0.5 instead.
    QTest::newRow("two values: median between them")
        << std::vector<float>{2, 1} << 1.0 << 1.5 << 2.0 << 2.0 << 1.5 << std::sqrt(0.5);
    QTest::newRow("odd count: the middle value")
        << std::vector<float>{5, 1, 3} << 1.0 << 3.0 << 5.0 << 5.0 << 3.0 << 2.0;
    // The mean is 2.5 and the squares are 2.25 + 0.25 + 0.25 + 2.25 = 5, divided by 3.
    QTest::newRow("even count: mean of the two middle values")
        << std::vector<float>{4, 1, 3, 2} << 1.0 << 2.5 << 4.0 << 4.0 << 2.5 << std::sqrt(5.0 / 3.0);
    // The sum is 17 over six values. The rank of p99 is 0.99 * 6 = 5.94 rounded up to 6, so the
    // single 7 is p99 as well as the maximum.
    QTest::newRow("ties: median and p99 of equal values")
        << std::vector<float>{2, 2, 2, 2, 7, 2} << 2.0 << 2.0 << 7.0 << 7.0 << 17.0 / 6
        << std::sqrt(25.0 / 6.0);
    QTest::newRow("ties around the middle of an even count")
        << std::vector<float>{1, 3, 3, 9} << 1.0 << 3.0 << 9.0 << 9.0 << 4.0 << std::sqrt(12.0);
    QTest::newRow("ten values: p99 is the largest")
        << seq(1, 10) << 1.0 << 5.5 << 10.0 << 10.0 << 5.5 << std::sqrt(55.0 / 6.0);
    // This is the smallest round count where p99 and the maximum part: the rank is exactly 99,
    // with one value left above it.
    QTest::newRow("100 values: p99 is the 99th")
        << seq(1, 100) << 1.0 << 50.5 << 99.0 << 100.0 << 50.5 << std::sqrt(841.6666666666666);
    // 0.99 * 101 = 99.99 rounds up to rank 100. Rounding down would give 99 and fail here, while
    // the row of 100 values would still pass.
    QTest::newRow("101 values: p99 is the 100th")
        << seq(1, 101) << 1.0 << 51.0 << 100.0 << 101.0 << 51.0 << std::sqrt(858.5);
}

void TestMoveStats::summaryOfASet() {
    QFETCH(std::vector<float>, values);
    QFETCH(double, min);
    QFETCH(double, median);
    QFETCH(double, p99);
    QFETCH(double, max);
    QFETCH(double, mean);
    QFETCH(double, stddev);
    // Shuffled copies give the same figures: the order of moves does not matter.
    std::vector<float> reversed(values.rbegin(), values.rend());
    // Both orders must meet the same row of figures, which a median or p99 read from the values as
    // they come would not.
    for (const std::vector<float> &v : {values, reversed}) {
        std::vector<float> scratch;
        const Summary s = rundata::summarize(v.data(), v.size(), scratch);
        QCOMPARE(s.count, v.size());
        // The figures go through near because the mean and the spread carry rounding. The message
        // prints the figure found, which a bare true or false would hide.
        QVERIFY2(near(s.min, min), qPrintable(QString::number(s.min)));
        QVERIFY2(near(s.median, median), qPrintable(QString::number(s.median)));
        QVERIFY2(near(s.p99, p99), qPrintable(QString::number(s.p99)));
        QVERIFY2(near(s.max, max), qPrintable(QString::number(s.max)));
        QVERIFY2(near(s.mean, mean), qPrintable(QString::number(s.mean)));
        QVERIFY2(near(s.stddev, stddev), qPrintable(QString::number(s.stddev)));
    }
}

void TestMoveStats::driftComparesTheLastTenthWithTheFirst_data() {
    QTest::addColumn<std::vector<float>>("values");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<double>("percent");
    QTest::newRow("empty: none") << std::vector<float>{} << false << 0.0;
    // The last value is doubled on purpose: a tenth of 19 is one move, so without the minimum of
    // twenty this run would show a drift of 100 %.
    std::vector<float> nineteen(19, 1.0f);
    nineteen.back() = 2.0f;
    QTest::newRow("19 moves: none") << nineteen << false << 0.0;
    // A tenth of 20 is two moves. The first two have the median 1.0 and the last two 1.1, hence 10
    // %.
    std::vector<float> twenty(20, 1.0f);
    twenty[18] = 1.1f;
    twenty[19] = 1.1f;
    QTest::newRow("20 moves: tenths of two, 10 % longer") << twenty << true << 10.0;
    // The tenths are three moves each: (1.5 - 2.0) / 2.0 is -25 %, so a negative drift means the
    // moves got shorter.
    std::vector<float> faster(30, 2.0f);
    faster[27] = faster[28] = faster[29] = 1.5f;
    QTest::newRow("30 moves getting faster: -25 %") << faster << true << -25.0;
    // Tenths of 10: first 1..10 (median 5.5), last 91..100 (median 95.5).
    QTest::newRow("100 moves, even tenth: mean of the middle two")
        << seq(1, 100) << true << 90.0 / 5.5 * 100.0;
    // Forty moves are enough for a drift, but the change is relative to the first median and would
    // divide by zero, so no figure is given.
    std::vector<float> zeros(40, 0.0f);
    QTest::newRow("first median zero: none") << zeros << false << 0.0;
    // The last tenth is 1, 1, 50 with the median 1, so the drift is 0. With means it would be
    // 16.33 against 1, or more than 1600 %.
    std::vector<float> spike(30, 1.0f);
    spike[29] = 50.0f;
    QTest::newRow("one slow move in the last tenth barely moves the median") << spike << true << 0.0;
}

void TestMoveStats::driftComparesTheLastTenthWithTheFirst() {
    QFETCH(std::vector<float>, values);
    QFETCH(bool, shown);
    QFETCH(double, percent);
    std::vector<float> scratch;
    const std::optional<double> d = rundata::driftPercent(values.data(), values.size(), scratch);
    // This comparison leaves the function when it fails, so the dereference below is reached only
    // with a value present. Where none is expected, the percent column is not looked at.
    QCOMPARE(d.has_value(), shown);
    if (shown)
        QVERIFY2(near(*d, percent), qPrintable(QString::number(*d)));
}

void TestMoveStats::tableCountsEveryOutcomeAndKeepsOnlyCompletedTimes() {
    MoveTable t;
    // The result of add is the index of the row. Rows are numbered in the order their commands
    // first appear, and a later move of the same command returns to its row whatever its outcome.
    QCOMPARE(t.add(move(manual::origin1Move(), MoveRecord::Outcome::Done, 1.0, 0.4)), 0);
    QCOMPARE(t.add(move(motion("\x07\x07\x07R0"), MoveRecord::Outcome::Timeout, 2.0, 0)), 1);
    QCOMPARE(t.add(move(manual::origin1Move(), MoveRecord::Outcome::Alarm, 3.0, 0)), 0);
    QCOMPARE(t.add(move(manual::origin1Move(), MoveRecord::Outcome::NotSent, 4.0, 0)), 0);
    QCOMPARE(t.add(move(manual::origin1Move(), MoveRecord::Outcome::Done, 5.0, 0.6)), 0);
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(t.moves(), quint64(5));
    const rundata::MoveRow &o = t.row(0);
    QCOMPARE(o.name, QStringLiteral("1원점"));
    // Two completed moves, one alarm and one not sent make four; the timeout belongs to the other
    // row.
    QCOMPARE(o.count, quint64(4));
    QCOMPARE(o.timeouts, quint64(0));
    QCOMPARE(o.alarms, quint64(1));
    QCOMPARE(o.notSent, quint64(1));
    // The two vectors run in parallel: entry i of both is the same completed move. The alarm at
    // 3.0 and the unsent move at 4.0 leave no entry in either.
    QCOMPARE(o.travel, (std::vector<float>{0.4f, 0.6f}));
    QCOMPARE(o.at, (std::vector<float>{1.0f, 5.0f}));
    QCOMPARE(t.row(1).name, QStringLiteral("모션(7, 7, 7, 0) R"));
    QCOMPARE(t.row(1).timeouts, quint64(1));
    // A row whose moves all failed still has figures to ask for; they are those of an empty set.
    QCOMPARE(t.figures(1).travel.count, std::size_t(0));
    QVERIFY(near(t.figures(0).travel.median, 0.5));
    t.clear();
    QCOMPARE(t.rowCount(), 0);
    QCOMPARE(t.moves(), quint64(0));
    // This motion was row 1 before the clear. Getting 0 now shows that the lookup from command to
    // row was emptied along with the rows.
    QCOMPARE(t.add(move(motion("\x07\x07\x07R0"), MoveRecord::Outcome::Done, 6.0, 1.0)), 0);
}

// The figures are asked for between the adds on purpose: a result kept from an earlier call and
// not renewed would still say 1.0 after the second move.
void TestMoveStats::tableFiguresFollowNewMoves() {
    MoveTable t;
    t.add(move(manual::origin1Move(), MoveRecord::Outcome::Done, 0, 1.0));
    QVERIFY(near(t.figures(0).travel.max, 1.0));
    t.add(move(manual::origin1Move(), MoveRecord::Outcome::Done, 1, 3.0));
    QVERIFY(near(t.figures(0).travel.max, 3.0));
    QVERIFY(near(t.figures(0).travel.median, 2.0));
    // Eighteen more moves bring the row to twenty, the least that has a drift.
    for (int i = 0; i < 18; ++i)
        t.add(move(manual::origin1Move(), MoveRecord::Outcome::Done, 2 + i, 3.0));
    QVERIFY(t.figures(0).drift.has_value());
}

void TestMoveStats::aRowNamesWhatWasCommanded_data() {
    QTest::addColumn<MoveRecord>("record");
    // The names below are plain literals, which Qt Test turns into QString as UTF-8, so the Korean
    // text matches only while this source is saved in UTF-8.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("coordinates");
    QTest::newRow("origin 1 keeps its name") << manual::recordOf(manual::origin1Move()) << "1원점"
                                             << "1, 1, 7, R, 0";
    // The name has no side at the end, although a plain motion to the same 7, 7, 7, R, 0 is called
    // "모션(7, 7, 7, 0) R" in the table test above. The kind of command therefore decides the name,
    // not the coordinates alone.
    QTest::newRow("origin 2 keeps its name") << manual::recordOf(manual::origin2Move()) << "모션(7, 7, 7, 0)"
                                             << "7, 7, 7, R, 0";
    QTest::newRow("balance keeps its name") << manual::recordOf(manual::balanceMove()) << "1원점 발란스"
                                            << "1, 1, 12, R, 0";
    // The name comes from motion and step, while the coordinates come from the frame they stand
    // for. The side is the fourth coordinate and is repeated at the end of the name.
    QTest::newRow("table motion: motion, step and side")
        << manual::recordOf(manual::tableMove(12, 5, QString())) << "모션 12-5 R"
        << "7, 7, 2, R, 1";
    QTest::newRow("table motion of the left side")
        << manual::recordOf(manual::tableMove(20, 1, QString())) << "모션 20-1 L"
        << "8, 6, 5, L, 0";
    // The name lists the four numbers and moves the side out to the end; the coordinates keep it
    // in fourth place, as in the frame.
    QTest::newRow("other motion frame, right: journal name and side")
        << manual::recordOf(motion("\x07\x07\x08R1")) << "모션(7, 7, 8, 1) R"
        << "7, 7, 8, R, 1";
    QTest::newRow("the same frame on the left side")
        << manual::recordOf(motion("\x07\x07\x08L1")) << "모션(7, 7, 8, 1) L"
        << "7, 7, 8, L, 1";
}

void TestMoveStats::aRowNamesWhatWasCommanded() {
    QFETCH(MoveRecord, record);
    QFETCH(QString, name);
    QFETCH(QString, coordinates);
    QCOMPARE(rundata::rowName(record), name);
    QCOMPARE(rundata::coordinatesText(record), coordinates);
}

void TestMoveStats::theTableKeepsSidesAndTableMotionsOfTheSameCoordinatesApart() {
    // Motions 9 and 14 of the table end at the same coordinates from different starts; the frame
    // 7, 7, 8 goes to either side. Each is a row of its own, whatever the journal calls them.
    const MoveRecord::Outcome done = MoveRecord::Outcome::Done;
    MoveTable t;
    QCOMPARE(t.add(move(manual::tableMove(9, 1, QString()), done, 1, 1.2)), 0);
    QCOMPARE(t.add(move(manual::tableMove(14, 1, QString()), done, 2, 1.5)), 1);
    QCOMPARE(t.add(move(motion("\x07\x07\x08R1"), done, 3, 0.9)), 2);
    QCOMPARE(t.add(move(motion("\x07\x07\x08L1"), done, 4, 0.8)), 3);
    // Repeating the first command after three others must lead back to row 0. A row found only by
    // comparing with the latest one would fail here.
    QCOMPARE(t.add(move(manual::tableMove(9, 1, QString()), done, 5, 1.2)), 0);
    QCOMPARE(t.row(1).name, QStringLiteral("모션 14-1 R"));
    QCOMPARE(t.row(1).coordinates, QStringLiteral("6, 8, 5, R, 0"));
    QCOMPARE(t.row(3).name, QStringLiteral("모션(7, 7, 8, 1) L"));
    QCOMPARE(t.row(0).count, quint64(2));
}

void TestMoveStats::everyRecordFindsTheOneRowOfItsName() {
    // Records that differ in one field each, and two of different kinds that are named alike: a
    // record's row is always the one named by rowName, one row a name, however they come.
    std::vector<MoveRecord> records = {manual::recordOf(manual::origin1Move()),
                                       manual::recordOf(manual::origin2Move()),
                                       manual::recordOf(manual::balanceMove()),
                                       manual::recordOf(manual::tableMove(12, 5, QString())),
                                       manual::recordOf(manual::tableMove(12, 4, QString())),
                                       manual::recordOf(manual::tableMove(11, 5, QString())),
                                       manual::recordOf(manual::tableMove(20, 1, QString())),
                                       manual::recordOf(motion("\x07\x07\x08R1")),
                                       manual::recordOf(motion("\x07\x07\x08L1")),
                                       manual::recordOf(motion("\x07\x07\x09R1"))};
    // The same motion and step as the fourth record with only the side changed, which has to be
    // enough for a row of its own.
    MoveRecord leftTable = manual::recordOf(manual::tableMove(12, 5, QString()));
    leftTable.boxes[3] = QStringLiteral("L");
    records.push_back(leftTable);
    // A motion without its boxes named as an origin is the origin's row.
    MoveRecord bare;
    // This record shares neither kind nor boxes with the first origin, only its name. It is the
    // one pair in the list that must fall into a single row.
    bare.kind = rundata::MoveKind::Motion;
    bare.name = QStringLiteral("1원점");
    records.push_back(bare);
    MoveTable t;
    QSet<QString> names;
    // With a fixed seed the generator gives the same sequence on every platform, so a failure can
    // be repeated. The random order mixes first sightings with repeats.
    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i) {
        const MoveRecord &r = records[rng() % records.size()];
        const QString name = rundata::rowName(r);
        names.insert(name);
        const int row = t.add(r);
        QCOMPARE(t.row(row).name, name);
        // Checked after each add, so the first record that opens a second row for a known name, or
        // joins a row of another name, is caught at once.
        QCOMPARE(t.rowCount(), int(names.size()));
    }
    // Twelve records make eleven rows, since the bare motion shares the row of the first origin.
    // This also relies on 2000 draws having reached every name.
    QCOMPARE(t.rowCount(), int(records.size()) - 1);
    // The counts of the rows must add up to the draws: no record is lost or counted twice.
    quint64 moves = 0;
    for (int i = 0; i < t.rowCount(); ++i)
        moves += t.row(i).count;
    QCOMPARE(moves, quint64(2000));
}

void TestMoveStats::decimationKeepsTheExtremesOfEachColumn() {
    // Ten points a column over four columns of [0, 4).
    std::vector<float> x, y;
    // Since 7 and 10 have no common factor, i * 7 % 10 passes through each digit once in every ten
    // points, so an untouched column spans exactly 0 to 9.
    for (int i = 0; i < 40; ++i) {
        x.push_back(i / 10.0f);
        y.push_back(float((i * 7) % 10));
    }
    // Point 15 lies at x = 1.5 in the second column and point 36 at 3.6 in the last. One stray
    // point must survive as the extreme of its column.
    y[15] = -3.0f;
    y[36] = 42.0f;
    std::vector<rundata::PlotColumn> out;
    rundata::decimate(x.data(), y.data(), x.size(), 0.0, 4.0, 4, out);
    QCOMPARE(out.size(), std::size_t(4));
    // The x of a column is its centre, not its first point: column 0 covers 0 to 1 and gives 0.5.
    QCOMPARE(out[0].x, 0.5f);
    QCOMPARE(out[0].yMin, 0.0f);
    QCOMPARE(out[0].yMax, 9.0f);
    QCOMPARE(out[1].yMin, -3.0f);
    QCOMPARE(out[3].x, 3.5f);
    QCOMPARE(out[3].yMax, 42.0f);
    // A point at the very end of the range belongs to the last column, not to one past it.
    const float end[] = {4.0f};
    const float endY[] = {1.0f};
    // The output vector still holds four columns from the call before; a size of 1 shows that
    // decimate starts it afresh. The position 4.0 / 1.0 = 4 is held down to column 3, whose centre
    // is 3.5.
    rundata::decimate(end, endY, 1, 0.0, 4.0, 4, out);
    QCOMPARE(out.size(), std::size_t(1));
    QCOMPARE(out[0].x, 3.5f);
}

void TestMoveStats::decimationLeavesOutWhatIsOutOfRange() {
    const std::vector<float> x{0, 1, 2, 3, 4, 5, 6};
    const std::vector<float> y{9, 1, 2, 3, 4, 5, 9};
    std::vector<rundata::PlotColumn> out;
    // Two columns of width 2: the first holds x = 1 and 2, the second 3, 4 and also 5, as the end
    // of the range counts. The nines at x = 0 and 6 would show up as maxima if they leaked in.
    rundata::decimate(x.data(), y.data(), x.size(), 1.0, 5.0, 2, out);
    QCOMPARE(out.size(), std::size_t(2));
    QCOMPARE(out[0].yMin, 1.0f);
    QCOMPARE(out[0].yMax, 2.0f);
    QCOMPARE(out[1].yMin, 3.0f);
    QCOMPARE(out[1].yMax, 5.0f);
    // Empty columns are left out; nothing in range gives nothing.
    rundata::decimate(x.data(), y.data(), x.size(), 0.0, 60.0, 60, out);
    QCOMPARE(out.size(), std::size_t(7));
    rundata::decimate(x.data(), y.data(), x.size(), 10.0, 20.0, 10, out);
    QVERIFY(out.empty());
    rundata::decimate(x.data(), y.data(), 0, 0.0, 1.0, 10, out);
    QVERIFY(out.empty());
}

void TestMoveStats::runningMedianSamplesCrowdedSlices() {
    // 100,000 points in one slice, the travel time their index: the sample's median is the middle.
    const std::size_t n = 100000;
    std::vector<float> x(n, 1.0f), y(n);
    for (std::size_t i = 0; i < n; ++i)
        y[i] = float(i);
    std::vector<rundata::MedianPoint> out;
    std::vector<float> scratch;
    rundata::runningMedian(x.data(), y.data(), n, 0.0, 2.0, 1, out, scratch);
    QCOMPARE(out.size(), std::size_t(1));
    // The bound is 0.1 % of the points. A sample drawn only from the front of the slice would give
    // a median far too low, so it has to reach over the whole of it.
    QVERIFY(std::abs(out[0].y - 50000.0f) < 100.0f);
    // The scratch vector holds the sample, so its size shows that the work per slice stays bounded
    // however crowded the slice is.
    QVERIFY(scratch.size() <= rundata::kMedianSample);
    // Small slices are exact.
    const std::vector<float> sx{0, 0.1f, 0.2f, 1.5f, 1.6f};
    const std::vector<float> sy{3, 1, 2, 10, 20};
    // The slices are one second wide: 3, 1, 2 has the median 2, and the pair 10, 20 gives 15.
    rundata::runningMedian(sx.data(), sy.data(), sx.size(), 0.0, 2.0, 2, out, scratch);
    QCOMPARE(out.size(), std::size_t(2));
    QCOMPARE(out[0].y, 2.0f);
    QCOMPARE(out[1].y, 15.0f);
}

void TestMoveStats::aMedianOfWholeMillisecondsIsExactAndShownToItsHalf_data() {
    QTest::addColumn<std::vector<int>>("ms");
    // In half milliseconds the median of an even count is simply the sum of the middle pair, so
    // the expected value is a whole number: 1003 + 1004 = 2007, or 1.0035 s.
    QTest::addColumn<qint64>("halves"); // the median in half milliseconds
    QTest::addColumn<QString>("shown");
    // 1.003 and 1.004 as floats add up below 2.007: a median from them reads 1.003.
    QTest::newRow("1.003 and 1.004: 1.0035") << std::vector<int>{1003, 1004} << qint64(2007) << "1.0035";
    QTest::newRow("four values, middle pair on a half")
        << std::vector<int>{999, 1004, 1003, 2000} << qint64(2007) << "1.0035";
    QTest::newRow("an even count on a whole millisecond: three decimals")
        << std::vector<int>{1002, 1004} << qint64(2006) << "1.003";
    QTest::newRow("an odd count") << std::vector<int>{7, 1, 1234} << qint64(14) << "0.007";
    QTest::newRow("a long run of one half")
        << std::vector<int>{100001, 100002} << qint64(200003) << "100.0015";
}

void TestMoveStats::aMedianOfWholeMillisecondsIsExactAndShownToItsHalf() {
    QFETCH(std::vector<int>, ms);
    QFETCH(qint64, halves);
    QFETCH(QString, shown);
    std::vector<float> v, scratch;
    // The times pass through float as the table keeps them, so summarize has to find its way back
    // to the whole milliseconds.
    for (int m : ms)
        v.push_back(rundata::fromMilliseconds(m));
    const Summary s = rundata::summarize(v.data(), v.size(), scratch);
    // QCOMPARE allows doubles a relative difference of only about 1e-12, far less than the
    // rounding of a float near 1, so a median added up in floats would fail.
    QCOMPARE(s.median, double(halves) / 2000.0);
    QCOMPARE(rundata::toHalfMilliseconds(s.median), halves);
    QCOMPARE(rundata::travelText(s.median), shown);
}

void TestMoveStats::summaryAgreesWithASortedCopy_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("wholeMilliseconds");
    QTest::addColumn<double>("spread"); // seconds either side of one second
    // A spread of 0.01 leaves at most 21 different milliseconds, 990 to 1010, for 5001 times.
    QTest::newRow("whole milliseconds, many ties") << 5001 << true << 0.01;
    QTest::newRow("whole milliseconds, even count, wide spread") << 4000 << true << 0.9;
    // Two values are too few for a drift, so this row skips the last part of the test; they are
    // also the fewest for which n - 1 can divide.
    QTest::newRow("whole milliseconds, two values") << 2 << true << 0.3;
    QTest::newRow("times between milliseconds") << 3001 << false << 0.2;
    QTest::newRow("times between milliseconds, even count") << 1000 << false << 0.002;
}

void TestMoveStats::summaryAgreesWithASortedCopy() {
    // The table keeps times to the millisecond and counts them; any other times are selected in a
    // copy. Either way the figures are those of the sorted times.
    QFETCH(int, count);
    QFETCH(bool, wholeMilliseconds);
    QFETCH(double, spread);
    std::mt19937 rng{std::uint32_t(count)};
    std::uniform_real_distribution<double> d(1.0 - spread, 1.0 + spread);
    std::vector<float> v;
    for (int i = 0; i < count; ++i) {
        const double t = d(rng);
        // Going to milliseconds and back yields the very float that fromMilliseconds gives for
        // that time; the other rows keep fractions of a millisecond.
        v.push_back(wholeMilliseconds ? rundata::fromMilliseconds(rundata::toMilliseconds(t)) : float(t));
    }
    std::vector<float> sorted = v, scratch;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = v.size();
    const Summary s = rundata::summarize(v.data(), n, scratch);
    // Times kept to the millisecond are figured in whole milliseconds; any others as they are.
    const auto exact = [wholeMilliseconds](float t) {
        return wholeMilliseconds ? double(rundata::toMilliseconds(t)) / 1000.0 : double(t);
    };
    // Whole milliseconds are added as integers and divided once, so the result is rounded only
    // once. The values must be sorted and there must be at least one.
    const auto middle = [&](const float *sortedValues, std::size_t count) {
        if (count % 2)
            return exact(sortedValues[count / 2]);
        if (wholeMilliseconds)
            return double(rundata::toMilliseconds(sortedValues[count / 2 - 1]) +
                          rundata::toMilliseconds(sortedValues[count / 2])) /
                   2000.0;
        return (double(sortedValues[count / 2 - 1]) + double(sortedValues[count / 2])) / 2.0;
    };
    QCOMPARE(s.count, n);
    QCOMPARE(s.min, exact(sorted.front()));
    QCOMPARE(s.max, exact(sorted.back()));
    // This is 0.99 * n rounded up in integers, less one for the index: for n = 5001 it is 495198 /
    // 100 = 4951, so index 4950.
    QCOMPARE(s.p99, exact(sorted[(99 * n + 99) / 100 - 1]));
    QCOMPARE(s.median, middle(sorted.data(), n));
    double sum = 0;
    for (float x : v)
        sum += x;
    // Sums may be built up in another order or in whole milliseconds, so mean and spread are held
    // to near and not to equality.
    QVERIFY(near(s.mean, sum / double(n)));
    double squares = 0;
    for (float x : v)
        squares += (x - sum / double(n)) * (x - sum / double(n));
    QVERIFY(near(s.stddev, std::sqrt(squares / double(n - 1))));
    // The drift's medians of a tenth, by the same two ways.
    const std::size_t tenth = n / 10;
    if (n >= rundata::kDriftMinimum) {
        // The tenths are cut from v, which is still in the order of the moves. Cut from the sorted
        // copy they would compare the shortest times with the longest.
        std::vector<float> first(v.begin(), v.begin() + std::ptrdiff_t(tenth));
        std::vector<float> last(v.end() - std::ptrdiff_t(tenth), v.end());
        std::sort(first.begin(), first.end());
        std::sort(last.begin(), last.end());
        const double a = middle(first.data(), tenth), b = middle(last.data(), tenth);
        QCOMPARE(*rundata::driftPercent(v.data(), n, scratch), (b - a) / a * 100.0);
    }
}

void TestMoveStats::decimationAgreesWithSlicingEveryPoint_data() {
    QTest::addColumn<double>("start"); // seconds into the run of the first point
    QTest::addColumn<double>("step");  // seconds between points, on average
    QTest::addColumn<double>("from");  // the range shown, as fractions of the run
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("columns");
    QTest::newRow("a million-point run, whole") << 0.0 << 1.2 << 0.0 << 1.0 << 1600;
    // The range is only some six seconds of the run. At this distance from zero a float steps by
    // 1/16 s, more than the width of a column, so many columns stay empty and equal times are
    // common.
    QTest::newRow("zoomed in far on a long run") << 500000.0 << 0.9 << 0.4 << 0.40004 << 700;
    QTest::newRow("more columns than points") << 10.0 << 30.0 << 0.0 << 1.0 << 5000;
    // The range is two and a half times as long as the run, so about 133 of the 333 columns can
    // hold points and the rest must be left out.
    QTest::newRow("the range past the data") << 0.0 << 1.0 << -0.5 << 2.0 << 333;
}

void TestMoveStats::decimationAgreesWithSlicingEveryPoint() {
    QFETCH(double, start);
    QFETCH(double, step);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, columns);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> gap(0.0, 2.0 * step), travel(0.5, 1.5);
    std::vector<float> x, y;
    double t = start;
    for (int i = 0; i < 200000; ++i) {
        x.push_back(float(t));
        y.push_back(float(travel(rng)));
        // Runs of equal times, as a float of a long run's seconds gives them.
        if (i % 7 != 0)
            t += gap(rng);
    }
    // Taken from the last time as stored in a float, not from t, so that a range ending at 1.0
    // ends on the last point itself and does not cut it off.
    const double span = double(x.back()) - start;
    const double x0 = start + from * span, x1 = start + to * span;
    std::vector<rundata::PlotColumn> out;
    rundata::decimate(x.data(), y.data(), x.size(), x0, x1, columns, out);
    // Every point in range, sliced one by one.
    const double width = (x1 - x0) / columns;
    std::vector<rundata::PlotColumn> expected;
    // No column has the index -1, so the first point in range opens an entry and back() is not
    // called on an empty vector.
    int current = -1;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (double(x[i]) < x0 || double(x[i]) > x1)
            continue;
        // A point at x1 itself would come out as column number columns; the minimum puts it into
        // the last one.
        const int k = std::min(columns - 1, int((double(x[i]) - x0) / width));
        if (k != current) {
            expected.push_back({float(x0 + (k + 0.5) * width), y[i], y[i]});
            current = k;
        } else {
            expected.back().yMin = std::min(expected.back().yMin, y[i]);
            expected.back().yMax = std::max(expected.back().yMax, y[i]);
        }
    }
    // The sizes come first: a mismatch leaves the function here, before the loop could index past
    // the shorter vector.
    QCOMPARE(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        QCOMPARE(out[i].x, expected[i].x);
        QCOMPARE(out[i].yMin, expected[i].yMin);
        QCOMPARE(out[i].yMax, expected[i].yMax);
    }
}

// This main sets up a core application without a GUI, so the test runs on a machine with no
// display.
QTEST_GUILESS_MAIN(TestMoveStats)
#include "tst_movestats.moc"
