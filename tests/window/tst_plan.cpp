// The planned end in virtual time, with the simulated controller behind the fake port: a self
// test or repeat test with "시험 시간" stops by itself exactly as its stop button stops it, says so
// on the test panel until the next command, and leaves a record that says why, with the planned
// and elapsed time; the time the port was away is not counted; "기준 초과 시 정지" stops a test
// whose row fails with enough moves; with 없음 and the box unticked nothing changes.
#include "plan/planner.h"
#include "reconnect/reconnector.h"
#include "report/reporter.h"
#include "sim/fakeportcontroller.h"
#include "stats/statswindow.h"
#include "support/windowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {
const QString kNoPlan = QStringLiteral("없음");

QJsonObject readJson(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

// A connected controller on COM1, the status pump running, reconnection ticked.
struct Bench {
    Bench() : device(*f.port, *f.clock, QStringLiteral("COM1")), w(*f.w), planner(*f.planner) {
        w.Tmr_MRun->setEnabled(true);
        w.AutoCommOpen();
        f.reconnector->checkBox()->setChecked(true);
        f.advance(500);
    }
    void start(bool repeat) {
        if (repeat)
            w.Bt_OLoopClick(w.Bt_OLoop);
        else
            w.Bt_SelfStr1Click(w.Bt_SelfStr1);
    }
    // Lets the move a stopped test left in flight finish, so that the record is written.
    void settle() {
        f.advance(1000);
        for (int i = 0; i < 100 && w.snapshot().movePending; ++i)
            f.advance(500);
    }
    QJsonObject record() const { return readJson(w.findChild<report::Reporter *>()->paths().json); }
    void useCriteria(const QByteArray &json) {
        run::Criteria c;
        QString error;
        QVERIFY2(run::parseCriteria(json, &c, &error), qPrintable(error));
        f.stats->setCriteria(c);
    }

    WindowFixture f;
    sim::FakePortController device;
    TFmMain &w;
    plan::Planner &planner;
};
} // namespace

class TestPlan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theChoiceSitsBesideThePeriodsWithNoPlanAndTheBoxUnticked();
    void aPlannedTestStopsAsItsStopButtonStopsIt_data();
    void aPlannedTestStopsAsItsStopButtonStopsIt();
    void timeAwayFromThePortIsNotCounted();
    void aFailingRowStopsTheTestOnlyWhenTicked_data();
    void aFailingRowStopsTheTestOnlyWhenTicked();
    void aNamedRowNotRunYetNeitherStopsNorFailsTheRunningTest();
    void withoutAPlanTheTestRunsOnAsBefore();
};

void TestPlan::theChoiceSitsBesideThePeriodsWithNoPlanAndTheBoxUnticked() {
    Bench b;
    QComboBox *choice = b.w.findChild<QComboBox *>(QStringLiteral("Cb_PlanTime"));
    QCOMPARE(choice, b.planner.choice());
    QCOMPARE(choice->currentText(), kNoPlan);
    QCOMPARE(choice->count(), 7);
    QVERIFY(b.w.grpSelfTest->isAncestorOf(choice));
    QVERIFY(!b.planner.criteriaBox()->isChecked());
    QCOMPARE(b.planner.plannedSeconds(), qint64(0));
    b.planner.setPlannedSeconds(72 * 3600);
    QCOMPARE(choice->currentText(), QStringLiteral("72 시간"));
    b.planner.setPlannedSeconds(45);
    QCOMPARE(b.planner.plannedSeconds(), qint64(45));
    QCOMPARE(b.planner.phase(), plan::Phase::None);
}

void TestPlan::aPlannedTestStopsAsItsStopButtonStopsIt_data() {
    QTest::addColumn<bool>("repeat");
    QTest::newRow("self test") << false;
    QTest::newRow("repeat test") << true;
}

void TestPlan::aPlannedTestStopsAsItsStopButtonStopsIt() {
    QFETCH(bool, repeat);
    Bench b;
    b.planner.choice()->setEditText(QStringLiteral("0.05")); // three minutes, typed
    b.start(repeat);
    b.f.advance(1); // the window tells of a started test right after its handler
    QVERIFY(b.w.testRunning());
    QVERIFY(!b.planner.choice()->isEnabled()); // fixed while the test runs
    b.planner.choice()->setEditText(QStringLiteral("1"));
    QCOMPARE(b.planner.plannedSeconds(), qint64(180));
    QCOMPARE(b.planner.phase(), plan::Phase::Run);

    b.f.advance(60 * 1000);
    QCOMPARE(b.planner.remainingLabel()->text(), QStringLiteral("남은 시간 00:02:00"));
    b.f.advance(119 * 1000);
    QVERIFY(b.w.testRunning());
    b.f.advance(1000);
    QVERIFY(!b.w.testRunning());
    QCOMPARE(b.w.Panel(1), QStringLiteral("시험 완료 (3분)"));
    // As the stop button leaves them: the start buttons back, the choice free again.
    QVERIFY(b.w.Bt_SelfStr1->isEnabled() && b.w.Bt_OLoop->isEnabled());
    QVERIFY(b.planner.choice()->isEnabled());
    QCOMPARE(b.planner.phase(), plan::Phase::Ended);
    QCOMPARE(b.planner.lastEnd(), plan::Planner::End::Duration);

    b.settle();
    const QJsonObject r = b.record();
    QCOMPARE(r.value(QStringLiteral("planned_s")).toDouble(), 180.0);
    QCOMPARE(r.value(QStringLiteral("elapsed_s")).toDouble(), 180.0);
    const QJsonArray tests = r.value(QStringLiteral("tests")).toArray();
    QCOMPARE(tests.size(), 1);
    QCOMPARE(tests[0][QStringLiteral("ended_by")].toString(), QStringLiteral("duration"));
    QCOMPARE(b.w.Panel(1), QStringLiteral("시험 완료 (3분)")); // the stopped test's last move
    // The report says so, as its reader copies the text.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {b.w.findChild<report::Reporter *>()->paths().pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput())
                    .contains(QStringLiteral("계획된 시험 시간 3분 완료")));
    }

    // The next command clears it.
    b.w.Bt_Org1Click(b.w.Bt_Org1);
    b.settle();
    QCOMPARE(b.w.Panel(1), QString());
}

void TestPlan::timeAwayFromThePortIsNotCounted() {
    Bench b;
    b.planner.setPlannedSeconds(120);
    b.start(false);
    b.f.advance(60 * 1000);
    b.device.device().vanish();
    QVERIFY(b.w.testsPaused());
    b.f.advance(1000);
    QCOMPARE(b.planner.phase(), plan::Phase::Paused);
    const QString left = b.planner.remainingLabel()->text();
    b.f.advance(10 * 60 * 1000); // far past the plan, but away
    QVERIFY(b.w.testRunning());
    QCOMPARE(b.planner.remainingLabel()->text(), left);
    b.device.comeBack();
    b.f.advance(1000); // back within a second
    QVERIFY(!b.w.testsPaused());
    b.f.advance(55 * 1000);
    QVERIFY(b.w.testRunning());
    b.f.advance(6 * 1000);
    QVERIFY(!b.w.testRunning());
    b.settle();
    const QJsonObject r = b.record();
    QCOMPARE(r.value(QStringLiteral("planned_s")).toDouble(), 120.0);
    QCOMPARE(r.value(QStringLiteral("elapsed_s")).toDouble(), 120.0);
    QCOMPARE(r.value(QStringLiteral("tests"))[0][QStringLiteral("ended_by")].toString(),
             QStringLiteral("duration"));
}

void TestPlan::aFailingRowStopsTheTestOnlyWhenTicked_data() {
    QTest::addColumn<bool>("ticked");
    QTest::newRow("ticked") << true;
    QTest::newRow("unticked") << false;
}

void TestPlan::aNamedRowNotRunYetNeitherStopsNorFailsTheRunningTest() {
    Bench b;
    // The rows the self test runs pass; the criteria also name a row it never runs.
    b.useCriteria(R"({"default": {"median_max_s": 60}, "moves": {"모션 3-2 L": {}}})");
    b.planner.criteriaBox()->setChecked(true);
    b.start(false);
    b.f.advance(5 * 60 * 1000);
    QVERIFY(b.w.testRunning());
    const auto verdict = [&b] {
        b.f.stats->refresh();
        return b.f.stats->findChild<QLabel *>(QStringLiteral("La_StatsSummary"))
            ->text()
            .section(QStringLiteral("판정: "), 1);
    };
    QCOMPARE(verdict(), QStringLiteral("판정 없음 (아직 실행되지 않음: 모션 3-2 L)"));
    QCOMPARE(b.f.stats->runVerdict(), run::Verdict::None);
    // Ended without it: the run fails, and its record says which row is missing.
    b.w.Bt_SelfStopClick(b.w.Bt_SelfStop);
    b.settle();
    QCOMPARE(verdict(), QStringLiteral("불합격 (기준에 있는 행이 실행되지 않았습니다: 모션 3-2 L)"));
    const QJsonObject r = b.record();
    QCOMPARE(r.value(QStringLiteral("verdict")).toString(), QStringLiteral("fail"));
    QCOMPARE(r.value(QStringLiteral("missing_rows")).toArray(), QJsonArray{QStringLiteral("모션 3-2 L")});
    QCOMPARE(r.value(QStringLiteral("rows_not_yet_run")).toArray(), QJsonArray());
}

void TestPlan::aFailingRowStopsTheTestOnlyWhenTicked() {
    QFETCH(bool, ticked);
    Bench b;
    // Every move is slower than this.
    b.useCriteria(R"({"default": {"median_max_s": 0.01}})");
    b.planner.criteriaBox()->setChecked(ticked);
    b.start(true);
    b.f.advance(10 * 60 * 1000);
    QCOMPARE(b.w.testRunning(), !ticked);
    if (!ticked)
        return;
    const QString row = b.planner.failingRow().name;
    QVERIFY(!row.isEmpty());
    QCOMPARE(b.w.Panel(1), QStringLiteral("기준 초과로 정지 (%1)").arg(row));
    // It stopped as soon as the row had its twenty moves, not later.
    const int index = [&] {
        for (int i = 0; i < b.f.stats->table().rowCount(); ++i)
            if (b.f.stats->table().row(i).name == row)
                return i;
        return -1;
    }();
    QVERIFY(index >= 0);
    QVERIFY(b.f.stats->table().row(index).travel.size() <= plan::kStopMovesMin + 1);
    b.settle();
    const QJsonObject test = b.record().value(QStringLiteral("tests"))[0].toObject();
    QCOMPARE(test.value(QStringLiteral("ended_by")).toString(), QStringLiteral("criteria"));
    QCOMPARE(test.value(QStringLiteral("failing_row")).toString(), row);
    QVERIFY(!test.value(QStringLiteral("failing_reasons")).toArray().isEmpty());
    QVERIFY(b.record().value(QStringLiteral("planned_s")).isNull());
}

void TestPlan::withoutAPlanTheTestRunsOnAsBefore() {
    Bench b;
    b.start(false);
    const QString running = b.w.Panel(1);
    b.f.advance(30 * 60 * 1000);
    QVERIFY(b.w.testRunning());
    QCOMPARE(b.w.Panel(1), running);
    QCOMPARE(b.planner.remainingLabel()->text(), QString());
    b.w.Bt_SelfStopClick(b.w.Bt_SelfStop);
    b.settle();
    const QJsonObject r = b.record();
    QVERIFY(r.value(QStringLiteral("planned_s")).isNull());
    QCOMPARE(r.value(QStringLiteral("tests"))[0][QStringLiteral("ended_by")].toString(),
             QStringLiteral("button"));
    QCOMPARE(b.w.Panel(1), QString());
}

QTEST_MAIN(TestPlan)
#include "tst_plan.moc"
