// A self test left running for a week against the simulated controller, with alarms, dropped
// replies and time-outs: nothing stalls, the counters agree, every list line reaches the log in
// order, and only the two lists grow.
#include "sim/fakeportcontroller.h"
#include "support/windowfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {
// Resident memory of this process in bytes (Linux), 0 where unknown.
qint64 residentBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

int lineCount(const LineView *e) {
    return int(e->lineCount());
}
} // namespace

class TestLongRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aWeekOfSelfTestKeepsGoingAndJournalsEverything();
};

void TestLongRun::aWeekOfSelfTestKeepsGoingAndJournalsEverything() {
    // MORVIK_LONGRUN_HOURS shortens the run where a build is slow (sanitizers); a week otherwise.
    const qint64 hours = qEnvironmentVariableIsSet("MORVIK_LONGRUN_HOURS")
                             ? qEnvironmentVariableIntValue("MORVIK_LONGRUN_HOURS")
                             : 7 * 24;
    WindowFixture f({QStringLiteral("COM1")});
    sim::DeviceConfig cfg;
    cfg.twoHand = true;
    cfg.alarmEvery = 97; // an alarm state frame instead of a reply now and then
    cfg.alarmCode = 55;
    cfg.dropEvery = 89; // a reply that never comes: the time-out releases the test
    sim::FakePortController device(*f.port, *f.clock, QStringLiteral("COM1"), cfg);
    TFmMain *w = f.w.get();
    // Now and then the controller speaks on its own (a state frame, an overload released, a late
    // port-search answer), also while a command waits whose reply is then dropped.
    const QList<QByteArray> unrelated = {QByteArray("SRO\0BE", 6), QByteArray("SFE"), QByteArray("SCE")};
    int unrelatedSent = 0;
    std::function<void()> speak = [&] {
        device.device().garbage(unrelated.at(unrelatedSent++ % unrelated.size()));
        f.clock->callAfter(293000, speak);
    };
    f.clock->callAfter(293000, speak);
    // The longest a test command waits, seen from the self-test tick: never beyond its time-out
    // and the tick that takes the release.
    qint64 waitingSince = -1;
    qint64 longestWait = 0;
    const std::function<void()> selfTick = w->Tmr_Self->OnTimer;
    w->Tmr_Self->OnTimer = [&] {
        selfTick();
        const qint64 now = f.clock->nowMs();
        if (w->_Comm_QWait != 1) {
            waitingSince = -1;
        } else {
            if (waitingSince < 0)
                waitingSince = now;
            longestWait = std::max(longestWait, now - waitingSince);
        }
    };
    w->Tmr_MRun->setEnabled(true);
    w->AutoCommOpen();
    QVERIFY(f.port->Active());
    QVERIFY(w->CBox_Ignore->isChecked());
    w->Cb_TmrOut->setCurrentIndex(0);    // 15 s
    w->Cb_SelfRunT->setCurrentIndex(4);  // 60 min run
    w->Cb_SelfRestT->setCurrentIndex(0); // 5 min rest
    QTest::mouseClick(w->Sb_Lp, Qt::LeftButton);
    w->seedRandom(20261216);
    w->Bt_SelfStr1Click(w->Bt_SelfStr2);
    // Nobody watches a week of virtual time: an unpainted window runs it in minutes.
    w->hide();

    // A first hour to settle what the program allocates once, then the measured rest.
    f.advance(3600 * 1000);
    const qint64 rssStart = residentBytes();
    const int linesStart = lineCount(w->Memo_Status) + lineCount(w->Memo_Time);
    QElapsedTimer wall;
    wall.start();
    f.advance((hours - 1) * 3600 * 1000);
    const qint64 wallMs = wall.elapsed();
    // Memory before the checks below copy every line of the lists and the log.
    const qint64 grown = residentBytes() - rssStart;

    QVERIFY2(longestWait <= 15000 + 1000, qPrintable(QStringLiteral("a wait of %1 ms").arg(longestWait)));
    QCOMPARE(unrelatedSent, int(hours * 3600 / 293));

    // The tick counted every second of the week, run and rest alike.
    QCOMPARE(w->_Total_Run_Time, quint64(hours * 3600));
    QCOMPARE(w->_SelfTest_Mode, 4);
    QVERIFY(w->Tmr_Self->Enabled());
    // Every command counted was a frame on the wire, the counter shows it.
    QCOMPARE(qsizetype(w->_Loop_Cnt), f.port->writes.size() - 1); // the search's "$CE" aside
    QCOMPARE(w->Ed_SelfCnt->text(), QString::number(w->_Loop_Cnt));
    // Nothing stalled: a command goes out every few seconds of run time, even across the
    // dropped replies (each costs a 15 s time-out).
    const qint64 runSeconds = hours * 3600 * 60 / 65;
    QVERIFY2(w->_Loop_Cnt > runSeconds / 8, qPrintable(QString::number(w->_Loop_Cnt)));

    // Every list line is in the log, in order: the log is the two lists interleaved.
    const QStringList status = f.statusLines();
    const QString mismatch = f.logMismatch();
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(status.join('\n').contains(QStringLiteral("(55 = 1번, 3번 모터 비교센서 이상)")));
    QVERIFY(w->Panel(2).size() > 0);

    // Memory: only the lists grow. Report what a line costs and what adding one costs now.
    const int linesEnd = lineCount(w->Memo_Status) + lineCount(w->Memo_Time);
    const int added = linesEnd - linesStart;
    QElapsedTimer one;
    one.start();
    for (int i = 0; i < 1000; ++i)
        w->Memo_Time->append(QStringLiteral("2026-12-16 10:00:00 모션(12, 2, 12, 1) 이동 완료(01.23 sec)"));
    const double usPerLine = one.nsecsElapsed() / 1000.0 / 1000.0;
    // What the two lists hold themselves, beside what the whole process grew by.
    const qint64 listBytes = w->Memo_Status->store().byteSize() + w->Memo_Time->store().byteSize();
    const int lines = linesEnd + 1000;
    qInfo(
        "long run: %lld h simulated in %lld ms, %d commands, %d list lines added, %lld bytes resident "
        "growth = %.0f bytes a line (the lists hold %.0f bytes a line); appending at the end costs %.1f us a "
        "line",
        hours, wallMs, w->_Loop_Cnt, added, grown, added > 0 ? double(grown) / added : 0.0,
        lines > 0 ? double(listBytes) / lines : 0.0, usPerLine);
    // Loose bound, far above the ~1 KB a line a plain text list takes: catches a leak per tick.
    QVERIFY2(added == 0 || grown / added < 8 * 1024, qPrintable(QString::number(grown / qMax(added, 1))));
}

QTEST_MAIN(TestLongRun)
#include "tst_longrun.moc"
