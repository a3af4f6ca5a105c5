// Finding the controller among the ports, opening and closing by hand, a vanished device.
#include "support/windowfixture.h"

#include <QTest>

namespace {
// Checks how the window looks for its controller by opening ports in turn and asking each, and how
// it opens, closes and loses a port. The fake port logs what was opened and written, and a write
// hook plays the controller. AutoCommOpen returns when the search is over: its waits move the
// virtual clock and run the calls scheduled on it, so answers and a window close must be set up
// before it is called. Results are read from the panels, where 0 shows the connection and 2 the
// outcome of the search, and from which port controls are enabled.
const QString kClosed = QStringLiteral(" 통신 : 닫혀 있습니다.");

// A controller that answers the port search on one port only, a few ms after the question.
// With pumpRightAfter the status pump runs between the decoding of the answer and the
// search's next look at it.
void answerOn(WindowFixture &f, const QString &port, bool pumpRightAfter = false) {
    // The hook outlives this call, so the port name is captured by value; the fixture is captured
    // by reference and has to outlive the hook.
    f.port->onWrite = [&f, port, pumpRightAfter](const QString &open, const QByteArray &bytes) {
        if (open != port || bytes != "$CE")
            return;
        // Answering from a scheduled call and not inside the write makes the bytes arrive while
        // the search is already waiting.
        f.clock->callAfter(5, [&f, pumpRightAfter] {
            f.receive("SCE");
            if (pumpRightAfter)
                f.w->Tmr_MRunTimer(nullptr);
        });
    };
}

// One digit per control, in the order port list, open, close, search. "1101" is the state with the
// port closed, where only the close button is disabled; "0010" is the state with it open, where
// only the close button is enabled.
QString portControls(TFmMain *w) {
    QString s;
    for (QWidget *c : QList<QWidget *>{w->Cb_ComPort, w->Bt_ComOpen, w->Bt_ComClose, w->Bt_ComSearch})
        s += c->isEnabled() ? u'1' : u'0';
    return s;
}

QStringList items(QComboBox *c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}
} // namespace

// Each test builds its own WindowFixture, so clock readings and the logs of opened ports and
// writes start afresh.
class TestPortSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noPortsEndsAtOnce();
    void controllerOnTheThirdPortIsFoundAndLeftOpen();
    void searchSeesTheAnswerEvenWhenThePumpRunsInItsWait();
    void noControllerAnywhereAsksEveryPortAndGivesControlsBack();
    void portThatCannotBeWrittenIsPassedOver();
    void startUpSearchFindsTheControllerWithThePumpRunning();
    void manualOpenFailsOrSucceedsWithoutSending();
    void closingThePortStopsTheSelfTest();
    void vanishedDeviceShowsThePortClosedAndCanBeFoundAgain();
    void closingTheWindowDuringTheSearchStopsAskingPorts();
    void devicePathsAreOpenedAsTheyStand();
};

// Searching and opening stay possible without any port, so that a device plugged in later can be
// looked for.
void TestPortSearch::noPortsEndsAtOnce() {
    WindowFixture f{QStringList{}};
    f.w->AutoCommOpen();
    QCOMPARE(items(f.w->Cb_ComPort), QStringList{"None"});
    QCOMPARE(f.w->Panel(0), kClosed);
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 사용 할 수 있는 통신 포트가 없습니다."));
    QCOMPARE(portControls(f.w.get()), QStringLiteral("1101"));
    QVERIFY(f.w->Bt_Org1->isEnabled());
    QVERIFY(f.port->opened.isEmpty());
}

void TestPortSearch::controllerOnTheThirdPortIsFoundAndLeftOpen() {
    // Given out of order on purpose: COM2 has to come before COM10, which a plain text sort would
    // reverse, and COMX, a name without a number, is listed but not opened.
    WindowFixture f({"COM10", "COMX", "COM2", "COM1"});
    answerOn(f, "COM10");
    f.w->AutoCommOpen();
    QCOMPARE(items(f.w->Cb_ComPort), (QStringList{"COMX", "COM1", "COM2", "COM10"}));
    QCOMPARE(f.port->opened, (QStringList{"COM1", "COM2", "COM10"}));
    QCOMPARE(f.port->writes, (QList<QByteArray>{"$CE", "$CE", "$CE"}));
    QVERIFY(f.port->Active());
    QCOMPARE(f.port->portName(), QStringLiteral("COM10"));
    QCOMPARE(f.w->Cb_ComPort->currentText(), QStringLiteral("COM10"));
    QCOMPARE(f.w->Panel(0), QStringLiteral(" 통신 : COM10에 연결 되었습니다."));
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 통신 포트를 찾았습니다."));
    QCOMPARE(portControls(f.w.get()), QStringLiteral("0010"));
    QVERIFY(f.w->Bt_Org1->isEnabled());
    QVERIFY(!f.w->Tmr_Over->Enabled());
    // Two silent ports cost a little over a second each.
    QVERIFY(f.clock->nowMs() >= 2000 && f.clock->nowMs() < 2300);
}

void TestPortSearch::searchSeesTheAnswerEvenWhenThePumpRunsInItsWait() {
    // COM2 is there to show a missed answer: if the pump's pass hid it from the search, COM2 would
    // be opened as well.
    WindowFixture f({"COM1", "COM2"});
    answerOn(f, "COM1", true);
    f.w->AutoCommOpen();
    QCOMPARE(f.port->portName(), QStringLiteral("COM1"));
    QVERIFY(f.port->Active());
    QCOMPARE(f.port->opened, QStringList{"COM1"});
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 통신 포트를 찾았습니다."));
    // The answer is journaled all the same.
    QVERIFY(f.statusLines().join('\n').contains(QStringLiteral("통신포트 응답")));
}

void TestPortSearch::noControllerAnywhereAsksEveryPortAndGivesControlsBack() {
    WindowFixture f({"COM1", "COM2", "COM3"});
    // A port that fails to open is left out of the opened log and gets no question, hence two
    // writes for three ports.
    f.port->failOpen = {"COM2"};
    f.w->AutoCommOpen();
    QCOMPARE(f.port->opened, (QStringList{"COM1", "COM3"}));
    QCOMPARE(f.port->writes.size(), 2);
    QVERIFY(!f.port->Active());
    QCOMPARE(f.w->Panel(0), kClosed);
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 통신 포트를 찾을 수 없습니다."));
    QCOMPARE(portControls(f.w.get()), QStringLiteral("1101"));
    QVERIFY(f.w->Bt_Org1->isEnabled() && f.w->Bt_SelfStr1->isEnabled());
}

void TestPortSearch::portThatCannotBeWrittenIsPassedOver() {
    WindowFixture f({"COM1"});
    f.port->failWrites = true;
    QString seen;
    // The message about the failed write is replaced by the search's final one, so it is caught at
    // the moment the port closes.
    f.port->onOpenChanged = [&](const QString &, bool open) {
        if (!open)
            seen = f.w->Panel(2);
    };
    f.w->AutoCommOpen();
    QCOMPARE(seen, QStringLiteral(" 포트 찾기 전송 실패"));
    QVERIFY(!f.port->Active());
    QVERIFY(f.clock->nowMs() < 100); // no wait for an answer that cannot come
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 통신 포트를 찾을 수 없습니다."));
}

void TestPortSearch::startUpSearchFindsTheControllerWithThePumpRunning() {
    // With the second argument true the window searches by itself; nothing here calls
    // AutoCommOpen. The controller is hooked up after construction, so the first question has to
    // come during the advance. Those 200 ms suffice although silent COM3 takes longer, as the
    // search's own waits move the clock on.
    WindowFixture f({"COM3", "COM4"}, true);
    answerOn(f, "COM4");
    f.advance(200);
    QVERIFY(f.w->Tmr_MRun->Enabled());
    QCOMPARE(f.port->portName(), QStringLiteral("COM4"));
    QVERIFY(f.port->Active());
    QCOMPARE(f.w->Panel(0), QStringLiteral(" 통신 : COM4에 연결 되었습니다."));
}

void TestPortSearch::manualOpenFailsOrSucceedsWithoutSending() {
    WindowFixture f({"COM1", "COM2"});
    // Fills the port list without opening or asking anything, which the empty write log at the end
    // confirms. COM1 is then the selected entry and index 1 is COM2.
    f.w->CommPSearch();
    f.port->failOpen = {"COM1"};
    f.w->Bt_ComOpenClick(f.w->Bt_ComOpen);
    QVERIFY(!f.port->Active());
    QCOMPARE(f.w->Panel(0), QStringLiteral(" 통신 : 열기 실패"));
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 통신 포트를 다른 프로그램에서 사용중 입니다."));
    QVERIFY(f.w->Bt_ComOpen->isEnabled());

    f.w->Cb_ComPort->setCurrentIndex(1);
    f.w->Bt_ComOpenClick(f.w->Bt_ComOpen);
    QVERIFY(f.port->Active());
    QCOMPARE(f.w->Panel(0), QStringLiteral(" 통신 : COM2에 연결 되었습니다."));
    // The successful open also clears the message the failed one left.
    QCOMPARE(f.w->Panel(2), QString());
    QCOMPARE(portControls(f.w.get()), QStringLiteral("0010"));
    QVERIFY(f.port->writes.isEmpty());
}

void TestPortSearch::closingThePortStopsTheSelfTest() {
    WindowFixture f;
    f.connect();
    // The state of a running self test is set by hand, with both timers on, so that the close has
    // each part to undo without a test having to be started.
    f.w->_SelfTest_Mode = 1;
    f.w->Tmr_Self->setEnabled(true);
    f.w->Tmr_Loop->setEnabled(true);
    f.w->La_SelfRun->setText("(01:00)");
    f.w->SetPanel(1, "Self 테스트(최대) 동작 중...");
    f.w->ButtonActive(TFmMain::kButtonsSelfTest, false);
    f.w->Bt_ComCloseClick(f.w->Bt_ComClose);
    QVERIFY(!f.port->Active());
    QCOMPARE(f.w->_SelfTest_Mode, 0);
    QVERIFY(!f.w->Tmr_Self->Enabled() && !f.w->Tmr_Loop->Enabled());
    QCOMPARE(f.w->La_SelfRun->text(), QStringLiteral("(00:00)"));
    QCOMPARE(f.w->La_SelfRest->text(), QStringLiteral("(00:00)"));
    QCOMPARE(f.w->Panel(0), kClosed);
    QCOMPARE(f.w->Panel(1), QString());
    QVERIFY(f.w->Bt_SelfStr1->isEnabled());
    QCOMPARE(portControls(f.w.get()), QStringLiteral("1101"));
}

void TestPortSearch::vanishedDeviceShowsThePortClosedAndCanBeFoundAgain() {
    WindowFixture f({"COM1"});
    answerOn(f, "COM1");
    f.w->AutoCommOpen();
    QVERIFY(f.port->Active());
    f.w->_SelfTest_Mode = 2;
    f.w->Tmr_Self->setEnabled(true);
    // No close button is involved here: the loss of the device alone must stop the self test and
    // give the port controls back. The controller hook stays installed, so the search afterwards
    // finds COM1 again.
    f.port->vanish();
    QVERIFY(!f.port->Active());
    QCOMPARE(f.w->Panel(0), kClosed);
    QCOMPARE(f.w->_SelfTest_Mode, 0);
    QVERIFY(!f.w->Tmr_Self->Enabled());
    QCOMPARE(portControls(f.w.get()), QStringLiteral("1101"));
    f.w->Bt_ComSearchClick(f.w->Bt_ComSearch);
    QVERIFY(f.port->Active());
    QCOMPARE(f.w->Panel(0), QStringLiteral(" 통신 : COM1에 연결 되었습니다."));
}

void TestPortSearch::closingTheWindowDuringTheSearchStopsAskingPorts() {
    WindowFixture f({"COM1", "COM2", "COM3"});
    // Falls inside the wait on silent COM1, which takes over a second. The search must give up in
    // that wait, before 1000 ms, and leave COM2 and COM3 unopened.
    f.clock->callAfter(500, [&f] { f.w->close(); });
    f.w->AutoCommOpen();
    QCOMPARE(f.port->opened, QStringList{"COM1"});
    QVERIFY(!f.port->Active());
    QVERIFY(f.clock->nowMs() < 1000);
}

void TestPortSearch::devicePathsAreOpenedAsTheyStand() {
    // With path naming the names are still sorted, so ttyUSB0 is asked first and stays silent
    // before ttyUSB1 answers.
    WindowFixture f({"/dev/ttyUSB1", "/dev/ttyUSB0"}, false, platform::PortNaming::Path);
    answerOn(f, "/dev/ttyUSB1");
    f.w->AutoCommOpen();
    QCOMPARE(f.port->opened, (QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"}));
    QCOMPARE(f.w->Panel(0), QStringLiteral(" 통신 : /dev/ttyUSB1에 연결 되었습니다."));
}

QTEST_MAIN(TestPortSearch)
#include "tst_portsearch.moc"
