// The PC is kept awake exactly while a self test or repeat test runs: held when one starts,
// released when it stops, when the port closes and when the program ends.
#include "support/windowfixture.h"

#include <QTest>

// Drives a window from the fixture and compares the complete list of sleep calls it recorded, so
// an extra, missing or misordered call fails the test. The data function crosses both kinds of
// test with four endings, and its texts select the branches of the test body. A separate case
// sends a manual command and expects the list to stay empty.
class TestSleepGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void heldWhileATestRunsAndReleasedByEveryEnd_data();
    void heldWhileATestRunsAndReleasedByEveryEnd();
    void manualCommandsDoNotHoldIt();
};

namespace {
const QStringList kHeld = {QStringLiteral("hold")};
const QStringList kHeldAndReleased = {QStringLiteral("hold"), QStringLiteral("release")};

void startTest(TFmMain &w, bool repeat) {
    if (repeat)
        w.Bt_OLoopClick(w.Bt_OLoop);
    else
        w.Bt_SelfStr1Click(w.Bt_SelfStr1);
}
} // namespace

// Makes 2 x 4 = 8 rows, such as "repeat test, device gone".
void TestSleepGuard::heldWhileATestRunsAndReleasedByEveryEnd_data() {
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QString>("end");
    for (bool repeat : {false, true}) {
        const char *test = repeat ? "repeat test" : "self test";
        // These texts must match the comparisons in the test body; an unmatched one falls through
        // to closing the window.
        for (const char *end : {"stop button", "close button", "device gone", "window closed"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(test), QLatin1String(end))))
                << repeat << QString::fromLatin1(end);
    }
}

void TestSleepGuard::heldWhileATestRunsAndReleasedByEveryEnd() {
    QFETCH(bool, repeat);
    QFETCH(QString, end);
    WindowFixture f;
    f.connect();
    TFmMain &w = *f.w;
    w.Tmr_MRun->setEnabled(true);
    f.advance(500);
    // Connecting and 500 ms of idling must not hold anything.
    QVERIFY(f.sleepCalls->isEmpty());
    startTest(w, repeat);
    f.advance(100);
    QCOMPARE(*f.sleepCalls, kHeld);
    // A hold repeated during the run would make the list hold, hold and fail here.
    f.advance(5000);
    QCOMPARE(*f.sleepCalls, kHeld);

    if (end == QLatin1String("stop button"))
        (repeat ? w.Bt_LStop : w.Bt_SelfStop)->click();
    else if (end == QLatin1String("close button"))
        w.Bt_ComCloseClick(w.Bt_ComClose);
    else if (end == QLatin1String("device gone"))
        f.port->vanish();
    else
        w.close();
    f.advance(100);
    QCOMPARE(*f.sleepCalls, kHeldAndReleased);
}

void TestSleepGuard::manualCommandsDoNotHoldIt() {
    WindowFixture f;
    f.connect();
    TFmMain &w = *f.w;
    w.Tmr_MRun->setEnabled(true);
    w.Bt_Mot01Click(w.Bt_Mot01);
    f.advance(20000);
    QVERIFY(f.sleepCalls->isEmpty());
}

QTEST_MAIN(TestSleepGuard)
#include "tst_sleepguard.moc"
