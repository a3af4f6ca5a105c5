// How a test ended, as the window tells it where it ends: a test ended by an alarm, its stop
// button, a lost port, its planned time, the criteria stop or the program closing records that
// cause with the moment it ended, in the live run and in the run record; an alarm that "알람 무시"
// let pass does not make a later stop an alarm stop. And the one test clock: the record's
// elapsed_s, /api/status and /metrics give the same test time for a run with a paused outage.
#include "plan/planner.h"
#include "reconnect/reconnector.h"
#include "remote/statusserver.h"
#include "report/reporter.h"
#include "run/liverun.h"
#include "run/runrecord.h"
#include "sim/fakeportcontroller.h"
#include "stats/statswindow.h"
#include "support/windowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

// A connected controller on COM1, the status pump running, alarms not ignored when a test starts.
struct Bench {
    Bench() : device(*f.port, *f.clock, QStringLiteral("COM1")), w(*f.w) {
        w.CBox_Ignore->setChecked(false);
        w.Tmr_MRun->setEnabled(true);
        w.AutoCommOpen();
        f.advance(500);
    }
    // Advances in steps of the status pump until no test runs (at most maxMs); the wall clock of
    // the live run just before the step in which it ended.
    qint64 runUntilEnded(qint64 maxMs) {
        qint64 before = f.run->nowMs();
        for (qint64 t = 0; t < maxMs && w.testRunning(); t += 100) {
            before = f.run->nowMs();
            f.advance(100);
        }
        return before;
    }
    // Lets the move a stopped test left in flight finish, so that the record is written.
    void settle() {
        f.advance(1000);
        for (int i = 0; i < 100 && w.snapshot().movePending; ++i)
            f.advance(500);
    }
    QJsonObject record() const {
        QFile file(w.findChild<report::Reporter *>()->paths().json);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }

    WindowFixture f;
    sim::FakePortController device;
    TFmMain &w;
};

enum class Ending { Alarm, Button, PortLost, Duration, Criteria, Closing, IgnoredAlarmThenButton };

} // namespace

class TestTestEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachEndIsRecordedWithItsCauseAndItsMoment_data();
    void eachEndIsRecordedWithItsCauseAndItsMoment();
    void theRecordThePageAndTheMetricsReadOneTestClock();
};

void TestTestEnd::eachEndIsRecordedWithItsCauseAndItsMoment_data() {
    QTest::addColumn<int>("ending");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QString>("word"); // the record's ended_by
    QTest::addColumn<int>("end");
    QTest::newRow("alarm") << int(Ending::Alarm) << false << "alarm" << int(TestEnd::Alarm);
    QTest::newRow("stop button") << int(Ending::Button) << true << "button" << int(TestEnd::Stopped);
    QTest::newRow("lost port") << int(Ending::PortLost) << false << "port" << int(TestEnd::PortLost);
    QTest::newRow("planned time") << int(Ending::Duration) << true << "duration" << int(TestEnd::Duration);
    QTest::newRow("criteria stop") << int(Ending::Criteria) << true << "criteria" << int(TestEnd::Criteria);
    QTest::newRow("program closing") << int(Ending::Closing) << false << "closed" << int(TestEnd::Closed);
    QTest::newRow("stop button 1 s after an ignored alarm")
        << int(Ending::IgnoredAlarmThenButton) << false << "button" << int(TestEnd::Stopped);
}

void TestTestEnd::eachEndIsRecordedWithItsCauseAndItsMoment() {
    QFETCH(int, ending);
    QFETCH(bool, repeat);
    QFETCH(QString, word);
    QFETCH(int, end);
    Bench b;
    constexpr quint8 kCode = 55;
    if (Ending(ending) == Ending::Duration)
        b.f.planner->setPlannedSeconds(120);
    if (Ending(ending) == Ending::Criteria) {
        // Every move is slower than this.
        run::Criteria c;
        QString error;
        QVERIFY2(run::parseCriteria(R"({"default": {"median_max_s": 0.01}})", &c, &error), qPrintable(error));
        b.f.stats->setCriteria(c);
        b.f.planner->criteriaBox()->setChecked(true);
    }
    if (repeat)
        b.w.Bt_OLoopClick(b.w.Bt_OLoop);
    else
        b.w.Bt_SelfStr1Click(b.w.Bt_SelfStr1);
    const qint64 startedAt = b.f.run->nowMs();
    QVERIFY(b.w.testRunning());
    b.f.advance(30 * 1000);
    QVERIFY(b.w.testRunning());

    // endedFrom..endedTo: when the test ended, as the test saw it happen.
    qint64 endedFrom = 0;
    qint64 endedTo = 0;
    switch (Ending(ending)) {
    case Ending::Alarm:
        b.device.device().alarm(kCode);
        endedFrom = b.runUntilEnded(30 * 1000);
        endedTo = b.f.run->nowMs();
        break;
    case Ending::Button:
        endedFrom = endedTo = b.f.run->nowMs();
        (repeat ? b.w.Bt_LStop : b.w.Bt_SelfStop)->click();
        break;
    case Ending::PortLost:
        b.device.device().vanish();
        endedFrom = endedTo = b.f.run->nowMs();
        break;
    case Ending::Duration:
    case Ending::Criteria:
        endedFrom = b.runUntilEnded(10 * 60 * 1000);
        endedTo = b.f.run->nowMs();
        break;
    case Ending::Closing:
        endedFrom = endedTo = b.f.run->nowMs();
        b.w.close();
        break;
    case Ending::IgnoredAlarmThenButton: {
        // Ticked while the test runs, as an operator does on seeing alarms come.
        b.w.CBox_Ignore->setChecked(true);
        qint64 alarmAt = -1;
        QObject::connect(&b.w, &TFmMain::alarmRaised, &b.w, [&] { alarmAt = b.f.run->nowMs(); });
        b.device.device().alarm(kCode);
        for (int i = 0; i < 300 && alarmAt < 0; ++i)
            b.f.advance(100);
        QVERIFY(alarmAt >= 0);
        QVERIFY(b.w.testRunning());
        b.f.advance(alarmAt + 1000 - b.f.run->nowMs());
        endedFrom = endedTo = b.f.run->nowMs();
        b.w.Bt_SelfStop->click();
        QCOMPARE(endedTo - alarmAt, qint64(1000));
        break;
    }
    }
    // A closing window's timers may still be on; it runs no test all the same.
    QVERIFY(Ending(ending) == Ending::Closing || !b.w.testRunning());

    const run::RunFacts facts = b.f.run->facts();
    QCOMPARE(facts.tests.size(), std::size_t(1));
    const run::TestRun &t = facts.tests.front();
    QCOMPARE(int(t.end), end);
    QCOMPARE(t.startMs, startedAt);
    QVERIFY2(
        t.endMs >= endedFrom && t.endMs <= endedTo,
        qPrintable(
            QStringLiteral("ended at %1, seen between %2 and %3").arg(t.endMs).arg(endedFrom).arg(endedTo)));
    QCOMPARE(t.alarmCode, Ending(ending) == Ending::Alarm ? qint32(kCode) : 0);

    b.settle();
    const QJsonObject record = b.record();
    const QJsonObject test = record.value(QStringLiteral("tests"))[0].toObject();
    QCOMPARE(test.value(QStringLiteral("ended_by")).toString(), word);
    if (Ending(ending) == Ending::Alarm)
        QCOMPARE(test.value(QStringLiteral("alarm_code")).toInt(), int(kCode));
    else
        QVERIFY(!test.contains(QStringLiteral("alarm_code")));
    // The record's end is the moment the test ended.
    run::RunFacts back;
    QString error;
    QVERIFY2(run::readRunFacts(QJsonDocument(record).toJson(), &back, &error), qPrintable(error));
    QCOMPARE(back.tests.size(), std::size_t(1));
    QCOMPARE(back.tests[0].endMs, t.endMs);
    QCOMPARE(int(back.tests[0].end), end);
}

void TestTestEnd::theRecordThePageAndTheMetricsReadOneTestClock() {
    Bench b;
    b.f.reconnector->checkBox()->setChecked(true);
    b.f.planner->setPlannedSeconds(3600);
    b.w.Bt_SelfStr1Click(b.w.Bt_SelfStr1);
    b.f.advance(60 * 1000 + 300);
    b.device.device().vanish();
    QVERIFY(b.w.testsPaused());
    b.f.advance(10 * 60 * 1000 + 400);
    b.device.comeBack();
    for (int i = 0; i < 100 && b.w.testsPaused(); ++i)
        b.f.advance(50);
    QVERIFY(!b.w.testsPaused());
    b.f.advance(29 * 1000 + 700);
    QVERIFY(b.w.testRunning());

    // At one moment: the record as the reporter writes it, the page's status and the metrics.
    const run::RunCopy copy = b.f.run->copy();
    const QJsonObject record =
        QJsonDocument::fromJson(run::runRecordJson(copy.facts, copy.judged, copy.criteria)).object();
    remote::StatusServer &server = b.f.remote->server();
    const QJsonObject status = QJsonDocument::fromJson(server.statusBytes()).object();
    const QString metrics = QString::fromUtf8(server.metricsBytes());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^morvik_test_elapsed_seconds ([0-9.e+]+)$"),
                           QRegularExpression::MultilineOption)
            .match(metrics);
    QVERIFY2(m.hasMatch(), qPrintable(metrics.left(400)));

    const double recordS = record.value(QStringLiteral("elapsed_s")).toDouble();
    const double testS = record.value(QStringLiteral("tests"))[0][QStringLiteral("elapsed_s")].toDouble();
    const double statusS = status.value(QStringLiteral("elapsed_s")).toDouble();
    const double metricsS = m.captured(1).toDouble();
    QCOMPARE(statusS, recordS);
    QCOMPARE(metricsS, recordS);
    QCOMPARE(testS, recordS);
    QCOMPARE(qint64(recordS), b.f.run->testActiveMs() / 1000);
    // The ten minutes away are not counted; the minute and a half of running is.
    QVERIFY2(recordS >= 90 && recordS <= 92, qPrintable(QString::number(recordS)));
    QVERIFY(b.f.run->testElapsedMs() / 1000 >= 690);
}

QTEST_MAIN(TestTestEnd)
#include "tst_testend.moc"
