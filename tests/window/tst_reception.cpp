// Received bytes turned into reply flags, box texts, the confirmed motion and ring messages; the
// reply time-out by its tag, the forced time-out and the progress bar.
#include "func/func.h"
#include "support/bytes.h"
#include "support/windowfixture.h"

#include <QRegularExpression>
#include <QTest>

namespace {
// Ring slots after the first, as "kind code text" with a leading time stamp shown as "T ".
QStringList postedMessages() {
    static const QRegularExpression stamp(QStringLiteral("^") + QLatin1String(kStampPattern));
    QStringList out;
    for (int i = 2; i <= _Msg_Tail_Inx; ++i) {
        QString text = _Msg_Buff[i];
        text.replace(stamp, QStringLiteral("T "));
        // The text is appended after both arg() calls, so a percent sign in a message cannot be
        // taken for a placeholder.
        out << QStringLiteral("%1 %2 ").arg(_Msg_Kind[i]).arg(_Msg_Code[i]) + text;
    }
    return out;
}

// The letters come out in this fixed order whatever the order of arrival, so expected values have
// to be written in it too, as in "CI".
QString raisedFlags(const TFmMain &w) {
    QString out;
    const std::pair<char, bool> flags[] = {{'C', w._Comm_C_Flag}, {'I', w._Comm_I_Flag},
                                           {'F', w._Comm_F_Flag}, {'V', w._Comm_V_Flag},
                                           {'A', w._Comm_A_Flag}, {'M', w._Comm_M_Flag}};
    for (const auto &[letter, set] : flags)
        if (set)
            out += QLatin1Char(letter);
    return out;
}

// SetPanel stores a text as given, so the leading space belongs to what the expiry writes and has
// to be part of the comparison.
const QString kTimeOut = QStringLiteral(" 통신 타임 아웃");
} // namespace

// Each test feeds bytes to the fake port or arms a time-out, then looks at the window's members
// directly. Tmr_MRun is not switched on here, so raised flags and ring messages can be read as
// reception left them, before the pump would consume them.
class TestReception : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void receivedFramesRaiseFlagsAndPostToTheRing_data();
    void receivedFramesRaiseFlagsAndPostToTheRing();
    void versionAndStateRepliesFillTheirBoxes_data();
    void versionAndStateRepliesFillTheirBoxes();
    void motionReplyIsKeptWithItsFlagByteMended();
    void unfinishedFrameWaitsInRxBufForTheNextChunk();
    void firstMoveOrLongReplyStopsTheMeasurement_data();
    void firstMoveOrLongReplyStopsTheMeasurement();
    void replyIsTimedByTheChunkThatCompletedItNotByWhenTheWindowTookIt();

    void expiryActsByItsTag_data();
    void expiryActsByItsTag();
    void forcedTimeOutDuringAMoveWaitFillsTheBarAndExpires();
    void forcedTimeOutWithoutAMoveWaitChangesNothing_data();
    void forcedTimeOutWithoutAMoveWaitChangesNothing();
    void progressBarNeverPassesItsMaximum();
};

void TestReception::receivedFramesRaiseFlagsAndPostToTheRing_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QStringList>("posts");
    QTest::addColumn<QByteArray>("motion");

    // Two frames in one chunk must both be taken, in order. The origin-1 frame carries no motion
    // bytes, yet the reply still sets _Comm_Motion to a fixed motion, which is why this row
    // expects one.
    QTest::newRow("port-search and origin-1 replies in one chunk")
        << QList<QByteArray>{"SCESIE"} << "CI" << QStringList{"1 0 T 통신포트 응답", "2 0 T 1원점 완료"}
        << QByteArray::fromHex("3131375230");
    // No chunk here is a frame by itself, and they count only once joined. The byte 21 becomes the
    // message's code as well as part of its text, and the code is what lets the pump add the alarm
    // explanation.
    QTest::newRow("state alarm split over three chunks")
        << QList<QByteArray>{"SR", bytes({'O', 21}), "QE"} << "A" << QStringList{"1 21 T SP State: 21"}
        << QByteArray();
    // The power-on notice is complete after two bytes, without a closing E. An E that follows has
    // no frame to close and must be dropped without a trace.
    QTest::newRow("power-on notice, then a lone E")
        << QList<QByteArray>{"SP", "E"} << "" << QStringList{"0 0 T 플레이트 전원 On"} << QByteArray();
    QTest::newRow("overload released")
        << QList<QByteArray>{"SFE"} << "F" << QStringList{"1 0 T 과부하 해제"} << QByteArray();
    // The year byte counts from 2000, so 23 gives 2023. A two-digit version is split by a point,
    // 12 becoming 1.2, and the B before the E names the plate the version belongs to.
    QTest::newRow("version reply has no time stamp")
        << QList<QByteArray>{bytes({'S', 'V', 23, 5, 7, 12, 'B', 'E'})} << "V"
        << QStringList{"1 0 BP 빌드날짜 2023-5-7 버전 1.2"} << QByteArray();
    QTest::newRow("motion reply") << QList<QByteArray>{bytes({'S', 12, 12, 7, 'R', '0', 'E'})} << "M"
                                  << QStringList{"2 0 T 모션(12, 12, 7, 0) 이동 완료"}
                                  << QByteArray::fromHex("0C0C075230");
    // Covers bytes without a start S, and frames that begin and end properly but have an unknown
    // content. They leave no flag, no message and no motion behind.
    QTest::newRow("garbage and unknown frames post nothing")
        << QList<QByteArray>{"xyzE", "SAPE", "SQQQE", "SXE"} << "" << QStringList{} << QByteArray();
}

void TestReception::receivedFramesRaiseFlagsAndPostToTheRing() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QString, flags);
    QFETCH(QStringList, posts);
    QFETCH(QByteArray, motion);
    WindowFixture f;
    f.connect();
    for (const QByteArray &chunk : chunks)
        f.receive(chunk);
    QCOMPARE(raisedFlags(*f.w), flags);
    // Compares the whole list, so a message too many fails as well as a missing one.
    QCOMPARE(postedMessages(), posts);
    QCOMPARE(f.w->_Comm_Motion, motion);
}

void TestReception::versionAndStateRepliesFillTheirBoxes_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("boxes"); // SP version, BP version, SP state, BP state, LP state

    QTest::newRow("BP version") << bytes({'S', 'V', 23, 5, 7, 12, 'B', 'E'})
                                << QStringList{"", "2023-5-7 버전 1.2", "", "", ""};
    // A version below 10 is shown without a point, so 7 stays 7. The plate byte is X here and the
    // SP box is filled, while B selects the BP box.
    QTest::newRow("SP version, one-digit")
        << bytes({'S', 'V', 23, 5, 7, 7, 'X', 'E'}) << QStringList{"2023-5-7 버전 7", "", "", "", ""};
    // State 0 is shown as the word for normal, any other value in these rows as its number. The
    // byte before the E selects the box: B, L and Q stand for BP, LP and SP.
    QTest::newRow("BP state normal") << bytes({'S', 'R', 'O', 0, 'B', 'E'})
                                     << QStringList{"", "", "", "정상", ""};
    QTest::newRow("LP state alarm") << bytes({'S', 'L', 'O', 25, 'L', 'E'})
                                    << QStringList{"", "", "", "", "25"};
    QTest::newRow("SP state alarm") << bytes({'S', 'L', 'O', 21, 'Q', 'E'})
                                    << QStringList{"", "", "21", "", ""};
}

void TestReception::versionAndStateRepliesFillTheirBoxes() {
    QFETCH(QByteArray, frame);
    QFETCH(QStringList, boxes);
    WindowFixture f;
    f.connect();
    f.receive(frame);
    const TFmMain &w = *f.w;
    // All five boxes are compared at once, so a reply that also writes into a neighbouring box is
    // caught.
    QCOMPARE(QStringList({w.Ed_SPVer->text(), w.Ed_BPVer->text(), w.Ed_SPState->text(), w.Ed_BPState->text(),
                          w.Ed_LPState->text()}),
             boxes);
}

void TestReception::motionReplyIsKeptWithItsFlagByteMended() {
    WindowFixture f;
    f.connect();
    // The flag byte arrives as x and is replaced by the character 0, both in the kept frame and in
    // the motion. _Comm_Motion is the frame without its first and last byte, and the message is
    // built from the mended value, hence the closing 0.
    f.receive(bytes({'S', 12, 12, 7, 'R', 'x', 'E'}));
    QCOMPARE(f.w->_RxData, QByteArray::fromHex("530C0C07523045"));
    QCOMPARE(f.w->_Comm_Motion, QByteArray::fromHex("0C0C075230"));
    QCOMPARE(postedMessages(), QStringList{"2 0 T 모션(12, 12, 7, 0) 이동 완료"});
}

void TestReception::unfinishedFrameWaitsInRxBufForTheNextChunk() {
    WindowFixture f;
    f.connect();
    f.receive("SFE");
    // The two x are dropped because no frame starts with them, while SC may be the start of one
    // and is kept. _RxData goes on holding the last complete frame, SFE, until the next one is
    // finished.
    f.receive("xxSC");
    QCOMPARE(f.w->_RxBuf, QByteArray("SC"));
    QCOMPARE(f.w->_RxData, QByteArray("SFE"));
    QVERIFY(!f.w->_Comm_C_Flag);
    f.receive("E");
    QCOMPARE(f.w->_RxBuf, QByteArray());
    QCOMPARE(f.w->_RxData, QByteArray("SCE"));
    QVERIFY(f.w->_Comm_C_Flag);
}

void TestReception::firstMoveOrLongReplyStopsTheMeasurement_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("stops");
    // A frame stops the measurement if it is the origin-1 reply or at least five bytes long,
    // recognised or not. SQQQE with five bytes stops it and SAPE with four does not, so the limit
    // lies between them.
    QTest::newRow("origin-1 reply") << QByteArray("SIE") << true;
    QTest::newRow("motion reply") << bytes({'S', 7, 7, 7, 'R', '0', 'E'}) << true;
    QTest::newRow("state reply") << bytes({'S', 'R', 'O', 0, 'B', 'E'}) << true;
    QTest::newRow("unrecognised five bytes") << QByteArray("SQQQE") << true;
    QTest::newRow("port-search reply") << QByteArray("SCE") << false;
    QTest::newRow("overload released") << QByteArray("SFE") << false;
    QTest::newRow("power-on notice") << QByteArray("SP") << false;
    QTest::newRow("four bytes") << QByteArray("SAPE") << false;
}

void TestReception::firstMoveOrLongReplyStopsTheMeasurement() {
    QFETCH(QByteArray, frame);
    QFETCH(bool, stops);
    WindowFixture f;
    f.connect();
    f.w->startTravelMeasurement();
    f.advance(250);
    // Taken before the bytes are handed over. The clock moves only with advance(), so this is
    // exactly the moment the reply should be stamped with.
    const qint64 arrival = f.clock->counter();
    f.receive(frame);
    QCOMPARE(f.w->_Tick_Motion, stops ? 2 : 1);
    QCOMPARE(f.w->_Tick_Stop, stops ? arrival : 0);

    // Only the first reply after a start stops it.
    f.advance(100);
    // The same frame tests both cases. If the first reply stopped the measurement, the earlier
    // stamp has to survive. If it did not, this five-byte frame stops it now, 100 ms later.
    f.receive("SQQQE");
    QCOMPARE(f.w->_Tick_Motion, 2);
    QCOMPARE(f.w->_Tick_Stop, stops ? arrival : f.clock->counter());
}

void TestReception::replyIsTimedByTheChunkThatCompletedItNotByWhenTheWindowTookIt() {
    WindowFixture f;
    f.connect();
    f.w->startTravelMeasurement();
    // The window is busy elsewhere while the reply comes in two chunks; it takes them later.
    f.port->holdDelivery = true;
    f.advance(250);
    f.receive("SI");
    f.advance(50);
    const qint64 completed = f.clock->counter();
    f.receive("E");
    f.advance(600);
    f.port->deliver();
    QCOMPARE(f.w->_Tick_Motion, 2);
    QCOMPARE(f.w->_Tick_Stop, completed);
}

void TestReception::expiryActsByItsTag_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("ignore");
    QTest::addColumn<int>("qwait");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<bool>("controlsEnabled");
    QTest::addColumn<bool>("barShown");
    QTest::addColumn<int>("qwaitAfter");

    // For a port search the expiry only stops the timer. Panel text, disabled controls and
    // progress bar are left as they are, because the search handles its own outcome.
    QTest::newRow("port search: nothing more")
        << TFmMain::kTagPortSearch << true << 1 << "before" << false << true << 1;
    QTest::newRow("manual command: controls back")
        << TFmMain::kTagManual << true << 1 << kTimeOut << true << false << 1;
    QTest::newRow("test waiting, alarms ignored: done")
        << TFmMain::kTagAutomatic << true << 1 << kTimeOut << false << false << 2;
    // With alarms not ignored a time-out does not count as a completion, so the test stays at 1
    // and does not go on to its next command. The panel and the progress bar change all the same.
    QTest::newRow("test waiting, alarms not ignored: still waiting")
        << TFmMain::kTagAutomatic << false << 1 << kTimeOut << false << false << 1;
    QTest::newRow("test idle stays idle")
        << TFmMain::kTagAutomatic << true << 0 << kTimeOut << false << false << 0;
    QTest::newRow("test done stays done")
        << TFmMain::kTagAutomatic << true << 2 << kTimeOut << false << false << 2;
}

void TestReception::expiryActsByItsTag() {
    QFETCH(int, tag);
    QFETCH(bool, ignore);
    QFETCH(int, qwait);
    QFETCH(QString, panel);
    QFETCH(bool, controlsEnabled);
    QFETCH(bool, barShown);
    QFETCH(int, qwaitAfter);
    WindowFixture f;
    f.connect();
    TFmMain &w = *f.w;
    w.CBox_Ignore->setChecked(ignore);
    w._Comm_QWait = qwait;
    w.SetPanel(2, QStringLiteral("before"));
    w.armReplyTimeout(tag, 1000);
    w.startProgressDisplay();
    w.ButtonActive(TFmMain::kButtonsAll, false);

    // Stops one millisecond short of the 1000 ms to show that nothing happens early. The next
    // single millisecond has to bring the expiry with all its effects.
    f.advance(999);
    QVERIFY(w.Tmr_Over->Enabled());
    QCOMPARE(w.Panel(2), QStringLiteral("before"));
    f.advance(1);
    QVERIFY(!w.Tmr_Over->Enabled());
    QCOMPARE(w.Panel(2), panel);
    QCOMPARE(w.Bt_Org1->isEnabled(), controlsEnabled);
    QCOMPARE(w.Bt_Mot01->isEnabled(), controlsEnabled);
    // isHidden() tells whether the widget itself was hidden, whereas isVisible() would also depend
    // on its parents being shown. The bar and the time-out box take turns, so exactly one of them
    // is hidden.
    QCOMPARE(!w.PBar_Time->isHidden(), barShown);
    QCOMPARE(w.Cb_TmrOut->isHidden(), barShown);
    QCOMPARE(w.Tmr_PBar->Enabled(), barShown);
    QCOMPARE(w._Comm_QWait, qwaitAfter);
}

void TestReception::forcedTimeOutDuringAMoveWaitFillsTheBarAndExpires() {
    WindowFixture f;
    f.connect();
    TFmMain &w = *f.w;
    w.Cb_TmrOut->setCurrentIndex(0);
    // The time-out and the bar's maximum both come from the selected 15 s entry, and the bar gains
    // one for each second.
    w.armReplyTimeout(TFmMain::kTagManual, w.selectedTimeOutMs());
    w.startProgressDisplay();
    w.ButtonActive(TFmMain::kButtonsAll, false);
    f.advance(3000);
    QCOMPARE(w.PBar_Time->value(), 3);

    // Sends a real double click, so the label's connection to the handler is tested too. The
    // handler fills the bar from 3 to 15 and then runs the normal expiry for the manual tag, which
    // gives the controls back and hides the bar.
    QTest::mouseDClick(w.Label18, Qt::LeftButton);
    QCOMPARE(w.PBar_Time->value(), 15);
    QVERIFY(!w.Tmr_Over->Enabled());
    QCOMPARE(w.Panel(2), kTimeOut);
    QVERIFY(w.Bt_Org1->isEnabled());
    QVERIFY(w.PBar_Time->isHidden());
    QVERIFY(!w.Cb_TmrOut->isHidden());
}

void TestReception::forcedTimeOutWithoutAMoveWaitChangesNothing_data() {
    QTest::addColumn<bool>("armed");
    QTest::newRow("no wait") << false;
    // An armed time-out alone is not enough to be cut short. The progress display marks the wait
    // for a move, and this row never starts it.
    QTest::newRow("version read, no progress bar") << true;
}

void TestReception::forcedTimeOutWithoutAMoveWaitChangesNothing() {
    QFETCH(bool, armed);
    WindowFixture f;
    f.connect();
    TFmMain &w = *f.w;
    if (armed) {
        w.armReplyTimeout(TFmMain::kTagManual, 5000);
        w.ButtonActive(TFmMain::kButtonsAll, false);
    }
    w.SetPanel(2, QStringLiteral("before"));
    w.Label18DblClick(w.Label18);
    QCOMPARE(w.Tmr_Over->Enabled(), armed);
    QCOMPARE(w.Panel(2), QStringLiteral("before"));
    // The controls were disabled only in the armed row and have to stay that way, since the
    // command is still waiting for its reply.
    QCOMPARE(w.Bt_Org1->isEnabled(), !armed);
}

void TestReception::progressBarNeverPassesItsMaximum() {
    WindowFixture f;
    f.connect();
    TFmMain &w = *f.w;
    w.Cb_TmrOut->setCurrentIndex(0);
    // A time-out that fires late: the bar reaches 15 and waits there.
    w.armReplyTimeout(TFmMain::kTagAutomatic, 20000);
    w.startProgressDisplay();
    QCOMPARE(w.PBar_Time->maximum(), 15);
    f.advance(19000);
    QCOMPARE(w.PBar_Time->value(), 15);
    w.Tmr_PBarTimer(w.Tmr_PBar);
    QCOMPARE(w.PBar_Time->value(), 15);

    // Once the wait ends the hidden bar no longer counts.
    f.advance(1000);
    QVERIFY(w.PBar_Time->isHidden());
    w.PBar_Time->setValue(4);
    w.Tmr_PBarTimer(w.Tmr_PBar);
    QCOMPARE(w.PBar_Time->value(), 4);
}

QTEST_MAIN(TestReception)
#include "tst_reception.moc"
