// Two runs side by side: rows matched by name whatever order they first appeared in, both
// medians and p99, the change against the reference run, and rows only one run has.
#include "run/compare.h"

#include <QTest>

#include <cmath>

// Lets the data rows carry lists of travel times, which QFETCH reads back by the same type.
Q_DECLARE_METATYPE(std::vector<double>)

class TestCompare : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsAreMatchedByNameWithTheChangeAgainstTheReference_data();
    void rowsAreMatchedByNameWithTheChangeAgainstTheReference();
    void rowsOfOneRunOnlyComeAfterTheSharedOnesAndHaveNoChange();
    void changeTextShowsTheSignAndOneDecimal_data();
    void changeTextShowsTheSignAndOneDecimal();
};

namespace {
// Done moves of one name with the given travel times; a negative time is a time-out.
void addMoves(rundata::MoveTable &t, const QString &name, const std::vector<double> &travel) {
    // Zero counts as a completed move, since only a negative time marks a time-out. The time-out
    // itself is stored with a travel time of 0, so the marker never reaches the table.
    for (double s : travel) {
        MoveRecord r;
        r.name = name;
        r.outcome = s < 0 ? MoveRecord::Outcome::Timeout : MoveRecord::Outcome::Done;
        r.travelSeconds = std::max(s, 0.0);
        t.add(r);
    }
}

// Absolute tolerance for figures that come out of floating-point arithmetic; not meant for NaN,
// which would never compare as near.
bool near(double a, double b) {
    return std::abs(a - b) < 1e-6;
}
} // namespace

void TestCompare::rowsAreMatchedByNameWithTheChangeAgainstTheReference_data() {
    QTest::addColumn<std::vector<double>>("current");
    QTest::addColumn<std::vector<double>>("reference");
    // A column of plain doubles cannot hold an empty optional, so NaN stands for it; the test
    // turns it back with isnan.
    QTest::addColumn<double>("medianChange"); // NaN: no change
    QTest::addColumn<double>("p99Change");
    const double none = std::nan("");
    // The medians are 1.2 and 1.0, a change of 0.2 / 1.0 or 20 %. The p99 of so few moves is the
    // slowest one, 1.3 against 1.0, which gives 30 %.
    QTest::newRow("slower run: both changes positive")
        << std::vector<double>{1.1, 1.2, 1.3} << std::vector<double>{1.0, 1.0, 1.0} << 20.0 << 30.0;
    QTest::newRow("faster run: both changes negative")
        << std::vector<double>{0.5, 0.5} << std::vector<double>{1.0, 1.0} << -50.0 << -50.0;
    QTest::newRow("time-outs only in this run: no figures, no change")
        << std::vector<double>{-1, -1} << std::vector<double>{1.0} << none << none;
    // The move at 0.0 is completed, so the reference side has figures, but a percentage of zero
    // does not exist.
    QTest::newRow("reference at zero: no change to divide by")
        << std::vector<double>{1.0} << std::vector<double>{0.0} << none << none;
}

void TestCompare::rowsAreMatchedByNameWithTheChangeAgainstTheReference() {
    QFETCH(std::vector<double>, current);
    QFETCH(std::vector<double>, reference);
    QFETCH(double, medianChange);
    QFETCH(double, p99Change);
    // The reference run met another move first: matching goes by name, not by position.
    rundata::MoveTable a, b;
    // The calls are interleaved so that table a meets the motion first and table b meets the
    // origin first. Row 0 of a is therefore the motion, on which the figures(0) checks below rely.
    addMoves(a, QStringLiteral("모션 12-5 R"), current);
    addMoves(b, QStringLiteral("1원점"), {2.0});
    addMoves(b, QStringLiteral("모션 12-5 R"), reference);
    addMoves(a, QStringLiteral("1원점"), {2.0});

    const std::vector<run::RowComparison> rows = run::compareRows(a, b);
    QCOMPARE(rows.size(), std::size_t(2));
    const run::RowComparison &row = rows[0];
    QCOMPARE(row.name, QStringLiteral("모션 12-5 R"));
    QCOMPARE(rows[1].name, QStringLiteral("1원점"));
    QVERIFY(rows[1].medianChangePct && near(*rows[1].medianChangePct, 0.0));
    QVERIFY(row.reference);
    // This holds because no reference list in the rows has a negative time, so all of its moves
    // count as done.
    QCOMPARE(row.reference->done, quint64(reference.size()));
    // A row with nothing but time-outs has no current figures at all, rather than figures of zero.
    QCOMPARE(row.current.has_value(), a.figures(0).travel.count > 0);
    if (row.current) {
        QVERIFY(near(row.current->median, a.figures(0).travel.median));
        QVERIFY(near(row.current->p99, a.figures(0).travel.p99));
    }
    QCOMPARE(row.medianChangePct.has_value(), !std::isnan(medianChange));
    QCOMPARE(row.p99ChangePct.has_value(), !std::isnan(p99Change));
    // Testing the median alone is enough before reading both changes, because the data gives
    // either both or neither and the two checks above have compared that.
    if (row.medianChangePct) {
        QVERIFY2(std::abs(*row.medianChangePct - medianChange) < 1e-4,
                 qPrintable(QString::number(*row.medianChangePct)));
        QVERIFY2(std::abs(*row.p99ChangePct - p99Change) < 1e-4,
                 qPrintable(QString::number(*row.p99ChangePct)));
    }
}

void TestCompare::rowsOfOneRunOnlyComeAfterTheSharedOnesAndHaveNoChange() {
    rundata::MoveTable a, b;
    addMoves(a, QStringLiteral("밸런스"), {1.0});
    addMoves(a, QStringLiteral("모션 1-1 R"), {1.0});
    addMoves(b, QStringLiteral("모션 2-1 L"), {1.5});
    addMoves(b, QStringLiteral("모션 1-1 R"), {0.8});

    const std::vector<run::RowComparison> rows = run::compareRows(a, b);
    QStringList names;
    for (const auto &r : rows)
        names << r.name;
    // The rows of a come first in their own order, including 밸런스, which b does not have; the row
    // found only in b follows at the end.
    QCOMPARE(names, (QStringList{QStringLiteral("밸런스"), QStringLiteral("모션 1-1 R"),
                                 QStringLiteral("모션 2-1 L")}));
    // A change needs both sides, so the rows known to one run have figures on that side and an
    // empty change.
    QVERIFY(rows[0].current && !rows[0].reference && !rows[0].medianChangePct);
    QVERIFY(rows[1].current && rows[1].reference && rows[1].medianChangePct);
    QVERIFY(!rows[2].current && rows[2].reference && !rows[2].p99ChangePct);
    QVERIFY(near(rows[2].reference->median, 1.5));
}

void TestCompare::changeTextShowsTheSignAndOneDecimal_data() {
    QTest::addColumn<double>("pct");
    QTest::addColumn<QString>("text");
    QTest::newRow("slower") << 12.46 << QStringLiteral("+12.5 %");
    QTest::newRow("faster") << -3.0 << QStringLiteral("-3.0 %");
    QTest::newRow("unchanged") << 0.0 << QStringLiteral("0.0 %");
    // The sign is decided after rounding to one decimal: 0.01 becomes 0.0 and loses its plus, as
    // -0.01 loses its minus.
    QTest::newRow("a hair slower rounds to no sign") << 0.01 << QStringLiteral("0.0 %");
    QTest::newRow("a hair faster rounds to no sign") << -0.01 << QStringLiteral("0.0 %");
}

void TestCompare::changeTextShowsTheSignAndOneDecimal() {
    QFETCH(double, pct);
    QFETCH(QString, text);
    QCOMPARE(run::changeText(pct), text);
}

QTEST_APPLESS_MAIN(TestCompare)
#include "tst_compare.moc"
