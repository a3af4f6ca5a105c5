// Opt-in reconnection in virtual time, with the simulated controller behind the fake port: the
// device vanishes and comes back, a device that does not answer, ending the wait, and a running
// self test or repeat test pausing and going on, a test that ends while the port is away staying
// ended, what the controller said just before it went; then a hundred pulls and returns losing
// nothing.
#include "reconnect/reconnector.h"
#include "reconnect/reconnecttext.h"
#include "sim/fakeportcontroller.h"
#include "support/bytes.h"
#include "support/windowfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {
const QString kPort = QStringLiteral("COM1");
const QString kWaiting = QStringLiteral(" 통신 : COM1 재연결 기다리는 중...");
const QString kConnected = QStringLiteral(" 통신 : COM1에 연결 되었습니다.");
const QString kClosed = QStringLiteral(" 통신 : 닫혀 있습니다.");
const QString kPaused = QStringLiteral("테스트 일시 정지 (통신 대기)");
const QByteArray kAlarmState = bytes({'S', 'R', 'O', 25, 'B', 'E'});

// How a test ends while its port is away.
enum class End { AlarmBeforeHandshakeAnswer, AlarmWaitingInTheRing, StopClicked };
// What the controller had said of the command in flight when its port went.
enum class Said { Nothing, Completion, Alarm };

// A window connected by its own search to the simulated controller on COM1, reconnection ticked.
struct Bench {
    WindowFixture f;
    sim::FakePortController device;
    TFmMain &w;
    explicit Bench(bool ticked = true, sim::DeviceConfig cfg = {})
        : device(*f.port, *f.clock, kPort, cfg), w(*f.w) {
        w.Tmr_MRun->setEnabled(true);
        w.AutoCommOpen();
        w.reconnector().checkBox()->setChecked(ticked);
        w.Cb_TmrOut->setCurrentIndex(0); // 15 s
    }
    int handshakes() const { return int(f.port->writes.count(QByteArray("$CE"))); }
    QStringList linesMatching(const QString &pattern) const {
        return f.statusLines().filter(QRegularExpression(pattern));
    }
};

void startTest(TFmMain &w, bool repeat) {
    if (repeat)
        w.Bt_OLoopClick(w.Bt_OLoop);
    else
        w.Bt_SelfStr1Click(w.Bt_SelfStr1);
}

int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}
} // namespace

class TestReconnect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boxIsUntickedAtStartAndSitsInTheConnectionBar();
    void outageTextsReadAsTheOperatorExpects_data();
    void outageTextsReadAsTheOperatorExpects();
    void untickedKeepsTheClosedPortAndStopsTheTest();
    void testPausesWhileAwayAndGoesOnWhenBack_data();
    void testPausesWhileAwayAndGoesOnWhenBack();
    void testEndedWhileAwayIsNotResumed_data();
    void testEndedWhileAwayIsNotResumed();
    void replyDecodedJustBeforeTheLossEndsItsMoveAsItSays_data();
    void replyDecodedJustBeforeTheLossEndsItsMoveAsItSays();
    void deviceThatDoesNotAnswerIsClosedAndWaitedForAgain();
    void closingStoppingOrUntickingEndsTheWait_data();
    void closingStoppingOrUntickingEndsTheWait();
    void hundredPullsAndReturnsLoseNothing();
};

void TestReconnect::boxIsUntickedAtStartAndSitsInTheConnectionBar() {
    WindowFixture f;
    QCheckBox *box = f.w->reconnector().checkBox();
    QCOMPARE(box->text(), QStringLiteral("자동 재연결"));
    QVERIFY(!box->isChecked());
    QCOMPARE(box->parentWidget(), static_cast<QWidget *>(f.w->Pn_BaseTop));
    QVERIFY(box->isVisible());
}

void TestReconnect::outageTextsReadAsTheOperatorExpects_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("under a second") << qint64(380) << QStringLiteral("0.4초");
    QTest::newRow("seconds") << qint64(12340) << QStringLiteral("12.3초");
    QTest::newRow("just under a minute rounds to a minute") << qint64(59960) << QStringLiteral("1분 00초");
    QTest::newRow("minutes") << qint64(185000) << QStringLiteral("3분 05초");
    QTest::newRow("hours") << qint64(7385000) << QStringLiteral("2시간 03분 05초");
}

void TestReconnect::outageTextsReadAsTheOperatorExpects() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(reconnect::downtimeText(ms), text);
    QCOMPARE(reconnect::backLine(QStringLiteral("2026-12-16 07:09:07 "), QStringLiteral("/dev/ttyUSB0"), ms),
             QStringLiteral("2026-12-16 07:09:07 통신 재연결 : /dev/ttyUSB0 (끊긴 시간 ") + text +
                 QStringLiteral(")"));
}

void TestReconnect::untickedKeepsTheClosedPortAndStopsTheTest() {
    Bench b(false);
    startTest(b.w, false);
    b.f.advance(3000);
    b.device.device().vanish();
    QCOMPARE(b.w.Panel(0), kClosed);
    QCOMPARE(b.w._SelfTest_Mode, 0);
    b.device.comeBack();
    b.f.advance(5000);
    QVERIFY(!b.f.port->Active());
    QCOMPARE(b.handshakes(), 1); // the start-up search's only
}

void TestReconnect::testPausesWhileAwayAndGoesOnWhenBack_data() {
    QTest::addColumn<bool>("repeat");
    QTest::newRow("self test") << false;
    QTest::newRow("repeat test") << true;
}

void TestReconnect::testPausesWhileAwayAndGoesOnWhenBack() {
    QFETCH(bool, repeat);
    Bench b;
    startTest(b.w, repeat);
    b.f.advance(1000); // the first command goes out and waits for its reply
    QCOMPARE(b.w._Comm_QWait, 1);
    const qint64 total = qint64(b.w._Total_Run_Time);
    const qint32 secs = b.w._Sec_cnt;
    const qsizetype written = b.f.port->writes.size();

    const QString running = b.w.Panel(1);
    QCOMPARE(running, repeat ? QStringLiteral("원점 반복 동작 중...")
                             : QStringLiteral("Self 테스트(최대) 동작 중..."));

    b.device.device().vanish();
    QCOMPARE(b.linesMatching(QStringLiteral("^%1통신 끊김 : COM1$").arg(QLatin1String(kStampPattern))).size(),
             1);
    QCOMPARE(b.w.Panel(0), kWaiting);
    QCOMPARE(b.w.Panel(1), kPaused);
    QVERIFY(b.w.snapshot().paused);
    QCOMPARE(b.w.snapshot().test, repeat ? RunSnapshot::Test::Repeat : RunSnapshot::Test::Self);
    // The command in flight timed out, and with "알람 무시" that counts as its completion.
    QCOMPARE(b.w.Panel(2), QStringLiteral(" 통신 타임 아웃"));
    QCOMPARE(b.w._Comm_QWait, 2);
    QVERIFY(b.w.reconnector().waiting());
    // Only closing is possible meanwhile.
    QVERIFY(b.w.Bt_ComClose->isEnabled());
    QVERIFY(!b.w.Bt_ComSearch->isEnabled() && !b.w.Bt_ComOpen->isEnabled());

    b.f.advance(90000);
    QCOMPARE(qint64(b.w._Total_Run_Time), total);
    QCOMPARE(b.w._Sec_cnt, secs);
    QCOMPARE(b.f.port->writes.size(), written);
    QCOMPARE(b.w.testRunning(), true);

    b.device.comeBack();
    b.f.advance(1000); // a look, the handshake and its answer, within a second
    QCOMPARE(b.handshakes(), 2);
    QVERIFY(b.f.port->Active());
    const QStringList back =
        b.linesMatching(QStringLiteral("^%1통신 재연결 : COM1 \\(끊긴 시간 1분 3\\d초\\)$")
                            .arg(QLatin1String(kStampPattern)));
    QCOMPARE(back.size(), 1);
    QCOMPARE(b.w.Panel(0), kConnected);
    QCOMPARE(b.w.Panel(1), running);
    QVERIFY(!b.w.reconnector().waiting());
    QVERIFY(!b.w.snapshot().paused);

    // The test goes on by itself: it advances past the timed-out command and sends again.
    b.f.advance(5000);
    QVERIFY(b.f.port->writes.size() > written + 1);
    QVERIFY(repeat ? b.w.Tmr_Loop->Enabled() : b.w.Tmr_Self->Enabled());
    if (!repeat)
        QVERIFY(qint64(b.w._Total_Run_Time) > total);
}

void TestReconnect::testEndedWhileAwayIsNotResumed_data() {
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<End>("end");
    for (bool repeat : {false, true}) {
        const char *test = repeat ? "repeat test" : "self test";
        QTest::addRow("%s stopped by an alarm state the device sends before it answers the handshake", test)
            << repeat << End::AlarmBeforeHandshakeAnswer;
        QTest::addRow("%s stopped by an alarm still waiting in the message ring when the port went", test)
            << repeat << End::AlarmWaitingInTheRing;
        QTest::addRow("%s stopped by its stop button while away", test) << repeat << End::StopClicked;
    }
}

void TestReconnect::testEndedWhileAwayIsNotResumed() {
    QFETCH(bool, repeat);
    QFETCH(End, end);
    Bench b;
    b.w.CBox_Ignore->setChecked(false);
    startTest(b.w, repeat);
    b.f.advance(1000); // the first command goes out and waits for its reply
    if (end == End::AlarmWaitingInTheRing)
        b.f.receive(kAlarmState); // decoded; the pump has not drained it yet
    b.device.device().vanish();
    const quint64 total = b.w._Total_Run_Time;
    b.f.advance(3000);
    if (end == End::StopClicked)
        (repeat ? b.w.Bt_LStop : b.w.Bt_SelfStop)->click();
    if (end == End::AlarmBeforeHandshakeAnswer)
        b.device.device().alarm(25); // the first "$CE" is answered by the alarm state
    b.device.comeBack();
    b.f.advance(5000);

    // An alarm leaves the link to come back; the stop button ended the wait with the port closed.
    QCOMPARE(b.linesMatching(QStringLiteral("통신 재연결")).size(), end == End::StopClicked ? 0 : 1);
    QCOMPARE(b.f.port->Active(), end != End::StopClicked);
    if (end != End::StopClicked)
        QCOMPARE(b.linesMatching(QStringLiteral("^    \\(25 = ")).size(), 1);

    const qsizetype written = b.f.port->writes.size();
    b.f.advance(60000);
    QCOMPARE(b.f.port->writes.size(), written);
    QVERIFY(!b.w.Tmr_Self->Enabled());
    QVERIFY(!b.w.Tmr_Loop->Enabled());
    QVERIFY(!b.w.testRunning());
    QCOMPARE(b.w._SelfTest_Mode, 0);
    QCOMPARE(b.w._Loop_gInx, 0);
    QCOMPARE(b.w._Total_Run_Time, total);
    QCOMPARE(b.w.Panel(1), QString());
    QCOMPARE(b.f.sleepCalls->last(), QStringLiteral("release"));
    QVERIFY(b.w.Bt_SelfStr1->isEnabled() && b.w.Bt_OLoop->isEnabled());
    const RunSnapshot s = b.w.snapshot();
    QCOMPARE(s.test, RunSnapshot::Test::None);
    QVERIFY(!s.paused);
}

void TestReconnect::replyDecodedJustBeforeTheLossEndsItsMoveAsItSays_data() {
    QTest::addColumn<Said>("said");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<double>("travel");
    QTest::addColumn<int>("alarm");
    QTest::newRow("its completion: done, with its travel time")
        << Said::Completion << int(MoveRecord::Outcome::Done) << 0.05 << 0;
    QTest::newRow("an alarm state: ended by the alarm")
        << Said::Alarm << int(MoveRecord::Outcome::Alarm) << 0.0 << 25;
    QTest::newRow("nothing: timed out at the loss")
        << Said::Nothing << int(MoveRecord::Outcome::Timeout) << 0.0 << 0;
}

void TestReconnect::replyDecodedJustBeforeTheLossEndsItsMoveAsItSays() {
    QFETCH(Said, said);
    QFETCH(int, outcome);
    QFETCH(double, travel);
    QFETCH(int, alarm);
    Bench b;
    b.w.CBox_Ignore->setChecked(false);
    QSignalSpy records(&b.w, &TFmMain::moveFinished);
    startTest(b.w, false);
    b.f.advance(1000); // origin 1 goes out on this tick, exactly now
    QCOMPARE(b.f.port->writes.last(), QByteArray("$DE"));
    b.f.advance(50);
    if (said == Said::Completion)
        b.f.receive(QByteArrayLiteral("SIE"));
    else if (said == Said::Alarm)
        b.f.receive(kAlarmState);
    b.device.device().vanish(); // before the pump's next pass
    b.f.advance(1000);

    QCOMPARE(records.size(), 1);
    const MoveRecord r = records.at(0).at(0).value<MoveRecord>();
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(r.travelSeconds, travel);
    QCOMPARE(r.alarmCode, alarm);
    // The journal keeps the order things happened in: what was said, then the loss.
    const QStringList status = b.f.statusLines();
    const QStringList times = b.f.timeLines();
    if (said == Said::Completion)
        QVERIFY(times.last().endsWith(QStringLiteral("(00.05 sec)")));
    QVERIFY(status.last().contains(QStringLiteral("통신 끊김")));
}

void TestReconnect::deviceThatDoesNotAnswerIsClosedAndWaitedForAgain() {
    Bench b;
    startTest(b.w, false);
    b.f.advance(2000);
    b.device.device().vanish();
    b.device.device().setSilent(true);
    b.device.comeBack();
    b.f.advance(10000);
    // Asked, closed, waited for again: about one try a second and a quarter, never a busy loop.
    QVERIFY(!b.f.port->Active() || b.w.reconnector().waiting());
    QVERIFY2(b.handshakes() - 1 >= 6 && b.handshakes() - 1 <= 9, qPrintable(QString::number(b.handshakes())));
    QCOMPARE(b.linesMatching(QStringLiteral("통신 재연결")).size(), 0);
    QCOMPARE(b.w.Panel(0), kWaiting);

    b.device.device().setSilent(false);
    b.f.advance(1500);
    QCOMPARE(b.linesMatching(QStringLiteral("통신 재연결")).size(), 1);
    QVERIFY(b.w.Tmr_Self->Enabled());
}

void TestReconnect::closingStoppingOrUntickingEndsTheWait_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("deviceBack"); // whether it is being asked when the wait ends
    for (const char *how : {"닫기", "Self 정지", "untick"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 while away").arg(QString::fromUtf8(how))))
            << QString::fromUtf8(how) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 while asking").arg(QString::fromUtf8(how))))
            << QString::fromUtf8(how) << true;
    }
}

void TestReconnect::closingStoppingOrUntickingEndsTheWait() {
    QFETCH(QString, how);
    QFETCH(bool, deviceBack);
    Bench b;
    startTest(b.w, false);
    b.f.advance(2000);
    b.device.device().vanish();
    b.f.advance(3000);
    if (deviceBack) {
        b.device.device().setSilent(true);
        b.device.comeBack();
        b.f.advance(300);
        QVERIFY(b.f.port->Active()); // opened, asked, not yet answered
    }
    if (how == QStringLiteral("닫기"))
        b.w.Bt_ComClose->click();
    else if (how == QStringLiteral("Self 정지"))
        b.w.Bt_SelfStop->click();
    else
        b.w.reconnector().checkBox()->setChecked(false);

    QVERIFY(!b.w.reconnector().waiting());
    QVERIFY(!b.f.port->Active());
    QCOMPARE(b.w.Panel(0), kClosed);
    QCOMPARE(b.w.Panel(1), QString());
    QCOMPARE(b.w._SelfTest_Mode, 0);
    QVERIFY(!b.w.Tmr_Self->Enabled());
    QVERIFY(b.w.Bt_ComSearch->isEnabled() && b.w.Bt_ComOpen->isEnabled());
    QVERIFY(b.w.Bt_SelfStr1->isEnabled());
    // Nothing is looked for any more.
    b.device.device().setSilent(false);
    b.device.comeBack();
    const int asked = b.handshakes();
    b.f.advance(5000);
    QCOMPARE(b.handshakes(), asked);
    QVERIFY(!b.f.port->Active());
}

void TestReconnect::hundredPullsAndReturnsLoseNothing() {
    sim::DeviceConfig cfg;
    cfg.twoHand = true;
    Bench b(true, cfg);
    QTest::mouseClick(b.w.Sb_Lp, Qt::LeftButton);
    b.w.Bt_SelfStr1Click(b.w.Bt_SelfStr2);
    b.w.hide();
    b.f.advance(60000);
    const int fdsBefore = openDescriptors();
    for (int cycle = 0; cycle < 100; ++cycle) {
        b.f.advance(20000 + (cycle * 7919) % 20000);
        b.device.device().vanish();
        b.f.advance(1000 + (cycle * 104729) % 30000);
        b.device.comeBack();
        b.f.advance(1000);
        QVERIFY2(!b.w.reconnector().waiting(), qPrintable(QStringLiteral("cycle %1").arg(cycle)));
    }
    b.f.advance(60000);
    QCOMPARE(openDescriptors(), fdsBefore);

    QCOMPARE(b.linesMatching(QStringLiteral("통신 끊김 : COM1$")).size(), 100);
    QCOMPARE(b.linesMatching(QStringLiteral("통신 재연결 : COM1 ")).size(), 100);
    QVERIFY(b.w.Tmr_Self->Enabled());
    // Every command written is journaled, every journal line is in the log, in order.
    QCOMPARE(qsizetype(b.w._Loop_Cnt), b.f.port->writes.size() - b.handshakes());
    const QStringList status = b.f.statusLines();
    const QStringList times = b.f.timeLines();
    QCOMPARE(times.filter(QRegularExpression(QStringLiteral("명령$"))).size(), b.w._Loop_Cnt);
    const QString mismatch = b.f.logMismatch();
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // Each outage line is followed by its return before the next outage.
    int open = 0;
    for (const QString &line : status) {
        if (line.contains(QStringLiteral("통신 끊김")))
            QCOMPARE(open++, 0);
        else if (line.contains(QStringLiteral("통신 재연결")))
            QCOMPARE(open--, 1);
    }
}

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
