// The whole road over a real serial line: the window on a pseudo-terminal finds the simulated
// controller among silent ports, sends a move, shows its travel time, and notices the device go.
#include "app/features.h"
#include "func/func.h"
#include "main/fmmain.h"
#include "platform/qtserialport.h"
#include "sim/ptycontroller.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Builds the real main window on real time and a real serial port, with a port list fixed to the
// given paths. dir is declared before w, so the window is destroyed before the temporary directory
// that serves as its root is removed.
struct LiveWindow {
    QTemporaryDir dir;
    std::unique_ptr<TFmMain> w;
    explicit LiveWindow(const QStringList &ports) {
        platform::Platform p;
        p.clock = std::make_shared<platform::RealClock>();
        p.port = std::make_unique<platform::QtSerialPort>();
        p.portList = std::make_unique<platform::FixedPortList>(ports, platform::PortNaming::Path);
        p.screenSaver = std::make_unique<platform::NullScreenSaverGuard>();
        p.rootDir = dir.path();
        p.autoStart = true;
        w = std::make_unique<TFmMain>(std::move(p));
        // The features are attached before the window is shown, so they are in place by the time a
        // test turns the event loop.
        attachFeatures(*w);
        w->show();
    }
};

// Short travel times keep the tests quick, while the 200 ms base still leaves a floor that the
// measured time can be checked against.
sim::DeviceConfig quickDevice() {
    sim::DeviceConfig c;
    c.baseMs = 200;
    c.stepMs = 50;
    return c;
}
} // namespace

class TestRoundTrip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUpSearchFindsTheControllerAmongSilentPorts();
    void motionButtonRoundTripShowsItsTravelTime();
    void vanishedDeviceIsNoticedAndFoundAgain();
};

void TestRoundTrip::startUpSearchFindsTheControllerAmongSilentPorts() {
    sim::DeviceConfig silent;
    silent.silent = true;
    sim::PtyController quiet1(silent), quiet2(silent), plate(quickDevice());
    QString error;
    // The chain stops at the first failure, so error holds that one's reason; QSKIP then leaves
    // the test function.
    if (!quiet1.start(&error) || !quiet2.start(&error) || !plate.start(&error))
        QSKIP(qPrintable(QStringLiteral("no pseudo-terminals here: ") + error));
    // The controller stands between the two silent ports, so a search in list order has to give up
    // on one before it gets its answer.
    LiveWindow lw({quiet1.path(), plate.path(), quiet2.path()});
    QTRY_VERIFY_WITH_TIMEOUT(lw.w->Panel(2) == QStringLiteral(" 통신 포트를 찾았습니다."), 10000);
    QCOMPARE(lw.w->Cb_ComPort->currentText(), plate.path());
    QCOMPARE(lw.w->Panel(0),
             QStringLiteral(" 통신 : ") + plate.path() + QStringLiteral("에 연결 되었습니다."));
    QVERIFY(lw.w->VaComm1->Active());
    QVERIFY(lw.w->Bt_Mot01->isEnabled());
}

void TestRoundTrip::motionButtonRoundTripShowsItsTravelTime() {
    sim::PtyController plate(quickDevice());
    QString error;
    if (!plate.start(&error))
        QSKIP(qPrintable(QStringLiteral("no pseudo-terminals here: ") + error));
    LiveWindow lw({plate.path()});
    TFmMain *w = lw.w.get();
    QTRY_VERIFY_WITH_TIMEOUT(w->VaComm1->Active() && w->Bt_Mot05->isEnabled(), 5000);

    QTest::mouseClick(w->Bt_Mot05, Qt::LeftButton);
    // The frame is '$', the bytes 2, 2, 7, then 'R', '0' and the closing 'E'. The same values come
    // back below as the list's (2, 2, 7, 0) and as the fields of the move file.
    QCOMPARE(w->_TxBuf, QByteArray::fromHex("24020207523045"));
    // Checked straight after the click, while the move is still under way: the button stays locked
    // and the time bar shows until the reply.
    QVERIFY(!w->Bt_Mot05->isEnabled());
    QVERIFY(!w->PBar_Time->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(w->Panel(2), QStringLiteral(" 모션 이동 성공"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(w->Bt_Mot05->isEnabled(), 2000);
    QVERIFY(w->PBar_Time->isHidden());

    // Exactly two pieces also means that the text has no newline at its end, since split would
    // return an empty third one.
    const QStringList lines = w->Memo_Time->text().split('\n');
    QCOMPARE(lines.size(), 2);
    const QString stamp = QStringLiteral("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} ");
    QVERIFY2(
        QRegularExpression(QStringLiteral("^") + stamp + QStringLiteral("모션\\(2, 2, 7, 0\\) 이동 명령$"))
            .match(lines.at(0))
            .hasMatch(),
        qPrintable(lines.at(0)));
    QVERIFY2(QRegularExpression(QStringLiteral("^") + stamp +
                                QStringLiteral("모션\\(2, 2, 7, 0\\) 이동 완료\\(\\d{2}\\.\\d{2} sec\\)$"))
                 .match(lines.at(1))
                 .hasMatch(),
             qPrintable(lines.at(1)));
    QVERIFY(w->_Tick_Time > 0.0);
    QCOMPARE(w->_Comm_Motion, QByteArray::fromHex("0202075230"));
    // The log holds the same two lines in the same order (the search's answer may fall between:
    // the pump drains it on its next tick).
    QFile log(w->logFilePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Skipping empty parts drops the piece after the last line break.
    QStringList logged = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Without such a line indexOf gives -1, value gives an empty string, and removeAll finds
    // nothing to remove because empty parts were already skipped.
    logged.removeAll(logged.value(logged.indexOf(QRegularExpression(QStringLiteral(".*통신포트 응답$")))));
    QCOMPARE(logged, lines);
    // The move file beside the log holds the move with the travel time the list shows, to the
    // millisecond.
    QFile csv(QFileInfo(w->logFilePath()).path() + QLatin1Char('/') +
              QFileInfo(w->logFilePath()).completeBaseName() + QStringLiteral(".csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = csv.readAll().split('\n');
    // split keeps empty parts here: a first row, the move and the piece after a closing newline
    // make 3.
    QCOMPARE(rows.size(), 3);
    const QList<QByteArray> fields = rows.at(1).trimmed().split(',');
    QCOMPARE(fields.mid(2, 7), QList<QByteArray>({"manual", "motion", "2", "2", "7", "R", "0"}));
    QCOMPARE(fields.mid(10, 2), QList<QByteArray>({"done", ""}));
    // Rounding to three decimals shifts the value by up to 0.0005, as 0.2374 written as 0.237 is
    // off by 0.0004; the rest of the tolerance absorbs floating-point error.
    QVERIFY2(qAbs(fields.at(9).toDouble() - w->_Tick_Time) < 0.00051, fields.at(9).constData());
    // A field that is not a number reads as 0 and fails here; a real one cannot be below the
    // simulated 200 ms base.
    QVERIFY(fields.at(9).toDouble() >= 0.2);
}

void TestRoundTrip::vanishedDeviceIsNoticedAndFoundAgain() {
    sim::PtyController plate(quickDevice());
    QTemporaryDir linkDir;
    // The window's port list is fixed when it is built, so the restarted device must be reachable
    // under the same path. The link provides that and has to be set before start.
    plate.setLinkPath(linkDir.filePath(QStringLiteral("plate")));
    QString error;
    if (!plate.start(&error))
        QSKIP(qPrintable(QStringLiteral("no pseudo-terminals here: ") + error));
    LiveWindow lw({plate.path()});
    TFmMain *w = lw.w.get();
    QTRY_VERIFY_WITH_TIMEOUT(w->VaComm1->Active(), 5000);

    plate.device().vanish();
    QTRY_VERIFY_WITH_TIMEOUT(!w->VaComm1->Active(), 1000);
    QCOMPARE(w->Panel(0), QStringLiteral(" 통신 : 닫혀 있습니다."));
    QVERIFY(w->Bt_ComSearch->isEnabled());

    QVERIFY(plate.start(&error));
    w->Bt_ComSearchClick(w->Bt_ComSearch);
    // Checked without waiting: the click handler must have finished its search by the time it
    // returns.
    QVERIFY(w->VaComm1->Active());
    QCOMPARE(w->Panel(2), QStringLiteral(" 통신 포트를 찾았습니다."));
}

QTEST_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
