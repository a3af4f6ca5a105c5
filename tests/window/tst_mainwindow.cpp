// The main window's start-up, variant switch, control groups, log folder and end.
#include "func/func.h"
#include "support/windowfixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {
// Writes each call into a list the test owns. That list must outlive the window, because the last
// entry arrives only when the window is destroyed.
struct RecordingGuard final : platform::ScreenSaverGuard {
    QStringList *calls;
    explicit RecordingGuard(QStringList *c) : calls(c) {}
    void suspend() override { *calls << QStringLiteral("suspend"); }
    void restore() override { *calls << QStringLiteral("restore"); }
};

// The nine controls that are hidden and disabled in the one-hand variant and shown and enabled in
// the two-hand one. The start-up test and the variant test loop over the same list, so a control
// added here is checked in both directions.
QList<QWidget *> twoHandControls(TFmMain *w) {
    return {w->Bt_Ctr11, w->Bt_Ctr12, w->Bt_LLoop, w->Bt_Mot15, w->Bt_Mot16,
            w->Bt_Mot17, w->Bt_Mot18, w->Bt_Mot19, w->Bt_Mot20};
}
} // namespace

// Each test builds a window of its own on a fake port and a virtual clock, so no state of one
// window carries over to the next test and no real time passes. Most use WindowFixture; the tests
// that need a special root folder or screen saver guard fill a platform::Platform themselves and
// move it into the window.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test. Test mode points the writable standard paths at a separate
    // place, so the fallback journal written below does not land in the user's real data folder.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void startsInTheOneHandVariantWithPortControlsReadyToOpen();
    void variantButtonsSwitchCaptionPicturesAndTwoHandControls();
    void buttonActiveSetsTheFiftyDeviceControls_data();
    void buttonActiveSetsTheFiftyDeviceControls();
    void commOpenKindSetsThePortControls_data();
    void commOpenKindSetsThePortControls();
    void startTimerStartsThePumpOnce();
    void logFolderIsCreatedBesideTheProgram();
    void unwritableProgramFolderKeepsTheJournalInTheUserDataFolder();
    void screenSaverIsSuspendedForTheRunAndRestoredAtTheEnd();
    void closingTheWindowClosesThePort();
};

void TestMainWindow::startsInTheOneHandVariantWithPortControlsReadyToOpen() {
    WindowFixture f;
    TFmMain *w = f.w.get();
    QCOMPARE(w->windowTitle(), QStringLiteral("Morvik(V1.0) - 한손형"));
    QVERIFY(w->Sb_Bp->isChecked());
    QVERIFY(!w->Sb_Lp->isChecked());
    for (QWidget *c : twoHandControls(w)) {
        // isHidden() reports the control's own hide state and does not depend on its parents being
        // on screen, which isVisible() would.
        QVERIFY2(c->isHidden(), qPrintable(c->objectName()));
        QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    }
    QVERIFY(!w->Im_p000->isHidden());
    QVERIFY(w->Im_p001->isHidden());
    QVERIFY(w->Im_p003->isHidden());
    QVERIFY(w->PBar_Time->isHidden());
    QVERIFY(!w->Cb_TmrOut->isHidden());
    QCOMPARE(w->Cb_TmrOut->currentText(), QStringLiteral("60"));
    QCOMPARE(w->Cb_Lv1->currentText(), QStringLiteral("10"));
    QCOMPARE(w->Cb_Lv2->currentText(), QStringLiteral("-10"));
    QVERIFY(w->CBox_Ignore->isChecked());
    QVERIFY(w->Cb_ComPort->isEnabled() && w->Bt_ComOpen->isEnabled() && w->Bt_ComSearch->isEnabled());
    QVERIFY(!w->Bt_ComClose->isEnabled());
    // The name is held without its extension, for example M261216_100000; the label checked next
    // adds .TXT.
    QVERIFY(QRegularExpression(QStringLiteral("^M\\d{6}_\\d{6}$")).match(_LOG_FILE).hasMatch());
    QCOMPARE(w->La_logfile->text(), _LOG_FILE + QStringLiteral(".TXT"));
    // The numbers behind the two level lists must agree with the selected texts before anybody
    // touches the lists.
    QCOMPARE(w->_Loop_Lv1, 10);
    QCOMPARE(w->_Loop_Lv2, -10);
    QCOMPARE(w->_Self_Run_Cnt, 300);
    QCOMPARE(w->_Self_Rest_Cnt, 300);
    // Tmr_Start is idle too: the fixture starts it only when asked to, as
    // startTimerStartsThePumpOnce does with its second argument.
    for (platform::Timer *t : {w->Tmr_Start, w->Tmr_MRun, w->Tmr_Over, w->Tmr_PBar, w->Tmr_Self, w->Tmr_Loop})
        QVERIFY(!t->Enabled());
}

void TestMainWindow::variantButtonsSwitchCaptionPicturesAndTwoHandControls() {
    WindowFixture f;
    TFmMain *w = f.w.get();
    QTest::mouseClick(w->Sb_Lp, Qt::LeftButton);
    QVERIFY(w->Sb_Lp->isChecked() && !w->Sb_Bp->isChecked());
    QCOMPARE(w->windowTitle(), QStringLiteral("Morvik(V1.0) - 양손형"));
    QVERIFY(w->Im_p000->isHidden());
    QVERIFY(!w->Im_p001->isHidden() && !w->Im_p003->isHidden());
    for (QWidget *c : twoHandControls(w))
        QVERIFY2(!c->isHidden() && c->isEnabled(), qPrintable(c->objectName()));

    // The way back is checked as well, since a switch that only showed controls and never hid them
    // again would pass the first half.
    QTest::mouseClick(w->Sb_Bp, Qt::LeftButton);
    QCOMPARE(w->windowTitle(), QStringLiteral("Morvik(V1.0) - 한손형"));
    QVERIFY(!w->Im_p000->isHidden() && w->Im_p001->isHidden() && w->Im_p003->isHidden());
    for (QWidget *c : twoHandControls(w))
        QVERIFY2(c->isHidden() && !c->isEnabled(), qPrintable(c->objectName()));
}

// The column flag is both the argument and the state expected of the ordinary device controls; the
// other two columns are the stop buttons, which can differ from it. While the self test runs, flag
// is false and only Bt_SelfStop is enabled; while the repeat test runs, only Bt_LStop is.
void TestMainWindow::buttonActiveSetsTheFiftyDeviceControls_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("selfStop");
    QTest::addColumn<bool>("loopStop");
    QTest::newRow("command waits") << TFmMain::kButtonsAll << false << false << false;
    QTest::newRow("command ended") << TFmMain::kButtonsAll << true << true << true;
    QTest::newRow("self test runs") << TFmMain::kButtonsSelfTest << false << true << false;
    QTest::newRow("self test stopped") << TFmMain::kButtonsSelfTest << true << true << true;
    QTest::newRow("repeat test runs") << TFmMain::kButtonsLoopTest << false << false << true;
    QTest::newRow("repeat test stopped") << TFmMain::kButtonsLoopTest << true << true << true;
}

void TestMainWindow::buttonActiveSetsTheFiftyDeviceControls() {
    QFETCH(int, kind);
    QFETCH(bool, flag);
    QFETCH(bool, selfStop);
    QFETCH(bool, loopStop);
    WindowFixture f;
    TFmMain *w = f.w.get();
    // The progress display has to be running first, otherwise the rows with flag true would find
    // the bar hidden without ButtonActive having done anything.
    w->startProgressDisplay();
    w->ButtonActive(kind, flag);
    // A sample across the groups. Bt_Mot20 and Bt_Ctr12 start disabled in the one-hand variant, so
    // the rows with flag true show that ButtonActive enables them even there.
    for (QWidget *c : QList<QWidget *>{w->Bt_Org1, w->Bt_Ver, w->Bt_Ctr01, w->Bt_Mot14, w->Bt_Mot20,
                                       w->Bt_OLoop, w->Cb_TmrOut, w->Cb_SelfRunT, w->Cb_SelfRestT, w->Sb_Bp,
                                       w->Sb_Lp, w->Bt_LogFile, w->Bt_Ctr12})
        QCOMPARE(c->isEnabled(), flag);
    QCOMPARE(w->Bt_SelfStop->isEnabled(), selfStop);
    QCOMPARE(w->Bt_LStop->isEnabled(), loopStop);
    // Enabling ends the progress display; disabling leaves it running.
    QCOMPARE(w->PBar_Time->isHidden(), flag);
    QCOMPARE(w->Tmr_PBar->Enabled(), !flag);
    // Never touched: port controls, exit, check boxes, level lists, clear buttons.
    for (QWidget *c : QList<QWidget *>{w->Bt_Exit, w->CBox_Ignore, w->Cb_Lv1, w->Cb_Lv2, w->BitBtn1,
                                       w->BitBtn2, w->Bt_ComOpen})
        QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    // In the one-hand variant the two-hand controls stay hidden, whatever their state.
    QVERIFY(w->Bt_Mot20->isHidden());
}

// Each digit stands for one control in the order given below, so "0010" means that only the close
// button is enabled. A fresh window already shows "1101", which is why the row with the unknown
// kind expects exactly that.
void TestMainWindow::commOpenKindSetsThePortControls_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("expected"); // list, open, close, search: 1 enabled
    QTest::newRow("search runs") << 0 << true << "0000";
    QTest::newRow("port open") << 1 << true << "0010";
    QTest::newRow("port closed") << 1 << false << "1101";
    QTest::newRow("other kind changes nothing") << 2 << true << "1101";
}

void TestMainWindow::commOpenKindSetsThePortControls() {
    QFETCH(int, kind);
    QFETCH(bool, flag);
    QFETCH(QString, expected);
    WindowFixture f;
    TFmMain *w = f.w.get();
    w->CommOpenKind(kind, flag);
    QString got;
    // The order must match the digits in the expected column.
    for (QWidget *c : QList<QWidget *>{w->Cb_ComPort, w->Bt_ComOpen, w->Bt_ComClose, w->Bt_ComSearch})
        got += c->isEnabled() ? u'1' : u'0';
    QCOMPARE(got, expected);
}

void TestMainWindow::startTimerStartsThePumpOnce() {
    WindowFixture f({}, true);
    QVERIFY(f.w->Tmr_Start->Enabled());
    QCOMPARE(f.w->Tmr_Start->Interval(), 200);
    // One interval of virtual time: the start timer fires, stops itself and hands over to the 100
    // ms pump.
    f.advance(200);
    QVERIFY(!f.w->Tmr_Start->Enabled());
    QVERIFY(f.w->Tmr_MRun->Enabled());
    QCOMPARE(f.w->Tmr_MRun->Interval(), 100);
}

void TestMainWindow::logFolderIsCreatedBesideTheProgram() {
    WindowFixture f;
    // _ROOT_DIR holds the cleaned form of the path, so the fixture's folder is cleaned before the
    // comparison.
    QCOMPARE(_ROOT_DIR, QDir::cleanPath(f.dir.path()));
    QCOMPARE(_LOG_DIR, _ROOT_DIR + QStringLiteral("/Log"));
    QVERIFY(QFileInfo(_LOG_DIR).isDir());
    // A second window on the same folder starts silently.
    WindowFixture again;
    QVERIFY(QFileInfo(_LOG_DIR).isDir());
}

void TestMainWindow::unwritableProgramFolderKeepsTheJournalInTheUserDataFolder() {
    QTemporaryDir tmp;
    // A regular file stands where a parent folder would be needed. Creating a folder below it
    // fails for every user, whereas removed write permission would not stop an administrator.
    QFile blocker(tmp.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::Platform p;
    p.clock = std::make_shared<platform::VirtualClock>();
    p.port = std::make_unique<platform::FakeSerialPort>();
    p.portList = std::make_unique<platform::FixedPortList>(QStringList{});
    p.rootDir = tmp.filePath(QStringLiteral("file/sub")); // under a regular file: cannot exist
    p.autoStart = false;
    // Platform holds its port and port list in unique_ptr, so it can only be moved; p must not be
    // used afterwards.
    TFmMain w(std::move(p));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QCOMPARE(_LOG_DIR, QDir::cleanPath(data) + QStringLiteral("/Log"));
    w.show();
    QCOMPARE(w.La_logfile->toolTip(), QDir::toNativeSeparators(_LOG_DIR));
    w._log_save(QStringLiteral("line"));
    QFile log(w.logFilePath());
    // Opened without the Text flag, so the line end is compared as the bytes on disk, CR LF.
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("line\r\n"));
    // This folder outlives the test, unlike the QTemporaryDir, so the file is deleted by hand.
    // QFile::remove() closes it first.
    log.remove();
}

void TestMainWindow::screenSaverIsSuspendedForTheRunAndRestoredAtTheEnd() {
    QStringList calls;
    {
        QTemporaryDir tmp;
        platform::Platform p;
        p.clock = std::make_shared<platform::VirtualClock>();
        p.port = std::make_unique<platform::FakeSerialPort>();
        p.portList = std::make_unique<platform::FixedPortList>(QStringList{});
        p.screenSaver = std::make_unique<RecordingGuard>(&calls);
        p.rootDir = tmp.path();
        p.autoStart = false;
        TFmMain w(std::move(p));
        // The window is not shown here, so the saver is already suspended when the constructor
        // returns.
        QCOMPARE(calls, QStringList{QStringLiteral("suspend")});
    }
    // The inner block has ended and the window is gone. Comparing the whole list also proves that
    // each call came exactly once.
    QCOMPARE(calls, (QStringList{QStringLiteral("suspend"), QStringLiteral("restore")}));
}

void TestMainWindow::closingTheWindowClosesThePort() {
    WindowFixture f;
    f.connect();
    QVERIFY(f.port->Active());
    // The click ends the window's work but does not destroy it: the fixture still owns it, so the
    // port and the closing flag can be read afterwards.
    QTest::mouseClick(f.w->Bt_Exit, Qt::LeftButton);
    QVERIFY(!f.port->Active());
    QVERIFY(f.w->closing());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
