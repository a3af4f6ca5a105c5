// Manual commands by button: version, state, origin 1 and 2, balance, motion and jog buttons on a
// closed port, after a good write and after a failed write.
#include "support/windowfixture.h"

#include <QRegularExpression>
#include <QTest>

// The first three tests run every row of cases() through one situation each: port closed, write
// accepted, write refused. They share the helpers below, which prepare the window, press the
// button and check what both write outcomes have in common. The jog test has its own table,
// because its frames depend on the motion confirmed before.
class TestManual : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closedPortChangesOnlyTheMessagePanel_data();
    void closedPortChangesOnlyTheMessagePanel();
    void goodWriteSendsTheFrameAndWaitsForTheReply_data();
    void goodWriteSendsTheFrameAndWaitsForTheReply();
    void failedWriteGivesTheControlsBackAndKeepsTheTimeOut_data();
    void failedWriteGivesTheControlsBackAndKeepsTheTimeOut();
    void jogButtonStepsFromTheLastConfirmedMotion_data();
    void jogButtonStepsFromTheLastConfirmedMotion();
};

namespace {

// One button and what a good write of it shows. An empty journal text means no journal line;
// empty boxes mean the coordinate boxes stay as they were (the reads).
struct Case {
    const char *name;
    // Object name of the button; press() also picks the click handler from it.
    const char *button;
    // The whole expected frame, start and end byte included. QByteArray::fromHex skips the spaces,
    // so "24 44 45" is the three bytes "$DE".
    const char *frameHex;
    int timeOutItem; // selected item of the time-out list: 0 "15", 1 "30", 2 "60"
    // For a move this is the selected time-out in milliseconds, 30 giving 30000. The two reads
    // expect 5000 whatever is selected: one row selects 15, the other 60.
    int intervalMs;
    // Equals the selected seconds for a move. The tests also use it to tell moves from reads.
    int progressMax; // 0: no progress bar
    // The text after the time stamp; the stamp itself is matched by a pattern.
    QString journal;
    QString sent;
    QString failed;
    // The frame's values as the boxes show them, numbers in decimal: 0C 0C 07 52 30 appears as 12,
    // 12, 7, R, 0.
    QStringList boxes;
    // Object names of the reply boxes a read clears, so that an old answer cannot be taken for the
    // new one.
    QStringList emptied;
};

// Every move reports a failed write with this one text, while the text for a good write names the
// button.
const QString kMoveFailed = QStringLiteral(" 이동 명령 전송 실패");

// Built on the first call and never changed, so the references the tests take into it stay valid.
const QList<Case> &cases() {
    static const QList<Case> all = {
        {"version",
         "Bt_Ver",
         "24 56 45",
         0,
         5000,
         0,
         {},
         " 버전 읽기 전송",
         " 버전 읽기 전송 실패",
         {},
         {"Ed_SPVer", "Ed_BPVer"}},
        {"state",
         "Bt_State",
         "24 4F 45",
         2,
         5000,
         0,
         {},
         " 상태 읽기 전송",
         " 상태 읽기 전송 실패",
         {},
         {"Ed_SPState", "Ed_BPState", "Ed_LPState"}},
        {"origin 1",
         "Bt_Org1",
         "24 44 45",
         0,
         15000,
         15,
         "1원점 이동 명령",
         " 1원점 이동 전송",
         kMoveFailed,
         {"1", "1", "7", "R", "0"},
         {}},
        {"origin 2",
         "Bt_Org2",
         "24 07 07 07 52 30 45",
         2,
         60000,
         60,
         "모션(7, 7, 7, 0) 이동 명령",
         " 2원점 이동 전송",
         kMoveFailed,
         {"7", "7", "7", "R", "0"},
         {}},
        {"balance",
         "Bt_Bal",
         "24 01 01 0C 52 30 45",
         1,
         30000,
         30,
         "1원점 발란스 명령",
         " 1원점 발란스 전송",
         kMoveFailed,
         {"1", "1", "12", "R", "0"},
         {}},
        {"motion 1",
         "Bt_Mot01",
         "24 0C 0C 07 52 30 45",
         1,
         30000,
         30,
         "모션(12, 12, 7, 0) 이동 명령",
         " 모션-1 이동 전송",
         kMoveFailed,
         {"12", "12", "7", "R", "0"},
         {}},
        {"motion 10",
         "Bt_Mot10",
         "24 0A 04 0A 52 31 45",
         0,
         15000,
         15,
         "모션(10, 4, 10, 1) 이동 명령",
         " 모션-10 이동 전송",
         kMoveFailed,
         {"10", "4", "10", "R", "1"},
         {}},
        {"motion 11",
         "Bt_Mot11",
         "24 07 07 08 52 31 45",
         1,
         30000,
         30,
         "모션(7, 7, 8, 1) 이동 명령",
         " 모션-11 이동 전송",
         kMoveFailed,
         {"7", "7", "8", "R", "1"},
         {}},
        {"motion 17",
         "Bt_Mot17",
         "24 07 07 08 4C 31 45",
         1,
         30000,
         30,
         "모션(7, 7, 8, 1) 이동 명령",
         " 모션-17 이동 전송",
         kMoveFailed,
         {"7", "7", "8", "L", "1"},
         {}},
        {"motion 20",
         "Bt_Mot20",
         "24 0A 04 02 4C 30 45",
         2,
         60000,
         60,
         "모션(10, 4, 2, 0) 이동 명령",
         " 모션-20 이동 전송",
         kMoveFailed,
         {"10", "4", "2", "L", "0"},
         {}},
        {"jog left strike Up",
         "Bt_Ctr11",
         "24 07 07 08 4C 30 45",
         0,
         15000,
         15,
         "모션(7, 7, 8, 0) 이동 명령",
         " 좌타격  Up 이동 전송",
         kMoveFailed,
         {"7", "7", "8", "L", "0"},
         {}},
    };
    return all;
}

// A row carries only the index, so Case need not be registered as a meta type for QFETCH.
void addCaseColumn() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < cases().size(); ++i)
        QTest::newRow(cases()[i].name) << i;
}

// The name must be the exact object name of a QPushButton in the window; a debug build stops here
// otherwise.
QPushButton *button(TFmMain &w, const QString &name) {
    auto *b = w.findChild<QPushButton *>(name);
    Q_ASSERT(b);
    return b;
}

// Runs the click handler the button is wired to, with the button as sender, whether or not the
// button is enabled or shown.
void press(TFmMain &w, const QString &name) {
    // Whole groups share one handler, which gets the button as its sender: Bt_Mot20 goes to
    // Bt_Mot01Click. Bt_Org1, Bt_Org2 and Bt_Bal take the last branch, and so would any name with
    // a new prefix, so a new group needs a branch of its own.
    QPushButton *b = button(w, name);
    if (name == QLatin1String("Bt_Ver"))
        w.Bt_VerClick(b);
    else if (name == QLatin1String("Bt_State"))
        w.Bt_StateClick(b);
    else if (name.startsWith(QLatin1String("Bt_Mot")))
        w.Bt_Mot01Click(b);
    else if (name.startsWith(QLatin1String("Bt_Ctr")))
        w.Bt_Ctr01Click(b);
    else
        w.Bt_Org1Click(b);
}

QStringList coordinateBoxes(const TFmMain &w) {
    return {w.Ed_Po1->text(), w.Ed_Po2->text(), w.Ed_Po3->text(), w.Ed_Po4->text(), w.Ed_Po5->text()};
}

// The marker "old" tells three outcomes apart: a box left alone keeps it, a box rewritten shows a
// value, a box cleared is empty.
void markBoxes(TFmMain &w) {
    for (QLineEdit *e : {w.Ed_Po1, w.Ed_Po2, w.Ed_Po3, w.Ed_Po4, w.Ed_Po5, w.Ed_SPVer, w.Ed_BPVer,
                         w.Ed_SPState, w.Ed_BPState, w.Ed_LPState})
        e->setText(QStringLiteral("old"));
}

// A sample of the device controls: the command buttons of each kind and the time-out list.
bool deviceControlsEnabled(const TFmMain &w, bool enabled) {
    // The casts give the braced list one element type, which the loop needs. The result is true
    // only if all five controls agree; with mixed states it is false for either argument, so false
    // does not mean the opposite state.
    for (const QWidget *c : {static_cast<QWidget *>(w.Bt_Ver), static_cast<QWidget *>(w.Bt_Org1),
                             static_cast<QWidget *>(w.Bt_Mot01), static_cast<QWidget *>(w.Bt_Ctr01),
                             static_cast<QWidget *>(w.Cb_TmrOut)})
        if (c->isEnabled() != enabled)
            return false;
    return true;
}

// Connects, selects the case's time-out item, marks the boxes and presses the button.
void pressOnOpenPort(WindowFixture &f, const Case &c, bool writesFail) {
    // Everything is set before the press, because the handler takes the time-out from the list.
    // Failing writes are switched on only after connecting, so they affect the press alone.
    f.connect();
    f.w->Cb_TmrOut->setCurrentIndex(c.timeOutItem);
    markBoxes(*f.w);
    f.port->failWrites = writesFail;
    press(*f.w, c.button);
}

// What a press leaves whatever the write's outcome: the frame in _TxBuf, Tmr_Over armed with
// tag 1 and the case's interval, the coordinate boxes set (or kept for a read) and the reply
// boxes of a read emptied.
void verifyFrameTimeOutAndBoxes(const TFmMain &w, const Case &c) {
    // A failed QCOMPARE returns from this helper only, not from the test that called it, so each
    // caller has to ask QTest::currentTestFailed() afterwards.
    QCOMPARE(w._TxBuf, QByteArray::fromHex(c.frameHex));
    QVERIFY(w.Tmr_Over->Enabled());
    QCOMPARE(w.Tmr_Over->Tag, TFmMain::kTagManual);
    QCOMPARE(w.Tmr_Over->Interval(), c.intervalMs);
    // A read has no coordinates, so all five boxes must still hold the marker.
    QCOMPARE(coordinateBoxes(w), c.boxes.isEmpty() ? QStringList(5, QStringLiteral("old")) : c.boxes);
    for (const QString &box : c.emptied)
        QVERIFY2(w.findChild<QLineEdit *>(box)->text().isEmpty(), qPrintable(box));
}

} // namespace

void TestManual::closedPortChangesOnlyTheMessagePanel_data() {
    addCaseColumn();
}

void TestManual::closedPortChangesOnlyTheMessagePanel() {
    QFETCH(int, index);
    const Case &c = cases()[index];
    WindowFixture f;
    TFmMain &w = *f.w;
    markBoxes(w);
    // A known old value shows that the handler gives up before it builds a frame.
    w._TxBuf = "old";
    // Compared with itself later: a press on a closed port must neither lock nor unlock the
    // controls.
    const bool enabledBefore = w.Bt_Org1->isEnabled();

    press(w, c.button);

    QCOMPARE(w.Panel(2), QStringLiteral(" 통신 포트가 닫혀 있습니다."));
    QVERIFY(f.port->writes.isEmpty());
    QCOMPARE(w._TxBuf, QByteArray("old"));
    QVERIFY(!w.Tmr_Over->Enabled());
    QVERIFY(!w.Tmr_PBar->Enabled());
    QVERIFY(w.PBar_Time->isHidden());
    QCOMPARE(coordinateBoxes(w), QStringList(5, QStringLiteral("old")));
    // The reads clear these boxes on an open port, but here they must keep their old content.
    QCOMPARE(w.Ed_SPVer->text(), QStringLiteral("old"));
    QCOMPARE(w.Ed_LPState->text(), QStringLiteral("old"));
    QCOMPARE(w.Bt_Org1->isEnabled(), enabledBefore);
    QCOMPARE(w._Tick_Motion, 0);
    QVERIFY(w._Comm_Motion.isEmpty());
    QVERIFY(f.timeLines().isEmpty());
    QVERIFY(f.logLines().isEmpty());
}

void TestManual::goodWriteSendsTheFrameAndWaitsForTheReply_data() {
    addCaseColumn();
}

void TestManual::goodWriteSendsTheFrameAndWaitsForTheReply() {
    QFETCH(int, index);
    const Case &c = cases()[index];
    WindowFixture f;
    TFmMain &w = *f.w;
    pressOnOpenPort(f, c, false);
    verifyFrameTimeOutAndBoxes(w, c);
    // Without this the test would run on after a failure inside the helper.
    if (QTest::currentTestFailed())
        return;

    // Comparing the whole list also rules out a second write and any frame sent while connecting.
    QCOMPARE(f.port->writes, QList<QByteArray>{QByteArray::fromHex(c.frameHex)});
    QCOMPARE(w.Panel(2), c.sent);

    const bool move = c.progressMax > 0;
    // The progress bar and the time-out list take turns: a move shows the bar, a read leaves the
    // list in view.
    QCOMPARE(w.PBar_Time->isVisible(), move);
    QCOMPARE(w.Cb_TmrOut->isVisible(), !move);
    QCOMPARE(w.Tmr_PBar->Enabled(), move);
    if (move) {
        QCOMPARE(w.PBar_Time->maximum(), c.progressMax);
        QCOMPARE(w.PBar_Time->value(), 0);
    }
    QCOMPARE(w._Tick_Motion, move ? 1 : 0);

    if (c.journal.isEmpty()) {
        QVERIFY(f.timeLines().isEmpty());
        QVERIFY(f.logLines().isEmpty());
    } else {
        // The journal text has to be escaped, since the brackets in "모션(7, 7, 7, 0)" would
        // otherwise form a group and match no brackets. The anchors reject extra text on either
        // side.
        const QRegularExpression line(QStringLiteral("^") + QLatin1String(kStampPattern) +
                                      QRegularExpression::escape(c.journal) + QStringLiteral("$"));
        QCOMPARE(f.timeLines().size(), 1);
        QVERIFY2(line.match(f.timeLines().first()).hasMatch(), qPrintable(f.timeLines().first()));
        // The same line, stamp included, goes to the list and to the log file.
        QCOMPARE(f.logLines(), f.timeLines());
    }
    // No reply has come and no time has passed, so the controls are still locked.
    QVERIFY(deviceControlsEnabled(w, false));
}

void TestManual::failedWriteGivesTheControlsBackAndKeepsTheTimeOut_data() {
    addCaseColumn();
}

void TestManual::failedWriteGivesTheControlsBackAndKeepsTheTimeOut() {
    QFETCH(int, index);
    const Case &c = cases()[index];
    WindowFixture f;
    TFmMain &w = *f.w;
    pressOnOpenPort(f, c, true);
    // The frame, the boxes and the armed time-out stay as they were set before the write.
    verifyFrameTimeOutAndBoxes(w, c);
    if (QTest::currentTestFailed())
        return;

    // The fake port records only writes that succeed.
    QVERIFY(f.port->writes.isEmpty());
    QCOMPARE(w.Panel(2), c.failed);
    QVERIFY(deviceControlsEnabled(w, true));
    QVERIFY(w.PBar_Time->isHidden());
    QVERIFY(w.Cb_TmrOut->isVisible());
    QVERIFY(!w.Tmr_PBar->Enabled());
    // The same value as after a good write, so a move sets it whatever the outcome.
    QCOMPARE(w._Tick_Motion, c.progressMax > 0 ? 1 : 0);
    // The journal line belongs to a successful write only; a refused one shows in the panel alone.
    QVERIFY(f.timeLines().isEmpty());
    QVERIFY(f.logLines().isEmpty());
}

void TestManual::jogButtonStepsFromTheLastConfirmedMotion_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QByteArray>("kept");

    const QByteArray zeros(5, '\0');
    // Starts from an empty _Comm_Motion, which the press must lengthen to five zero bytes. The
    // button name doubles as the row name.
    auto fromEmpty = [&](const char *button, const char *hex, const char *sent) {
        QTest::newRow(button) << QString::fromLatin1(button) << QByteArray() << QByteArray::fromHex(hex)
                              << QString::fromUtf8(sent) << zeros;
    };
    // From the empty start the three positions go out as 7 and a step makes 8 or 6. Buttons 02,
    // 04, 05 and 07 change the first two positions together, 01, 03, 06 and 08 one of them, and 09
    // to 12 the third, the last two with L (4C) instead of R (52).
    fromEmpty("Bt_Ctr01", "24 08 07 07 52 30 45", " 좌상 Up 이동 전송");
    fromEmpty("Bt_Ctr02", "24 08 08 07 52 30 45", " 스크린 Up 이동 전송");
    fromEmpty("Bt_Ctr03", "24 07 08 07 52 30 45", " 우상 Up 이동 전송");
    fromEmpty("Bt_Ctr04", "24 08 06 07 52 30 45", " 센서 Down 이동 전송");
    fromEmpty("Bt_Ctr05", "24 06 08 07 52 30 45", " 센서 Up 이동 전송");
    fromEmpty("Bt_Ctr06", "24 06 07 07 52 30 45", " 좌상 Down 이동 전송");
    fromEmpty("Bt_Ctr07", "24 06 06 07 52 30 45", " 스크린 Down 이동 전송");
    fromEmpty("Bt_Ctr08", "24 07 06 07 52 30 45", " 우상 Down 이동 전송");
    fromEmpty("Bt_Ctr09", "24 07 07 08 52 30 45", " 우타격  Up 이동 전송");
    fromEmpty("Bt_Ctr10", "24 07 07 06 52 30 45", " 우타격 Down 이동 전송");
    fromEmpty("Bt_Ctr11", "24 07 07 08 4C 30 45", " 좌타격  Up 이동 전송");
    fromEmpty("Bt_Ctr12", "24 07 07 06 4C 30 45", " 좌타격 Down 이동 전송");

    // The first byte steps on from the stored value, 0A to 0B, while the stored 04 goes out as 07.
    // The two stored bytes are kept and three zeros are added behind them.
    const QByteArray twoBytes = QByteArray::fromHex("0A04");
    QTest::newRow("short value stays lengthened")
        << "Bt_Ctr01" << twoBytes << QByteArray::fromHex("24 0B 07 07 52 30 45") << " 좌상 Up 이동 전송"
        << twoBytes + QByteArray(3, '\0');
    // All five bytes are present, so nothing is added. The last three, 0A 4C 31, go out as stored,
    // while the first two go out as 08 08 in place of 05 09.
    const QByteArray full = QByteArray::fromHex("05090A4C31");
    QTest::newRow("full value is left alone")
        << "Bt_Ctr02" << full << QByteArray::fromHex("24 08 08 0A 4C 31 45") << " 스크린 Up 이동 전송"
        << full;
}

void TestManual::jogButtonStepsFromTheLastConfirmedMotion() {
    QFETCH(QString, button);
    QFETCH(QByteArray, last);
    QFETCH(QByteArray, frame);
    QFETCH(QString, sent);
    QFETCH(QByteArray, kept);
    WindowFixture f;
    TFmMain &w = *f.w;
    f.connect();
    // Set after connecting and right before the press, as if the controller had just confirmed
    // this motion.
    w._Comm_Motion = last;

    press(w, button);

    QCOMPARE(f.port->writes, QList<QByteArray>{frame});
    QCOMPARE(w.Panel(2), sent);
    // The step just sent is not stored: after Bt_Ctr01 from an empty value the first byte is still
    // 0, not 8. Sending alone therefore does not move the base for the next step.
    QCOMPARE(w._Comm_Motion, kept);
}

QTEST_MAIN(TestManual)
#include "tst_manual.moc"
