// Criteria files and verdicts: what a file says and what it refuses (with its exact message), a
// row's limits from the default and its own entry, the file written back, a row judged on the
// figures the table shows, and the run's verdict.
#include "run/criteria.h"
#include "run/judged.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using run::Criteria;
using run::Limits;
using run::Verdict;

// Registers the project's own types with Qt's meta-type system, so that columns can hold them and
// QFETCH can read them back.
Q_DECLARE_METATYPE(Limits)
Q_DECLARE_METATYPE(rundata::RowFigures)
Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(std::vector<run::RowJudgement>)

class TestCriteria : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aBadFileIsRefusedWithWhatIsWrongAndTheCriteriaStay_data();
    void aBadFileIsRefusedWithWhatIsWrongAndTheCriteriaStay();
    void aRowTakesTheDefaultThenItsOwnEntry_data();
    void aRowTakesTheDefaultThenItsOwnEntry();
    void writtenCriteriaReadBackTheSame_data();
    void writtenCriteriaReadBackTheSame();
    void aRowIsJudgedOnItsShownFiguresWithEachBrokenLimitAndByHowMuch_data();
    void aRowIsJudgedOnItsShownFiguresWithEachBrokenLimitAndByHowMuch();
    void theRunFailsWithAnyRowAndHasNoVerdictWithoutCriteria_data();
    void theRunFailsWithAnyRowAndHasNoVerdictWithoutCriteria();
    void aRowTheCriteriaNameIsRequired_data();
    void aRowTheCriteriaNameIsRequired();
    void aNamedRowNotRunYetLeavesAGrowingRunWithoutAVerdict_data();
    void aNamedRowNotRunYetLeavesAGrowingRunWithoutAVerdict();
    void theVerdictLineNamesTheRowsThatMakeIt_data();
    void theVerdictLineNamesTheRowsThatMakeIt();
    void verdictsHaveAWordAndAText();
    void aReasonCarriesItsKeyLimitAndValue();
    void aLoadedFileIsNamedWithItsChecksumAndItsLimitsReadInKorean();
};

namespace {
// An empty optional means the limit is not set, which is different from a limit of 0. The minimum
// number of moves comes last with a default, so that rows without it can leave it out.
Limits limits(std::optional<double> median, std::optional<double> p99, std::optional<double> timeouts,
              std::optional<double> alarms, std::optional<double> drift,
              std::optional<double> movesMin = std::nullopt) {
    Limits l;
    l.movesMin = movesMin;
    l.medianMaxS = median;
    l.p99MaxS = p99;
    l.timeoutsMax = timeouts;
    l.alarmsMax = alarms;
    l.driftMaxPct = drift;
    return l;
}

// Figures are set directly instead of being worked out from moves, so a row can combine values
// freely, for instance 100 moves with no drift.
rundata::RowFigures figures(std::size_t count, double median, double p99, std::optional<double> drift) {
    rundata::RowFigures f;
    f.travel.count = count;
    f.travel.median = median;
    f.travel.p99 = p99;
    f.drift = drift;
    return f;
}

// With unjudged set, the row also carries a drift limit that has no value. That separates a row
// without a verdict because nothing was asked from one where a limit could not be checked.
run::RowJudgement judged(Verdict v, bool unjudged = false) {
    run::RowJudgement j;
    j.verdict = v;
    if (unjudged)
        j.unjudged.push_back(run::Reason{QStringLiteral("drift_max_pct"), 10.0, std::nullopt, QString()});
    return j;
}

// A table of completed moves, `moves` of each row named.
rundata::MoveTable tableOf(const QStringList &rows, int moves) {
    rundata::MoveTable t;
    for (const QString &name : rows) {
        for (int i = 0; i < moves; ++i) {
            MoveRecord r;
            // The kind is the same whatever the row is called, so the rows differ by name alone.
            r.kind = rundata::MoveKind::Origin1;
            r.name = name;
            // Equal times make the median and p99 of each row exactly 1 s: a limit of 1.5 is kept
            // and one of 0.5 is broken.
            r.travelSeconds = 1.0;
            r.sinceStartSeconds = i;
            t.add(r);
        }
    }
    return t;
}

constexpr auto none = std::nullopt;
} // namespace

void TestCriteria::aBadFileIsRefusedWithWhatIsWrongAndTheCriteriaStay_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty file") << QByteArray()
                                << "판정 기준 파일이 JSON 형식이 아닙니다 (1번째 줄, 1번째 글자)";
    // The parser stops at the quote where a comma was due. Two blanks precede it on the second
    // line, hence character 3.
    QTest::newRow("not JSON: a missing comma, on the line and character it shows")
        << QByteArray("{\"default\": {\"median_max_s\": 1.5\n  \"p99_max_s\": 2}}")
        << "판정 기준 파일이 JSON 형식이 아닙니다 (2번째 줄, 3번째 글자)";
    QTest::newRow("an array, not an object")
        << QByteArray("[1, 2]") << "판정 기준 오류 (맨 바깥): { }로 묶은 객체여야 합니다: [1, 2]";
    // An unknown key is an error rather than ignored, or a misspelt "default" would quietly leave
    // the run without its limits.
    QTest::newRow("unknown key at the top")
        << QByteArray(R"({"defaults": {}})")
        << "판정 기준 오류 (맨 바깥): 알 수 없는 항목입니다: \"defaults\"";
    QTest::newRow("unknown limit in the default")
        << QByteArray(R"({"default": {"median_s": 1}})")
        << "판정 기준 오류 (default): 알 수 없는 항목입니다: \"median_s\"";
    QTest::newRow("unknown limit in a row's entry, named by the row")
        << QByteArray(R"({"moves": {"모션 12-5 R": {"p95_max_s": 1}}})")
        << "판정 기준 오류 (moves의 \"모션 12-5 R\"): 알 수 없는 항목입니다: \"p95_max_s\"";
    // Text that looks like a number is not converted, and the message quotes the value with its
    // quotation marks to show why.
    QTest::newRow("a limit as text")
        << QByteArray(R"({"default": {"p99_max_s": "2.0"}})")
        << "판정 기준 오류 (default): \"p99_max_s\" 값이 숫자가 아닙니다: \"2.0\"";
    // Null does not mean "no limit"; a limit is left unset by leaving out its key.
    QTest::newRow("a limit left null")
        << QByteArray(R"({"default": {"p99_max_s": null}})")
        << "판정 기준 오류 (default): \"p99_max_s\" 값이 숫자가 아닙니다: null";
    QTest::newRow("a limit as true")
        << QByteArray(R"({"moves": {"1원점": {"alarms_max": true}}})")
        << "판정 기준 오류 (moves의 \"1원점\"): \"alarms_max\" 값이 숫자가 아닙니다: true";
    QTest::newRow("a negative limit") << QByteArray(R"({"default": {"drift_max_pct": -5}})")
                                      << "판정 기준 오류 (default): \"drift_max_pct\" 값이 음수입니다: -5";
    // Time-outs are counted, so a fraction is refused here, while the limits in seconds and
    // percent accept one.
    QTest::newRow("a count that is not whole")
        << QByteArray(R"({"default": {"timeouts_max": 0.5}})")
        << "판정 기준 오류 (default): \"timeouts_max\" 값은 0 이상의 정수여야 합니다: 0.5";
    QTest::newRow("the default as a number")
        << QByteArray(R"({"default": 1.5})") << "판정 기준 오류 (default): { }로 묶은 객체여야 합니다: 1.5";
    QTest::newRow("moves as a list")
        << QByteArray(R"({"moves": ["모션 12-5 R"]})")
        << "판정 기준 오류 (moves): { }로 묶은 객체여야 합니다: [\"모션 12-5 R\"]";
    // A parsed JSON object keeps a single value per key, so the repetition has to be found in the
    // text itself.
    QTest::newRow("a limit given twice in the default: the last one would win")
        << QByteArray(R"({"default": {"median_max_s": 1.0, "median_max_s": 3.0}})")
        << "판정 기준 오류 (default): 같은 항목이 두 번 있습니다: \"median_max_s\"";
    QTest::newRow("the default given twice, the second empty")
        << QByteArray(R"({"default":{"median_max_s":1.0},"default":{}})")
        << "판정 기준 오류 (맨 바깥): 같은 항목이 두 번 있습니다: \"default\"";
    QTest::newRow("a row named twice under moves")
        << QByteArray(R"({"moves": {"1원점": {"p99_max_s": 1}, "밸런스": {}, "1원점": {}}})")
        << "판정 기준 오류 (moves): 같은 항목이 두 번 있습니다: \"1원점\"";
    QTest::newRow("a limit twice in a row's entry, one of them escaped")
        << QByteArray(R"({"moves": {"1원점": {"alarms_max": 0, "alarms_\u006dax": 5}}})")
        << "판정 기준 오류 (moves의 \"1원점\"): 같은 항목이 두 번 있습니다: \"alarms_max\"";
    // The smallest value is 1 here, unlike for the time-out and alarm counts, where 0 is a useful
    // limit.
    QTest::newRow("moves_min of 0: a sample of nothing")
        << QByteArray(R"({"default": {"moves_min": 0}})")
        << "판정 기준 오류 (default): \"moves_min\" 값은 1 이상의 정수여야 합니다: 0";
    QTest::newRow("moves_min not whole")
        << QByteArray(R"({"default": {"moves_min": 99.5}})")
        << "판정 기준 오류 (default): \"moves_min\" 값은 1 이상의 정수여야 합니다: 99.5";
    QTest::newRow("a row's entry as a number")
        << QByteArray(R"({"moves": {"밸런스": 2}})")
        << "판정 기준 오류 (moves의 \"밸런스\"): { }로 묶은 객체여야 합니다: 2";
}

void TestCriteria::aBadFileIsRefusedWithWhatIsWrongAndTheCriteriaStay() {
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    Criteria c;
    // Starts from criteria that already hold something, so that a parser which cleared or partly
    // filled them before failing would be caught by the comparison at the end.
    c.given = true;
    c.defaults.medianMaxS = 1.0;
    const Criteria before = c;
    QString message;
    QVERIFY(!run::parseCriteria(json, &c, &message));
    QCOMPARE(message, error);
    QVERIFY(c == before);
}

void TestCriteria::aRowTakesTheDefaultThenItsOwnEntry_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("row");
    QTest::addColumn<Limits>("expected");
    const QByteArray full = R"({"default": {"median_max_s": 1.5, "p99_max_s": 2.0, "timeouts_max": 0,
                                 "alarms_max": 1, "drift_max_pct": 10},
                                "moves": {"모션 12-5 R": {"median_max_s": 1.2, "alarms_max": 0},
                                          "1원점": {}}})";
    // The default applies as a whole when moves has no entry for the row.
    QTest::newRow("a row without an entry: the default")
        << full << "모션 3-1 L" << limits(1.5, 2.0, 0, 1, 10);
    // Two of the five limits come from the entry, the median 1.2 instead of 1.5 and alarms 0
    // instead of 1. The p99, time-outs and drift stay as the default gives them, so limits are
    // merged one by one.
    QTest::newRow("a row's own limits over the default, the rest kept")
        << full << "모션 12-5 R" << limits(1.2, 2.0, 0, 0, 10);
    QTest::newRow("an empty entry changes nothing") << full << "1원점" << limits(1.5, 2.0, 0, 1, 10);
    // Names are compared whole, so the entry for "모션 12-5 R" does not reach a row called "모션
    // 12-5".
    QTest::newRow("names are exact: no side letter, no match")
        << full << "모션 12-5" << limits(1.5, 2.0, 0, 1, 10);
    QTest::newRow("moves_min from the default, raised by the row")
        << QByteArray(R"({"default": {"moves_min": 20}, "moves": {"1원점": {"moves_min": 100}}})") << "1원점"
        << limits(none, none, none, none, none, 100);
    QTest::newRow("no default: only the row's own")
        << QByteArray(R"({"moves": {"모션(12, 7, 0, 0) R": {"p99_max_s": 3}}})") << "모션(12, 7, 0, 0) R"
        << limits(none, 3.0, none, none, none);
    QTest::newRow("an empty file judges nothing") << QByteArray("{}") << "밸런스" << Limits{};
    // A limit of 0 must stay set; code that tested the number instead of the optional would take
    // it for no limit.
    QTest::newRow("zero is a limit") << QByteArray(R"({"default": {"median_max_s": 0}})") << "밸런스"
                                     << limits(0.0, none, none, none, none);
}

void TestCriteria::aRowTakesTheDefaultThenItsOwnEntry() {
    QFETCH(QByteArray, json);
    QFETCH(QString, row);
    QFETCH(Limits, expected);
    Criteria c;
    QString error;
    QVERIFY2(run::parseCriteria(json, &c, &error), qPrintable(error));
    // Any file that parses counts as given, even "{}", which sets no limit at all.
    QVERIFY(c.given);
    QVERIFY(c.limitsFor(row) == expected);
}

void TestCriteria::writtenCriteriaReadBackTheSame_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("every key, a row with a Korean name and odd decimals")
        << QByteArray(R"({"default": {"median_max_s": 1.234, "p99_max_s": 0.1, "timeouts_max": 3,
                          "alarms_max": 0, "drift_max_pct": 12.5, "moves_min": 100},
                          "moves": {"모션 12-5 R": {"median_max_s": 1.2}, "1원점 발란스": {}}})");
    QTest::newRow("nothing but braces") << QByteArray("{}");
    // 4000000000 is beyond a signed 32-bit integer, so reading or writing the count through an int
    // would change it.
    QTest::newRow("a big count") << QByteArray(R"({"default": {"timeouts_max": 4000000000}})");
}

void TestCriteria::writtenCriteriaReadBackTheSame() {
    QFETCH(QByteArray, json);
    Criteria c, again;
    QString error;
    QVERIFY(run::parseCriteria(json, &c, &error));
    // Goes from text to criteria, to text and back. Equal criteria show that nothing was lost, and
    // the equal second text shows that writing is stable.
    const QByteArray written = run::criteriaJson(c);
    QVERIFY2(run::parseCriteria(written, &again, &error), qPrintable(error));
    QVERIFY(again == c);
    QCOMPARE(run::criteriaJson(again), written);
}

void TestCriteria::aRowIsJudgedOnItsShownFiguresWithEachBrokenLimitAndByHowMuch_data() {
    QTest::addColumn<Limits>("limits");
    QTest::addColumn<rundata::RowFigures>("figures");
    QTest::addColumn<quint64>("timeouts");
    QTest::addColumn<quint64>("alarms");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QStringList>("reasons");
    const rundata::RowFigures typical = figures(100, 1.2, 1.9, 4.0);
    // Without limits the time-outs and alarms do not matter: the row gets no verdict rather than a
    // pass.
    QTest::newRow("no limits: no verdict")
        << Limits{} << typical << quint64(5) << quint64(5) << Verdict::None << QStringList();
    QTest::newRow("every limit kept") << limits(1.5, 2.0, 5, 5, 10) << typical << quint64(5) << quint64(5)
                                      << Verdict::Pass << QStringList();
    // The excess is 1.734 - 1.5 = 0.234. Measured seconds are padded to three decimals, while the
    // limit is shown without trailing zeros.
    QTest::newRow("median over by its excess")
        << limits(1.5, none, none, none, none) << figures(100, 1.734, 1.9, none) << quint64(0) << quint64(0)
        << Verdict::Fail << QStringList{"중앙값 1.734초, 기준 1.5초 (0.234초 초과)"};
    // The median of an even number of moves is the mean of the middle two and can fall on half a
    // millisecond. It is compared unrounded, and the text takes a fourth decimal so that the
    // excess of 0.0005 can be seen.
    QTest::newRow("a median on a half millisecond is judged exactly: 1.0035 breaks 1.003")
        << limits(1.003, none, none, none, none) << figures(100, (1.003 + 1.004) / 2, 1.9, none) << quint64(0)
        << quint64(0) << Verdict::Fail << QStringList{"중앙값 1.0035초, 기준 1.003초 (0.0005초 초과)"};
    QTest::newRow("and keeps 1.004") << limits(1.004, none, none, none, none)
                                     << figures(100, (1.003 + 1.004) / 2, 1.9, none) << quint64(0)
                                     << quint64(0) << Verdict::Pass << QStringList();
    // Limits are inclusive: only a value above the limit breaks it.
    QTest::newRow("a median at its limit passes")
        << limits(1.003, none, none, none, none) << figures(100, 1.003, 1.9, none) << quint64(0) << quint64(0)
        << Verdict::Pass << QStringList();
    QTest::newRow("a p99 one millisecond over fails")
        << limits(none, 0.1, none, none, none) << figures(100, 0.05, 0.101, none) << quint64(0) << quint64(0)
        << Verdict::Fail << QStringList{"p99 0.101초, 기준 0.1초 (0.001초 초과)"};
    // The reasons come in a fixed order: completed moves, median, p99, time-outs, alarms, drift.
    // The drift is judged by its size, so -12.44 is shown as -12.4 and exceeds 10 by 2.4 points.
    QTest::newRow("every limit broken, in key order")
        << limits(1.0, 1.5, 0, 1, 10, 101) << figures(100, 1.2, 1.9, -12.44) << quint64(3) << quint64(4)
        << Verdict::Fail
        << QStringList{"완료 100회, 기준 101회 이상",
                       "중앙값 1.200초, 기준 1초 (0.200초 초과)",
                       "p99 1.900초, 기준 1.5초 (0.400초 초과)",
                       "타임아웃 3회, 기준 0회 (3회 초과)",
                       "알람 4회, 기준 1회 (3회 초과)",
                       "변화 -12.4%, 기준 ±10% (2.4%p 초과)"};
    QTest::newRow("counts at their limits pass") << limits(none, none, 3, 4, none) << typical << quint64(3)
                                                 << quint64(4) << Verdict::Pass << QStringList();
    // With no completed move the p99 is 0 and would pass the limit of 2.0, so the empty row has to
    // fail on its count.
    QTest::newRow("a travel limit with no completed move fails")
        << limits(none, 2.0, none, none, none) << figures(0, 0, 0, none) << quint64(7) << quint64(0)
        << Verdict::Fail << QStringList{"완료 0회"};
    // 30 time-outs are within the 100 allowed, yet a row that has limits cannot pass without a
    // completed move.
    QTest::newRow("every move timed out, within timeouts_max: fails for want of a completed move")
        << limits(none, none, 100, none, none) << figures(0, 0, 0, none) << quint64(30) << quint64(0)
        << Verdict::Fail << QStringList{"완료 0회"};
    QTest::newRow("fewer completed moves than moves_min fail")
        << limits(none, none, none, none, none, 100) << figures(12, 1, 1, none) << quint64(0) << quint64(0)
        << Verdict::Fail << QStringList{"완료 12회, 기준 100회 이상"};
    QTest::newRow("as many as moves_min pass") << limits(none, none, none, none, none, 100) << typical
                                               << quint64(0) << quint64(0) << Verdict::Pass << QStringList();
    QTest::newRow("no completed move, counts kept: fails all the same")
        << limits(none, none, 0, 0, none) << figures(0, 0, 0, none) << quint64(0) << quint64(0)
        << Verdict::Fail << QStringList{"완료 0회"};
    QTest::newRow("no completed move and a count broken: both said")
        << limits(none, none, 0, none, none) << figures(0, 0, 0, none) << quint64(7) << quint64(0)
        << Verdict::Fail << QStringList{"완료 0회", "타임아웃 7회, 기준 0회 (7회 초과)"};
    // A drift needs at least 20 completed moves. With 10 the limit is neither kept nor broken, so
    // the row has no verdict and the text gives the number needed.
    QTest::newRow("too few moves for a drift: not judged, said, no verdict")
        << limits(none, none, none, none, 10) << figures(10, 1, 1, none) << quint64(0) << quint64(0)
        << Verdict::None << QStringList{"변화 기준 ±10%: 완료 10회로는 변화를 구할 수 없습니다 (20회부터)"};
    // The median is kept, but a pass would claim that the drift had been checked too.
    QTest::newRow("a drift not judged beside a kept median: still no verdict")
        << limits(1.5, none, none, none, 10) << figures(10, 1, 1, none) << quint64(0) << quint64(0)
        << Verdict::None << QStringList{"변화 기준 ±10%: 완료 10회로는 변화를 구할 수 없습니다 (20회부터)"};
    // A broken limit settles the verdict whatever else is open. The limits that could not be
    // judged are listed after the broken ones.
    QTest::newRow("a drift not judged beside a broken median: fail, both said")
        << limits(1.0, none, none, none, 10) << figures(10, 1.2, 1.2, none) << quint64(0) << quint64(0)
        << Verdict::Fail
        << QStringList{"중앙값 1.200초, 기준 1초 (0.200초 초과)",
                       "변화 기준 ±10%: 완료 10회로는 변화를 구할 수 없습니다 (20회부터)"};
    // 100 moves are enough, so the missing drift has its other cause: a relative change cannot be
    // worked out from a first median of 0.
    QTest::newRow("enough moves but a first median of 0: no drift, said")
        << limits(none, none, none, none, 10) << figures(100, 1, 1, none) << quint64(0) << quint64(0)
        << Verdict::None << QStringList{"변화 기준 ±10%: 처음 중앙값이 0이라 변화를 구할 수 없습니다"};
    // Unlike the median, the drift is rounded to the one decimal shown before it is compared:
    // 10.05 becomes 10.1 and fails, while -10.04 in the next row becomes -10.0 and passes.
    QTest::newRow("drift over its limit as shown fails")
        << limits(none, none, none, none, 10) << figures(100, 1, 1, 10.05) << quint64(0) << quint64(0)
        << Verdict::Fail << QStringList{"변화 10.1%, 기준 ±10% (0.1%p 초과)"};
    QTest::newRow("drift at its limit as shown passes")
        << limits(none, none, none, none, 10) << figures(100, 1, 1, -10.04) << quint64(0) << quint64(0)
        << Verdict::Pass << QStringList();
}

void TestCriteria::aRowIsJudgedOnItsShownFiguresWithEachBrokenLimitAndByHowMuch() {
    QFETCH(Limits, limits);
    QFETCH(rundata::RowFigures, figures);
    QFETCH(quint64, timeouts);
    QFETCH(quint64, alarms);
    QFETCH(Verdict, verdict);
    QFETCH(QStringList, reasons);
    const run::RowJudgement j = run::judgeRow(limits, figures, timeouts, alarms);
    // The texts are compared before the verdict, so that a failure shows which limits were judged
    // differently.
    QCOMPARE(j.reasonTexts(), reasons);
    QCOMPARE(j.verdict, verdict);
}

void TestCriteria::theRunFailsWithAnyRowAndHasNoVerdictWithoutCriteria_data() {
    QTest::addColumn<bool>("given");
    QTest::addColumn<std::vector<run::RowJudgement>>("rows");
    QTest::addColumn<Verdict>("verdict");
    using V = Verdict;
    QTest::newRow("no criteria, failed rows or not: none")
        << false << std::vector<run::RowJudgement>{judged(V::Fail)} << V::None;
    QTest::newRow("criteria, no rows: none, nothing was judged")
        << true << std::vector<run::RowJudgement>{} << V::None;
    QTest::newRow("criteria, no row judged: none")
        << true << std::vector<run::RowJudgement>{judged(V::None), judged(V::None)} << V::None;
    // A row without limits has nothing open and does not hold back the pass of the others.
    QTest::newRow("criteria, rows passed or without limits: pass")
        << true << std::vector<run::RowJudgement>{judged(V::Pass), judged(V::None)} << V::Pass;
    // Here the second row does have a limit that could not be checked, so the run cannot claim a
    // pass.
    QTest::newRow("a row with a limit not judged: none, though the others passed")
        << true << std::vector<run::RowJudgement>{judged(V::Pass), judged(V::None, true)} << V::None;
    // A failed row outranks an open limit, so the verdict does not wait for it.
    QTest::newRow("a failed row with a limit not judged: fail")
        << true << std::vector<run::RowJudgement>{judged(V::Pass), judged(V::Fail, true)} << V::Fail;
    QTest::newRow("one failed row among passed ones: fail")
        << true << std::vector<run::RowJudgement>{judged(V::Pass), judged(V::Fail), judged(V::None)}
        << V::Fail;
}

void TestCriteria::theRunFailsWithAnyRowAndHasNoVerdictWithoutCriteria() {
    QFETCH(bool, given);
    QFETCH(std::vector<run::RowJudgement>, rows);
    QFETCH(Verdict, verdict);
    Criteria c;
    // Only the flag is set, so no row is named in the criteria and the verdict rests on the
    // judgements passed in.
    c.given = given;
    QCOMPARE(run::runVerdict(c, rows), verdict);
}

void TestCriteria::aRowTheCriteriaNameIsRequired_data() {
    QTest::addColumn<QByteArray>("criteria");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<Verdict>("verdict");
    QTest::newRow("every named row ran: pass")
        << QByteArray(R"({"moves": {"1원점": {"median_max_s": 1.5}}})") << QStringList{"1원점", "밸런스"}
        << QStringList() << Verdict::Pass;
    // Both rows in the table keep the default of 1.5 s with their 1 s moves; the run fails solely
    // because the third, named row is absent.
    QTest::newRow("a named row that never ran fails the run passed on the others")
        << QByteArray(R"({"default": {"median_max_s": 1.5}, "moves": {"모션 3-2 L": {"moves_min": 100}}})")
        << QStringList{"1원점", "밸런스"} << QStringList{"모션 3-2 L"} << Verdict::Fail;
    // The blank in "1 원점" makes it a different name. Since a named row must have run, the typo
    // shows up as a failure instead of a limit that silently never applies.
    QTest::newRow("a typo matches no row: fails, named as written")
        << QByteArray(R"({"moves": {"1원점": {"median_max_s": 1.5}, "1 원점": {"median_max_s": 1.5}}})")
        << QStringList{"1원점"} << QStringList{"1 원점"} << Verdict::Fail;
    // Naming a row is what makes it required, whether or not its entry sets a limit.
    QTest::newRow("an empty entry names its row all the same")
        << QByteArray(R"({"default": {"median_max_s": 1.5}, "moves": {"2원점": {}}})") << QStringList{"1원점"}
        << QStringList{"2원점"} << Verdict::Fail;
    QTest::newRow("a run with no rows misses every named one")
        << QByteArray(R"({"moves": {"1원점": {"median_max_s": 1.5}}})") << QStringList()
        << QStringList{"1원점"} << Verdict::Fail;
}

void TestCriteria::aRowTheCriteriaNameIsRequired() {
    QFETCH(QByteArray, criteria);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, missing);
    QFETCH(Verdict, verdict);
    Criteria c;
    QString error;
    QVERIFY2(run::parseCriteria(criteria, &c, &error), qPrintable(error));
    // Without a third argument the table is judged as finished, so named rows that are absent
    // count as missing at once.
    const run::Judged j = run::judgeTable(tableOf(rows, 30), c);
    QCOMPARE(j.missing, missing);
    QCOMPARE(j.verdict, verdict);
    // A missing row has no line in the table, yet it has to be listed among the failing ones.
    for (const QString &name : missing)
        QVERIFY(j.failing().contains(name));
}

void TestCriteria::aNamedRowNotRunYetLeavesAGrowingRunWithoutAVerdict_data() {
    QTest::addColumn<QByteArray>("criteria");
    QTest::addColumn<QStringList>("notYetRun");
    QTest::addColumn<Verdict>("verdict"); // while the run may grow
    QTest::addColumn<QString>("line");
    QTest::addColumn<Verdict>("ended");       // the same table once it is final
    QTest::addColumn<QStringList>("reasons"); // 1원점's, while the run may grow
    // The table has 1원점 and 밸런스, 10 moves of 1 s each.
    QTest::newRow("a named row not run yet: no verdict, naming it; missing once ended")
        << QByteArray(R"({"default": {"median_max_s": 1.5}, "moves": {"모션 3-2 L": {"moves_min": 100}}})")
        << QStringList{"모션 3-2 L"} << Verdict::None
        << QStringLiteral("판정 없음 (아직 실행되지 않음: 모션 3-2 L)") << Verdict::Fail << QStringList();
    // The median of 1 s breaks the limit of 0.5 s, so the run fails while another named row is
    // still to come.
    QTest::newRow("a row that ran and failed fails the run at once")
        << QByteArray(R"({"default": {"median_max_s": 0.5}, "moves": {"모션 3-2 L": {"moves_min": 100}}})")
        << QStringList{"모션 3-2 L"} << Verdict::Fail << QStringLiteral("불합격") << Verdict::Fail
        << QStringList{"중앙값 1.000초, 기준 0.5초 (0.500초 초과)"};
    // The rows not run yet come out sorted by name, not in the order of the file, which names "모션
    // 3-2 L" first. Once ended, the run fails for those rows, though 1원점 itself still has no
    // verdict.
    QTest::newRow("not run yet and a limit not judged: both said")
        << QByteArray(R"({"moves": {"모션 3-2 L": {}, "2원점": {}, "1원점": {"drift_max_pct": 10}}})")
        << QStringList{"2원점", "모션 3-2 L"} << Verdict::None
        << QStringLiteral(
               "판정 없음 (아직 실행되지 않음: 2원점, 모션 3-2 L; 판정하지 못한 기준이 있습니다: 1원점)")
        << Verdict::Fail << QStringList{"변화 기준 ±10%: 완료 10회로는 변화를 구할 수 없습니다 (20회부터)"};
    QTest::newRow("every named row ran: pass as ever")
        << QByteArray(R"({"moves": {"1원점": {"median_max_s": 1.5}}})") << QStringList() << Verdict::Pass
        << QStringLiteral("합격") << Verdict::Pass << QStringList();
    // While moves may still be added, 10 of 20 is a limit not judged yet, with the present count
    // in its text. The same 10 break the limit once the table is final.
    QTest::newRow("rows short of moves_min: not judged yet, saying the counts; fail once ended")
        << QByteArray(R"({"default": {"moves_min": 20}})") << QStringList() << Verdict::None
        << QStringLiteral("판정 없음 (판정하지 못한 기준이 있습니다: 1원점, 밸런스)") << Verdict::Fail
        << QStringList{"최소 횟수 미달 (현재 10회, 기준 20회)"};
    QTest::newRow("short of moves_min beside a broken median: fails at once")
        << QByteArray(R"({"default": {"moves_min": 20, "median_max_s": 0.5}})") << QStringList()
        << Verdict::Fail << QStringLiteral("불합격") << Verdict::Fail
        << QStringList{"중앙값 1.000초, 기준 0.5초 (0.500초 초과)", "최소 횟수 미달 (현재 10회, 기준 20회)"};
    // The reasons column holds those of 1원점 alone, so the broken median of 밸런스 fails the run
    // without appearing there.
    QTest::newRow("one row short of moves_min, the other failed: fails at once")
        << QByteArray(R"({"moves": {"1원점": {"moves_min": 20}, "밸런스": {"median_max_s": 0.5}}})")
        << QStringList() << Verdict::Fail << QStringLiteral("불합격") << Verdict::Fail
        << QStringList{"최소 횟수 미달 (현재 10회, 기준 20회)"};
    QTest::newRow("as many moves as moves_min: pass as ever")
        << QByteArray(R"({"default": {"moves_min": 10}})") << QStringList() << Verdict::Pass
        << QStringLiteral("합격") << Verdict::Pass << QStringList();
}

void TestCriteria::aNamedRowNotRunYetLeavesAGrowingRunWithoutAVerdict() {
    QFETCH(QByteArray, criteria);
    QFETCH(QStringList, notYetRun);
    QFETCH(Verdict, verdict);
    QFETCH(QString, line);
    QFETCH(Verdict, ended);
    QFETCH(QStringList, reasons);
    Criteria c;
    QString error;
    QVERIFY2(run::parseCriteria(criteria, &c, &error), qPrintable(error));
    const rundata::MoveTable table = tableOf({QStringLiteral("1원점"), QStringLiteral("밸런스")}, 10);
    // Not const, because the same object is judged again as final further down.
    run::Judged growing = run::judgeTable(table, c, run::Rows::MayGrow);
    QCOMPARE(growing.notYetRun, notYetRun);
    // A row that is absent is listed either as not yet run or as missing, depending on whether the
    // table may still grow, and never as both.
    QVERIFY(growing.missing.isEmpty());
    QCOMPARE(growing.verdict, verdict);
    QCOMPARE(run::verdictLine(c, growing), line);
    QCOMPARE(growing.rows.front().judgement.reasonTexts(), reasons);
    // While the run may grow, an absent row does not count as failing, in contrast to a finished
    // table.
    for (const QString &name : notYetRun)
        QVERIFY(!growing.failing().contains(name));
    const run::Judged final = run::judgeTable(table, c, run::Rows::Final);
    QCOMPARE(final.missing, notYetRun);
    QVERIFY(final.notYetRun.isEmpty());
    QCOMPARE(final.verdict, ended);
    // The same judged again as final, as a live run's is when its test ends.
    run::judgeTable(table, c, growing, run::Rows::Final);
    // Judging into an object already in use must leave nothing behind from the growing state, so
    // its verdict and failing rows have to match those of a fresh final judgement.
    QCOMPARE(growing.verdict, ended);
    QCOMPARE(growing.failing(), final.failing());
}

void TestCriteria::theVerdictLineNamesTheRowsThatMakeIt_data() {
    QTest::addColumn<QByteArray>("criteria");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("moves");
    QTest::addColumn<QString>("line");
    QTest::newRow("pass") << QByteArray(R"({"default": {"median_max_s": 1.5}})") << QStringList{"1원점"} << 30
                          << QStringLiteral("합격");
    // The row that did run keeps its limit, so the line names only the absent one as the cause of
    // the failure.
    QTest::newRow("a row that never ran")
        << QByteArray(R"({"moves": {"모션 3-2 L": {"moves_min": 100}, "1원점": {"median_max_s": 1.5}}})")
        << QStringList{"1원점"} << 30
        << QStringLiteral("불합격 (기준에 있는 행이 실행되지 않았습니다: 모션 3-2 L)");
    // Ten moves in each row are below the 20 a drift needs, and both rows are named in the order
    // they first ran.
    QTest::newRow("a drift not judged on two rows of 10 moves")
        << QByteArray(R"({"default": {"drift_max_pct": 10}})") << QStringList{"1원점", "밸런스"} << 10
        << QStringLiteral("판정 없음 (판정하지 못한 기준이 있습니다: 1원점, 밸런스)");
    // Criteria were given but set no limit, which gets a different explanation from having no
    // criteria at all.
    QTest::newRow("criteria with no limits: nothing judged")
        << QByteArray("{}") << QStringList{"1원점"} << 30
        << QStringLiteral("판정 없음 (판정할 이동이 없습니다)");
    QTest::newRow("no criteria") << QByteArray() << QStringList{"1원점"} << 30
                                 << QStringLiteral("판정 없음 (판정 기준이 없습니다)");
}

void TestCriteria::theVerdictLineNamesTheRowsThatMakeIt() {
    QFETCH(QByteArray, criteria);
    QFETCH(QStringList, rows);
    QFETCH(int, moves);
    QFETCH(QString, line);
    Criteria c;
    QString error;
    // Empty bytes stand for "no criteria" and skip the parser, which would refuse them as invalid
    // JSON; c then stays as constructed, with nothing given.
    QVERIFY2(criteria.isEmpty() || run::parseCriteria(criteria, &c, &error), qPrintable(error));
    QCOMPARE(run::verdictLine(c, run::judgeTable(tableOf(rows, moves), c)), line);
}

void TestCriteria::verdictsHaveAWordAndAText() {
    QCOMPARE(run::verdictWord(Verdict::Pass), "pass");
    QCOMPARE(run::verdictWord(Verdict::Fail), "fail");
    QCOMPARE(run::verdictWord(Verdict::None), "none");
    QCOMPARE(run::verdictText(Verdict::Pass), QStringLiteral("합격"));
    QCOMPARE(run::verdictText(Verdict::Fail), QStringLiteral("불합격"));
    // No verdict still has a word, "none", but its text is empty, so a caller that shows the text
    // has to expect nothing there.
    QCOMPARE(run::verdictText(Verdict::None), QString());
}

void TestCriteria::aReasonCarriesItsKeyLimitAndValue() {
    // A reason carries its key and numbers beside the sentence, so they can be used without taking
    // the text apart. The value stays 1.61, while the text pads it to 1.610.
    const run::RowJudgement over =
        run::judgeRow(limits(1.5, none, none, none, none), figures(100, 1.61, 2, none), 0, 0);
    QCOMPARE(over.reasons.size(), std::size_t(1));
    QCOMPARE(over.reasons[0].key, QStringLiteral("median_max_s"));
    QCOMPARE(over.reasons[0].limit, std::optional<double>(1.5));
    QCOMPARE(over.reasons[0].value, std::optional<double>(1.61));
    QCOMPARE(over.reasons[0].text, QStringLiteral("중앙값 1.610초, 기준 1.5초 (0.110초 초과)"));
    // The key "done" is not one a criteria file can set; it marks the lack of completed moves.
    // There is a value, 0, but no limit to compare it with.
    const run::RowJudgement idle =
        run::judgeRow(limits(none, none, 0, none, none), figures(0, 0, 0, none), 0, 0);
    QCOMPARE(idle.reasons.size(), std::size_t(1));
    QCOMPARE(idle.reasons[0].key, QStringLiteral("done"));
    QVERIFY(!idle.reasons[0].limit);
    QCOMPARE(idle.reasons[0].value, std::optional<double>(0.0));
    QCOMPARE(idle.reasons[0].text, QStringLiteral("완료 0회"));
    // The reverse case: the limit is known but no value could be worked out. It is kept apart in
    // unjudged, so reasons stays empty.
    const run::RowJudgement few =
        run::judgeRow(limits(none, none, none, none, 10), figures(10, 1, 1, none), 0, 0);
    QVERIFY(few.reasons.empty());
    QCOMPARE(few.unjudged.size(), std::size_t(1));
    QCOMPARE(few.unjudged[0].key, QStringLiteral("drift_max_pct"));
    QCOMPARE(few.unjudged[0].limit, std::optional<double>(10));
    QVERIFY(!few.unjudged[0].value);
}

void TestCriteria::aLoadedFileIsNamedWithItsChecksumAndItsLimitsReadInKorean() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("limits.json"));
    // The line break and blanks inside the raw literal are part of the file, and so of the
    // checksum below, which covers the bytes as stored and not the parsed limits.
    const QByteArray bytes = R"({"default": {"median_max_s": 1.5, "p99_max_s": 2, "timeouts_max": 0,
        "alarms_max": 1, "drift_max_pct": 10, "moves_min": 100}})";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    // Closing flushes the buffered bytes to disk, so the loader opens a complete file.
    f.close();
    Criteria c;
    QString error;
    QVERIFY2(run::loadCriteriaFile(path, &c, &error), qPrintable(error));
    // The criteria keep the file's name without its folder.
    QCOMPARE(c.file, QStringLiteral("limits.json"));
    QCOMPARE(c.sha256,
             QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    // The minimum number of moves leads although the file gives it last: the text follows a fixed
    // order, not that of the file.
    QCOMPARE(
        run::limitsText(c.defaults),
        QStringLiteral("완료 최소 100회, 중앙값 최대 1.5초, p99 최대 2초, 타임아웃 최대 0회, 알람 최대 1회, "
                       "변화 최대 ±10%"));
    QCOMPARE(run::limitsText(Limits{}), QStringLiteral("한도 없음"));
}

// Runs with a core application and no GUI, which is enough because nothing here opens a window.
QTEST_GUILESS_MAIN(TestCriteria)
#include "tst_criteria.moc"
