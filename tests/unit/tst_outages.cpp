// The journal's alarm and reconnection lines read once into the run's facts: outages from the
// line saying the port's device went away to the line saying it answered again, alarm counts by
// code with the last alarm's line, from lines as they come and from a log file read back.
#include "func/func.h"
#include "reconnect/reconnecttext.h"
#include "run/runfacts.h"
#include "rundata/alarmline.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using run::RunFacts;

class TestOutages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outagesSpanFromTheLostLineToTheLineSayingItIsBack();
    void outagesAreFoundInALogFileWhateverItsChunks();
    void journalLinesMakeOutagesAndAlarmCounts();
    void alarmAndOutageLinesBecomeFacts();
    void linesOfOtherKindsAreNoEvents_data();
    void linesOfOtherKindsAreNoEvents();
};

namespace {
qint64 ms(const QString &stamp) {
    return QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss ")).toMSecsSinceEpoch();
}

// Lines as the window journals them, one after another.
RunFacts folded(const QStringList &lines) {
    RunFacts f;
    QString before;
    for (const QString &l : lines) {
        run::noteJournalLine(f, l, before);
        before = l;
    }
    return f;
}
} // namespace

void TestOutages::outagesSpanFromTheLostLineToTheLineSayingItIsBack() {
    const QString port = QStringLiteral("/dev/ttyUSB0");
    // A second loss while away, and unrelated lines, change nothing.
    const RunFacts f = folded({reconnect::lostLine(QStringLiteral("2026-12-16 14:00:05 "), port),
                               reconnect::lostLine(QStringLiteral("2026-12-16 14:00:07 "), port),
                               QStringLiteral("2026-12-16 14:00:08 모션(7, 7, 7, 0) : 1.234초"),
                               reconnect::backLine(QStringLiteral("2026-12-16 14:01:10 "), port, 65000),
                               reconnect::lostLine(QStringLiteral("2026-12-16 15:00:00 "), port)});
    QCOMPARE(f.outages.size(), std::size_t(2));
    const qint64 t0 = timeStampMs(QStringLiteral("2026-12-16 14:00:05 "));
    QVERIFY(t0 > 0);
    QCOMPARE(f.outages[0].lostMs, t0);
    QCOMPARE(f.outages[0].backMs, t0 + 65000);
    QCOMPARE(f.outages[1].lostMs, t0 + 3595000);
    // Still away.
    QCOMPARE(f.outages[1].backMs, qint64(0));
    QCOMPARE(f.outages[1].downMs, qint64(-1));
}

void TestOutages::outagesAreFoundInALogFileWhateverItsChunks() {
    // Enough lines that the reconnection lines straddle the reader's chunks.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("M261216_140000.TXT"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray filler =
        QStringLiteral("2026-12-16 14:00:00 모션(7, 7, 7, 0) : 1.234초\r\n").toLocal8Bit();
    int outages = 0;
    for (int i = 0; i < 60000; ++i) {
        f.write(filler);
        if (i % 7001 == 3000) {
            const QString at =
                QStringLiteral("2026-12-16 %1:00:00 ").arg(10 + outages, 2, 10, QLatin1Char('0'));
            const QString back =
                QStringLiteral("2026-12-16 %1:30:00 ").arg(10 + outages, 2, 10, QLatin1Char('0'));
            f.write((reconnect::lostLine(at, QStringLiteral("COM3")) + QStringLiteral("\r\n")).toLocal8Bit());
            f.write((reconnect::backLine(back, QStringLiteral("COM3"), 1800000) + QStringLiteral("\r\n"))
                        .toLocal8Bit());
            ++outages;
        }
    }
    // The last line without its CR LF, as a log still being written may end.
    f.write(
        reconnect::lostLine(QStringLiteral("2026-12-16 23:59:59 "), QStringLiteral("COM3")).toLocal8Bit());
    f.close();

    RunFacts facts;
    QVERIFY(run::readLogOutages(path, facts));
    QCOMPARE(int(facts.outages.size()), outages + 1);
    for (int i = 0; i < outages; ++i)
        QCOMPARE(facts.outages[std::size_t(i)].backMs - facts.outages[std::size_t(i)].lostMs,
                 qint64(1800000));
    QCOMPARE(facts.outages.back().backMs, qint64(0));
    RunFacts none;
    QVERIFY(!run::readLogOutages(dir.filePath(QStringLiteral("none.TXT")), none));
}

void TestOutages::journalLinesMakeOutagesAndAlarmCounts() {
    const QString port = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R-if00");
    const RunFacts f = folded({
        QStringLiteral("2026-12-16 07:10:00 1원점"),
        rundata::alarmLine(3),
        reconnect::lostLine(QStringLiteral("2026-12-16 07:20:00 "), port),
        reconnect::backLine(QStringLiteral("2026-12-16 07:23:05 "), port, 185000),
        rundata::alarmLine(3),
        rundata::alarmLine(131),
        // An outage already under way when the record began: dated back by its length.
        reconnect::backLine(QStringLiteral("2026-12-16 08:00:10 "), QStringLiteral("COM3"), 10000),
        reconnect::lostLine(QStringLiteral("2026-12-16 09:00:00 "), port),
    });
    QCOMPARE(f.alarms, (std::map<qint32, quint64>{{3, 2}, {131, 1}}));
    QCOMPARE(f.alarmLines(), quint64(3));
    QCOMPARE(f.outages.size(), std::size_t(3));
    QCOMPARE(f.outages[0].port, port);
    QCOMPARE(f.outages[0].lostMs, ms(QStringLiteral("2026-12-16 07:20:00 ")));
    QCOMPARE(f.outages[0].backMs, ms(QStringLiteral("2026-12-16 07:23:05 ")));
    QCOMPARE(f.outages[0].downMs, qint64(185000));
    QCOMPARE(f.outages[1].port, QStringLiteral("COM3"));
    QCOMPARE(f.outages[1].lostMs, ms(QStringLiteral("2026-12-16 08:00:00 ")));
    QCOMPARE(f.outages[2].backMs, qint64(0));
    QCOMPARE(f.outages[2].downMs, qint64(-1));
}

void TestOutages::alarmAndOutageLinesBecomeFacts() {
    const QString state = QStringLiteral("2026-12-16 10:00:00 SP State: 알람");
    const RunFacts f =
        folded({state, rundata::alarmLine(55), QStringLiteral("2026-12-16 10:01:00 통신 끊김 : COM1"),
                QStringLiteral("2026-12-16 10:01:05 통신 재연결 : COM1 (끊긴 시간 5.0초)")});
    QCOMPARE(f.alarmLines(), quint64(1));
    // The last alarm with the line before it, which holds its time and state.
    QCOMPARE(f.lastAlarm, state + QLatin1Char(' ') + rundata::alarmLine(55).trimmed());
    QCOMPARE(f.outageLines.size(), 2);
    // The counters the lab's monitoring reads: alarms by code, outages and their length.
    QCOMPARE(f.alarms.at(55), quint64(1));
    QCOMPARE(f.outages.size(), std::size_t(1));
    QCOMPARE(f.outages[0].downMs, qint64(5000));
    QCOMPARE(f.outageSeconds(), 5.0);
}

void TestOutages::linesOfOtherKindsAreNoEvents_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("a move") << QStringLiteral("2026-12-16 14:00:08 모션(7, 7, 7, 0) : 1.234초");
    // Looks like an alarm line, but no code writes it.
    QTest::newRow("alarm-like text") << QStringLiteral("    (55 = 아무 뜻 없음)");
    QTest::newRow("lost line with no date in its stamp")
        << reconnect::lostLine(QStringLiteral("2026-13-45 99:99:99 "), QStringLiteral("COM1"));
    QTest::newRow("empty") << QString();
}

void TestOutages::linesOfOtherKindsAreNoEvents() {
    QFETCH(QString, line);
    QCOMPARE(int(run::readJournalLine(line).kind), int(run::JournalEvent::Kind::Other));
    const RunFacts f = folded({line});
    QVERIFY(f.outages.empty());
    QVERIFY(f.alarms.empty());
    QVERIFY(f.lastAlarm.isEmpty());
}

QTEST_APPLESS_MAIN(TestOutages)
#include "tst_outages.moc"
