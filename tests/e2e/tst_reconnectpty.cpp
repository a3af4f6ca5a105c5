// Reconnection over a real serial line: the simulated controller behind a symbolic link vanishes
// during a self test and comes back as a new pseudo-terminal under the same link; the window,
// with "자동 재연결" ticked, finds it by the link's name, checks that it answers, and the self
// test goes on. Prints how long the return took to reach the handshake and what waiting costs.
#include "app/features.h"
#include "main/fmmain.h"
#include "platform/qtserialport.h"
#include "reconnect/reconnector.h"
#include "sim/ptycontroller.h"
#include "support/realtime.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace {
// CPU time of this process so far, in ms.
double cpuMs() {
#if defined(Q_OS_UNIX)
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
#else
    return 0;
#endif
}
} // namespace

class TestReconnectPty : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void selfTestGoesOnWhenTheDeviceComesBackBehindItsLink();
};

void TestReconnectPty::selfTestGoesOnWhenTheDeviceComesBackBehindItsLink() {
    sim::DeviceConfig cfg;
    cfg.baseMs = 200;
    cfg.stepMs = 20;
    sim::PtyController plate(cfg);
    QTemporaryDir linkDir;
    const QString link = linkDir.filePath(QStringLiteral("plate"));
    plate.setLinkPath(link);
    QString error;
    if (!plate.start(&error))
        QSKIP(qPrintable(QStringLiteral("no pseudo-terminals here: ") + error));
    QElapsedTimer sinceReturn;
    QList<qint64> handshakeDelays;
    bool awaitingHandshake = false;
    plate.device().onCommand = [&](const QByteArray &frame) {
        if (awaitingHandshake && frame == "$CE") {
            handshakeDelays << sinceReturn.nsecsElapsed() / 1000;
            awaitingHandshake = false;
        }
    };

    QTemporaryDir dir;
    platform::Platform p;
    p.clock = std::make_shared<platform::RealClock>();
    p.port = std::make_unique<platform::QtSerialPort>();
    p.portList = std::make_unique<platform::FixedPortList>(QStringList{link}, platform::PortNaming::Path);
    p.screenSaver = std::make_unique<platform::NullScreenSaverGuard>();
    p.rootDir = dir.path();
    p.autoStart = true;
    TFmMain w(std::move(p));
    reconnect::Reconnector &reconnector = *attachFeatures(w).reconnector;
    w.show();
    reconnector.checkBox()->setChecked(true);
    QVERIFY(runUntil([&] { return w.VaComm1->Active(); }, 5000));
    QCOMPARE(w.Panel(0), QStringLiteral(" 통신 : %1에 연결 되었습니다.").arg(link));
    w.Cb_TmrOut->setCurrentIndex(0);
    w.Bt_SelfStr1Click(w.Bt_SelfStr1);
    QVERIFY(runUntil([&] { return w._Loop_Cnt >= 2; }, 10000));

    const int cycles = qEnvironmentVariableIsSet("MORVIK_RECONNECT_CYCLES")
                           ? qEnvironmentVariableIntValue("MORVIK_RECONNECT_CYCLES")
                           : 5;
    double waitCpuMs = 0, waitWallMs = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const qint32 sent = w._Loop_Cnt;
        plate.device().vanish();
        QVERIFY(runUntil([&] { return reconnector.waiting(); }, 5000));
        QCOMPARE(w.Panel(0), QStringLiteral(" 통신 : %1 재연결 기다리는 중...").arg(link));
        // What waiting costs: the program idles between its looks at the link.
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = cpuMs();
        {
            // A plain event loop, so that only the program's own timers run.
            QEventLoop idle;
            QTimer::singleShot(1000, &idle, &QEventLoop::quit);
            idle.exec();
        }
        waitCpuMs += cpuMs() - cpu0;
        waitWallMs += wall.elapsed();
        QVERIFY(reconnector.waiting());

        awaitingHandshake = true;
        sinceReturn.start();
        QVERIFY(plate.start(&error));
        QCOMPARE(QFileInfo(link).symLinkTarget(), plate.slavePath());
        QVERIFY(runUntil([&] { return !reconnector.waiting(); }, 5000));
        QCOMPARE(w.Panel(0), QStringLiteral(" 통신 : %1에 연결 되었습니다.").arg(link));
        // The test goes on by itself.
        QVERIFY2(runUntil([&] { return w._Loop_Cnt >= sent + 2; }, 10000),
                 qPrintable(QString::number(cycle)));
    }
    const QStringList status = w.Memo_Status->text().split(QLatin1Char('\n'));
    QCOMPARE(status.filter(QStringLiteral("통신 끊김 : ") + link).size(), cycles);
    QCOMPARE(status.filter(QStringLiteral("통신 재연결 : ") + link + QStringLiteral(" (끊긴 시간 ")).size(),
             cycles);
    QCOMPARE(handshakeDelays.size(), cycles);
    QVERIFY(w.Tmr_Self->Enabled());

    std::sort(handshakeDelays.begin(), handshakeDelays.end());
    qInfo("reconnection over a pseudo-terminal, %d cycles: device back to handshake median %.1f ms, max %.1f "
          "ms; "
          "CPU while waiting %.2f %% of one core",
          cycles, handshakeDelays.at(handshakeDelays.size() / 2) / 1000.0, handshakeDelays.last() / 1000.0,
          waitWallMs > 0 ? 100.0 * waitCpuMs / waitWallMs : 0.0);
    w.Bt_SelfStopClick(w.Bt_SelfStop);
    w.close();
}

QTEST_MAIN(TestReconnectPty)
#include "tst_reconnectpty.moc"
