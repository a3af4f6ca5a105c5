/*
 * Builds the main window around the platform services it is given and carries it through its life.
 * The constructor wires widgets, port and timers, FormCreate resets the run state, the first show
 * prepares the display and starts a short delay, and closing reports a test as ended, closes the
 * port and aborts a waiting move. Whether a test runs is read from Tmr_Self and Tmr_Loop being
 * enabled, together with the two pause flags. Other parts learn of tests through signals, or ask
 * for the whole state with snapshot.
 */
#include "main/fmmain.h"

#include "func/func.h"
#include "journal/logclaim.h"
#include "journal/logname.h"
#include "journal/lognamerules.h"
#include "journal/msgring.h"
#include "main/elidedlabel.h"
#include "main/resources.h"
#include "main/windowfit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLockFile>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryFile>

namespace {
const QString kCaptionOneHand = QStringLiteral(" - 한손형");
const QString kCaptionTwoHand = QStringLiteral(" - 양손형");

// The window's caption: the program's name and version, then the device variant.
QString caption(bool oneHand) {
    return DEF_PROG_Morvik_Title + QStringLiteral("(") + DEF_PROG_Morvik_Ver + QStringLiteral(")") +
           (oneHand ? kCaptionOneHand : kCaptionTwoHand);
}
} // namespace

// The clock and both guards may be missing and are then replaced, but the port is used without a
// check and must be supplied.
TFmMain::TFmMain(platform::Platform platform, QWidget *parent)
    : QMainWindow(parent), m_platform(std::move(platform)) {
    if (!m_platform.clock)
        m_platform.clock = std::make_shared<platform::RealClock>();
    if (!m_platform.screenSaver)
        m_platform.screenSaver = std::make_unique<platform::NullScreenSaverGuard>();
    if (!m_platform.sleepGuard)
        m_platform.sleepGuard = std::make_unique<platform::NullSleepGuard>();
    // The port moves out of m_platform here; from now on it is reached through m_port or its plain
    // pointer VaComm1.
    m_port = std::move(m_platform.port);
    m_port->setClock(m_platform.clock);
    m_startCounter = m_platform.clock->counter();
    qRegisterMetaType<MoveRecord>();
    VaComm1 = m_port.get();

    initMorvikResources();
    setupUi(this);
    applyFont();
    setupStatusBar();
    windowfit::arrange(*this);

    // Each timer passes itself to its handler as the sender, the same form in which the buttons
    // call theirs.
    auto makeTimer = [this](int interval, void (TFmMain::*handler)(QObject *)) {
        auto *t = new platform::Timer(m_platform.clock.get(), this);
        t->setInterval(interval);
        t->OnTimer = [this, handler, t] { (this->*handler)(t); };
        return t;
    };
    Tmr_Start = makeTimer(200, &TFmMain::Tmr_StartTimer);
    Tmr_MRun = makeTimer(100, &TFmMain::Tmr_MRunTimer);
    Tmr_Over = makeTimer(10000, &TFmMain::Tmr_OverTimer);
    Tmr_PBar = makeTimer(1000, &TFmMain::Tmr_PBarTimer);
    Tmr_Self = makeTimer(1000, &TFmMain::Tmr_SelfTimer);
    Tmr_Loop = makeTimer(1000, &TFmMain::Tmr_LoopTimer);
    // Told once the handler that started or stopped a test has finished its work: a timer of no
    // interval fires right after it, in the window's own time.
    m_testsChangedNotice = new platform::Timer(m_platform.clock.get(), this);
    // The notice switches itself off when it fires, so it acts once per request, and several
    // starts and stops within one handler end in a single testsChanged.
    m_testsChangedNotice->setInterval(0);
    m_testsChangedNotice->OnTimer = [this] {
        m_testsChangedNotice->setEnabled(false);
        emit testsChanged();
    };
    for (platform::Timer *t : {Tmr_Self, Tmr_Loop})
        connect(t, &platform::Timer::enabledChanged, this, [this] { noteTestsChanged(); });

    connectControls();
    // Needs the timers and the widgets to exist already, as it switches all six working timers
    // off. It also fixes the log folder and log name.
    FormCreate(this);
    FmLogName = new TFmLogName(this);
    FmLogName->setNameClaim([this](const QString &name) { return claimTypedLogName(name); });
}

void TFmMain::noteTestsChanged() {
    m_testsChangedNotice->setEnabled(true);
}

// The flag keeps FormDestroy, and with it the restoring of the screen saver, from running a second
// time.
TFmMain::~TFmMain() {
    if (!m_destroyed)
        FormDestroy(this);
}

void TFmMain::applyFont() {
    setFont(koreanFont(font()));
}

QFont TFmMain::koreanFont(QFont f) {
    // The bench PCs have "맑은 고딕"; elsewhere take a Korean sans font that is installed.
    const QStringList families = QFontDatabase::families();
    QString family;
    // The order is the preference: the first installed name wins. With none of them installed the
    // font keeps its own family and only its size changes.
    for (const QString &candidate :
         {QStringLiteral("맑은 고딕"), QStringLiteral("Malgun Gothic"), QStringLiteral("NanumGothic"),
          QStringLiteral("Nanum Gothic"), QStringLiteral("NanumBarunGothic"),
          QStringLiteral("Noto Sans CJK KR")}) {
        if (families.contains(candidate)) {
            family = candidate;
            break;
        }
    }
    if (!family.isEmpty())
        f.setFamily(family);
    f.setPixelSize(13);
    return f;
}

void TFmMain::setupStatusBar() {
    StatusBar1->setFixedHeight(30);
    // Minimum widths of the three panels in pixels. The first may ask for up to 420 when its text
    // is long.
    const int widths[3] = {300, 220, 50};
    for (int i = 0; i < 3; ++i) {
        // A long port name is shortened in the middle, where a device path differs least.
        m_panels[i] = new ElidedLabel(i == 0 ? Qt::ElideMiddle : Qt::ElideRight, StatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_panels[1]->setAlignment(Qt::AlignCenter);
    // The connection panel widens for a long port name only so far that the message panel
    // keeps its room.
    static_cast<ElidedLabel *>(m_panels[0])->setWidestHint(420);
    StatusBar1->addWidget(m_panels[0]);
    StatusBar1->addWidget(m_panels[1]);
    // The message panel takes the rest of the bar: its texts are the longest.
    StatusBar1->addWidget(m_panels[2], 1);
}

// An index outside 0 to 2 is ignored here, and Panel answers it with an empty text.
void TFmMain::SetPanel(int index, const QString &text) {
    if (index >= 0 && index < 3)
        m_panels[index]->setText(text);
}

QString TFmMain::Panel(int index) const {
    return index >= 0 && index < 3 ? m_panels[index]->text() : QString();
}

// Gives a number from 0 to n - 1, so randomBelow(20) gives 0 to 19. For n of 1 or less it returns
// 0 without drawing, because a distribution whose upper bound lies below its lower one is
// undefined.
int TFmMain::randomBelow(int n) {
    if (n <= 1)
        return 0;
    std::uniform_int_distribution<int> d(0, n - 1);
    return d(m_random);
}

void TFmMain::connectControls() {
    // The handler receives the clicked button, which is how buttons that share one handler, such
    // as Bt_Org1, Bt_Org2 and Bt_Bal, can be told apart.
    auto onClick = [this](QAbstractButton *b, void (TFmMain::*handler)(QObject *)) {
        connect(b, &QAbstractButton::clicked, this, [this, b, handler] { (this->*handler)(b); });
    };
    onClick(Bt_Exit, &TFmMain::Bt_ExitClick);
    onClick(Sb_Bp, &TFmMain::Sb_BpClick);
    onClick(Sb_Lp, &TFmMain::Sb_BpClick);
    onClick(Bt_ComOpen, &TFmMain::Bt_ComOpenClick);
    onClick(Bt_ComClose, &TFmMain::Bt_ComCloseClick);
    onClick(Bt_ComSearch, &TFmMain::Bt_ComSearchClick);
    onClick(Bt_Ver, &TFmMain::Bt_VerClick);
    onClick(Bt_State, &TFmMain::Bt_StateClick);
    for (QPushButton *b : {Bt_Org1, Bt_Org2, Bt_Bal})
        onClick(b, &TFmMain::Bt_Org1Click);
    for (QPushButton *b : motionButtons())
        onClick(b, &TFmMain::Bt_Mot01Click);
    for (QPushButton *b : jogButtons())
        onClick(b, &TFmMain::Bt_Ctr01Click);
    onClick(Bt_SelfStr1, &TFmMain::Bt_SelfStr1Click);
    onClick(Bt_SelfStr2, &TFmMain::Bt_SelfStr1Click);
    onClick(Bt_SelfStop, &TFmMain::Bt_SelfStopClick);
    for (QPushButton *b : {Bt_OLoop, Bt_RLoop, Bt_LLoop})
        onClick(b, &TFmMain::Bt_OLoopClick);
    onClick(Bt_LStop, &TFmMain::Bt_LStopClick);
    onClick(Bt_LogFile, &TFmMain::Bt_LogFileClick);
    onClick(BitBtn1, &TFmMain::BitBtn1Click);
    onClick(BitBtn2, &TFmMain::BitBtn1Click);
    // Only the operator's choice raises the change handler; selecting from code does not.
    for (QComboBox *c : {Cb_Lv1, Cb_Lv2})
        connect(c, &QComboBox::activated, this, [this, c] { Cb_Lv1Change(c); });
    // A QLabel has no clicked signal, so the clicks on these labels are picked up in eventFilter.
    Label18->installEventFilter(this);
    for (QLabel *l : {Label20, Label21, Label22})
        l->installEventFilter(this);
    connect(VaComm1, &platform::SerialPort::RxChar, this,
            [this](int count) { VaComm1RxChar(VaComm1, count); });
    connect(VaComm1, &platform::SerialPort::Lost, this, [this] { VaComm1Lost(); });
}

bool TFmMain::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Label18 && event->type() == QEvent::MouseButtonDblClick) {
        Label18DblClick(Label18);
        return true;
    }
    // The release of any mouse button over these three labels is consumed, but only the left one
    // counts as a click.
    if ((watched == Label20 || watched == Label21 || watched == Label22) &&
        event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton)
            Label20Click(watched);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFmMain::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // A window gets a show event each time it reappears after being hidden. The flag limits
    // FormShow to the first, so the operator's choices and the running timers are not reset later.
    if (!m_shown) {
        m_shown = true;
        FormShow(this);
    }
}

void TFmMain::closeEvent(QCloseEvent *event) {
    // Set before anything else, because syncSleepGuard reads it: a test timer still enabled during
    // closing must not take the sleep guard again.
    m_closing = true;
    // A test still running ends with the program, whatever its timers say afterwards.
    tellTestEnded(TestEnd::Closed);
    FormClose(this);
    // A move still waiting will have no outcome now: it is recorded as aborted, so that no move
    // of the run is missing from what follows the moves.
    finishMoveUnanswered(MoveRecord::Outcome::Aborted);
    QMainWindow::closeEvent(event);
}

void TFmMain::FormCreate(QObject *) {
    m_platform.screenSaver->suspend();
    // The folder has to be settled first, since the log name is claimed inside _LOG_DIR. The
    // returned lock is kept in a member so that the claim outlasts this method.
    MakeDirectory();
    m_logLock =
        journal::claimLogName(_LOG_DIR, journal::autoLogName(QDateTime::currentDateTime()), &_LOG_FILE);

    _RxBuf.clear();
    _RxData.clear();
    _Comm_C_Flag = _Comm_I_Flag = _Comm_F_Flag = _Comm_V_Flag = _Comm_A_Flag = _Comm_M_Flag = false;
    _Tick_Motion = 0;

    // Both indexes start at 1, and the loop clears the slots 0 to DEF_Msg_Size inclusive, so the
    // three arrays need DEF_Msg_Size + 1 entries.
    _Msg_Head_Inx = 1;
    _Msg_Tail_Inx = 1;
    for (int i = 0; i <= DEF_Msg_Size; ++i) {
        _Msg_Kind[i] = journal::kPanelMessage;
        _Msg_Code[i] = 0;
        _Msg_Buff[i].clear();
    }

    _Comm_Motion.clear();
    _SelfTest_Mode = 0;
    _Loop_Lv1 = 10;
    _Loop_Lv2 = -10;
    _Self_Run_Cnt = 300;
    _Self_Rest_Cnt = 300;
    _Total_Run_Time = 0;

    // Nothing ticks until FormShow enables Tmr_Start.
    for (platform::Timer *t : {Tmr_Start, Tmr_Over, Tmr_MRun, Tmr_PBar, Tmr_Self, Tmr_Loop})
        t->setEnabled(false);

    // Time and counter are mixed and cut to 32 bits, so that separate runs of the program draw
    // different sequences.
    m_random.seed(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch() ^ clock().counter()));
}

// Settles _ROOT_DIR and _LOG_DIR. A root given by the platform goes before the program's own
// folder, and only the log folder can move elsewhere; _ROOT_DIR stays as chosen.
void TFmMain::MakeDirectory() {
    QString root = m_platform.rootDir;
    if (root.isEmpty())
        root = QCoreApplication::applicationDirPath();
    root = QDir::cleanPath(root);
    _ROOT_DIR = root;
    _LOG_DIR = _ROOT_DIR + QStringLiteral("/Log");
    QDir().mkpath(_ROOT_DIR);
    QDir().mkpath(_LOG_DIR);

    // An installed program's folder is not writable by the operator: keep the journal in the
    // per-user data folder instead of losing it.
    auto writable = [](const QString &dir) {
        if (!QFileInfo(dir).isDir())
            return false;
        // Creating a real file is the test, as it meets every obstacle a journal file would meet.
        // The probe file is removed again when the object goes out of scope.
        QTemporaryFile probe(dir + QStringLiteral("/.morvik-XXXXXX"));
        return probe.open();
    };
    if (!writable(_LOG_DIR)) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        // If there is no per-user folder or it cannot be made, _LOG_DIR keeps its first value.
        if (!data.isEmpty()) {
            const QString fallback = QDir::cleanPath(data) + QStringLiteral("/Log");
            if (QDir().mkpath(fallback))
                _LOG_DIR = fallback;
        }
    }
}

void TFmMain::FormShow(QObject *) {
    setWindowTitle(caption(true));
    tabPages->setCurrentIndex(0);
    Im_p000->show();
    Im_p001->hide();
    Sb_Bp->setChecked(true);
    // Called directly because setChecked does not emit clicked, so the pictures, buttons and
    // caption would otherwise not follow the choice.
    Sb_BpClick(Sb_Bp);
    PBar_Time->hide();
    // Selecting from code does not reach Cb_Lv1Change, so _Loop_Lv1 and _Loop_Lv2 keep the 10 and
    // -10 set in FormCreate.
    Cb_Lv1->setCurrentIndex(0);
    Cb_Lv2->setCurrentIndex(10);
    CommOpenKind(1, false);
    La_logfile->setText(_LOG_FILE + QStringLiteral(".TXT"));
    La_logfile->setToolTip(QDir::toNativeSeparators(_LOG_DIR));
    Tmr_Start->setInterval(200);
    // Without autoStart the timer stays off, and neither Tmr_MRun nor the port opening is started
    // from here.
    if (m_platform.autoStart)
        Tmr_Start->setEnabled(true);
}

void TFmMain::Tmr_StartTimer(QObject *) {
    // Makes the timer fire once; left enabled, it would call AutoCommOpen again every 200 ms.
    Tmr_Start->setEnabled(false);
    Tmr_MRun->setEnabled(true);
    AutoCommOpen();
}

void TFmMain::FormClose(QObject *) {
    if (VaComm1->Active())
        VaComm1->Close();
    m_platform.sleepGuard->release();
}

// A paused test counts as running, although its timer is off.
bool TFmMain::testRunning() const {
    return Tmr_Self->Enabled() || Tmr_Loop->Enabled() || testsPaused();
}

void TFmMain::pauseTests() {
    const bool before = testsPaused();
    // No tick while paused, so neither the phase clocks nor the total run time count the outage.
    m_selfPaused = m_selfPaused || Tmr_Self->Enabled();
    // The old value is kept by the "or": a second call finds the timers already off and would
    // otherwise forget which test to resume. The flags are also set before the timers stop, so
    // testRunning stays true in between.
    m_loopPaused = m_loopPaused || Tmr_Loop->Enabled();
    Tmr_Self->setEnabled(false);
    Tmr_Loop->setEnabled(false);
    // Signals only the change from not paused to paused, so repeated calls stay silent.
    if (!before && testsPaused())
        emit testPaused();
}

bool TFmMain::resumeTests() {
    const bool any = testsPaused();
    if (m_selfPaused)
        Tmr_Self->setEnabled(true);
    if (m_loopPaused)
        Tmr_Loop->setEnabled(true);
    // Cleared after the timers are back on. The other way round, testRunning would be false for a
    // moment and a listener could take the test for ended.
    m_selfPaused = m_loopPaused = false;
    if (any)
        emit testResumed();
    return any;
}

void TFmMain::tellTestStarted() {
    // A start handler called again on a running test begins it anew: the one before ends here.
    tellTestEnded(TestEnd::Stopped);
    TestStart start;
    // Anything but an enabled Tmr_Self is reported as the repeat test, so a self test must have
    // its timer on before this is called.
    start.test = Tmr_Self->Enabled() ? RunSnapshot::Test::Self : RunSnapshot::Test::Repeat;
    start.label = Panel(1);
    start.settings = testSettings();
    start.timeOutMs = selectedTimeOutMs();
    start.port = Cb_ComPort->currentText();
    start.variant = (Sb_Lp->isChecked() ? Sb_Lp : Sb_Bp)->text();
    m_toldTest = start.test;
    emit testStarted(start);
}

// Reports the end of the test remembered in m_toldTest, and does nothing when none is remembered.
void TFmMain::tellTestEnded(TestEnd cause) {
    if (m_toldTest == RunSnapshot::Test::None)
        return;
    // Ending one test's state (a stale repeat-test step) while the other runs ends nothing.
    if (cause != TestEnd::Closed && testRunning() && !m_closing)
        return;
    // The failing row and reasons are taken over only when the cause is the one endTest stored;
    // for another cause the record starts empty.
    TestStop stop = cause == m_stopCause.cause ? m_stopCause : TestStop();
    stop.test = m_toldTest;
    stop.cause = cause;
    // Forgotten before the signal goes out, so a listener that leads back here cannot report the
    // same end twice.
    m_toldTest = RunSnapshot::Test::None;
    emit testEnded(stop);
}

// Stops the reported test from code. The cause waits in m_stopCause while the stop button is
// clicked, and tellTestEnded picks it up from there.
void TFmMain::endTest(TestEnd cause, const QString &failingRow, const QStringList &failingReasons) {
    if (m_toldTest == RunSnapshot::Test::None)
        return;
    m_stopCause.cause = cause;
    m_stopCause.failingRow = failingRow;
    m_stopCause.failingReasons = failingReasons;
    // As the operator's click: the window's handler and everything that follows the button.
    (m_toldTest == RunSnapshot::Test::Self ? Bt_SelfStop : Bt_LStop)->click();
    // click() returns after the connected handlers have run, so the cause can be dropped here and
    // will not stick to a later stop. A disabled button ignores click(), which is why ButtonActive
    // leaves the running test's stop button enabled.
    m_stopCause = TestStop();
}

TestSettings TFmMain::testSettings() const {
    TestSettings t;
    t.timeOut = Cb_TmrOut->currentText();
    t.runPeriod = Cb_SelfRunT->currentText();
    t.restPeriod = Cb_SelfRestT->currentText();
    t.random = CBox_Random->isChecked();
    t.skipOrigin1 = CBox_Org1Skip->isChecked();
    t.ignoreAlarm = CBox_Ignore->isChecked();
    t.reconnect = m_autoReconnect;
    return t;
}

// Copies the state as it stands and changes nothing. The port name stays empty while disconnected,
// even if the box has a selection.
RunSnapshot TFmMain::snapshot() const {
    RunSnapshot s;
    s.connected = VaComm1->Active();
    s.port = s.connected ? Cb_ComPort->currentText() : QString();
    s.twoHand = Sb_Lp->isChecked();
    s.variant = (s.twoHand ? Sb_Lp : Sb_Bp)->text();
    s.spVersion = Ed_SPVer->text();
    s.bpVersion = Ed_BPVer->text();
    s.spState = Ed_SPState->text();
    s.bpState = Ed_BPState->text();
    s.lpState = Ed_LPState->text();
    // While the port is away the paused test's timer is off; the pause record says which it is.
    if (Tmr_Self->Enabled() || m_selfPaused)
        s.test = RunSnapshot::Test::Self;
    else if (Tmr_Loop->Enabled() || m_loopPaused)
        s.test = RunSnapshot::Test::Repeat;
    s.paused = testsPaused();
    // 2 stands for resting in both run fields, and only the field of the test found above counts.
    // With no test the result is false, whatever value a finished one left behind.
    s.resting = s.test == RunSnapshot::Test::Self ? _SelfTest_Run == 2
                                                  : s.test == RunSnapshot::Test::Repeat && _LoopTest_Run == 2;
    s.phase = Panel(1);
    s.phaseSeconds = _Sec_cnt;
    s.totalRunSeconds = _Total_Run_Time;
    s.cycles = _Loop_Cnt;
    // Without a waiting move the time-out is given as 0 instead of the value left from the last
    // one.
    s.movePending = m_pendingMove.has_value();
    s.moveTimeOutMs = m_pendingMove ? m_pendingMoveTimeOutMs : 0;
    s.settings = testSettings();
    s.logPath = logFilePath();
    s.logName = _LOG_FILE;
    return s;
}

// Brings the sleep guard in line with the current state, so it can be called after any change. A
// paused test still holds it, while closing releases it even if a test timer is on.
void TFmMain::syncSleepGuard() {
    if (testRunning() && !m_closing)
        m_platform.sleepGuard->hold();
    else
        m_platform.sleepGuard->release();
}

void TFmMain::FormDestroy(QObject *) {
    m_destroyed = true;
    m_platform.screenSaver->restore();
}

void TFmMain::Bt_ExitClick(QObject *) {
    close();
}

// Serves both variant buttons and goes by which one is checked, not by the sender.
void TFmMain::Sb_BpClick(QObject *) {
    const bool oneHand = Sb_Bp->isChecked();
    setWindowTitle(caption(oneHand));
    Im_p000->setVisible(oneHand);
    Im_p001->setVisible(!oneHand);
    Im_p003->setVisible(!oneHand);
    for (QWidget *w : {static_cast<QWidget *>(Bt_Ctr11), static_cast<QWidget *>(Bt_Ctr12),
                       static_cast<QWidget *>(Bt_LLoop), static_cast<QWidget *>(Bt_Mot15),
                       static_cast<QWidget *>(Bt_Mot16), static_cast<QWidget *>(Bt_Mot17),
                       static_cast<QWidget *>(Bt_Mot18), static_cast<QWidget *>(Bt_Mot19),
                       static_cast<QWidget *>(Bt_Mot20)}) {
        // Hiding matters beside disabling: ButtonActive with true enables Bt_LLoop again for
        // either variant, and in the one-hand variant it then stays out of reach only because it
        // is not visible.
        w->setEnabled(!oneHand);
        w->setVisible(!oneHand);
    }
    emit variantChosen((Sb_Lp->isChecked() ? Sb_Lp : Sb_Bp)->text());
}

// Kind 0 locks all four port controls and ignores flag. Kind 1 follows the connection: with flag
// true only Bt_ComClose is usable, with false the other three are. Other kinds change nothing.
void TFmMain::CommOpenKind(qint32 kind, bool flag) {
    if (kind == 0) {
        Cb_ComPort->setEnabled(false);
        Bt_ComOpen->setEnabled(false);
        Bt_ComClose->setEnabled(false);
        Bt_ComSearch->setEnabled(false);
    } else if (kind == 1) {
        Cb_ComPort->setEnabled(!flag);
        Bt_ComOpen->setEnabled(!flag);
        Bt_ComClose->setEnabled(flag);
        Bt_ComSearch->setEnabled(!flag);
    }
}

// Switches the operating controls together, then makes an exception for the stop button of the
// test named by kind.
void TFmMain::ButtonActive(qint32 kind, bool flag) {
    QList<QWidget *> controls = {Bt_Org1,   Bt_Org2,     Bt_Bal,       Bt_SelfStr1, Bt_SelfStr2, Bt_SelfStop,
                                 Bt_Ver,    Bt_State,    Bt_OLoop,     Bt_LStop,    Bt_LLoop,    Bt_RLoop,
                                 Cb_TmrOut, Cb_SelfRunT, Cb_SelfRestT, Sb_Bp,       Sb_Lp,       Bt_LogFile};
    for (QPushButton *b : jogButtons())
        controls.append(b);
    for (QPushButton *b : motionButtons())
        controls.append(b);
    for (QWidget *w : controls)
        w->setEnabled(flag);
    // Giving the controls back also ends the waiting display, so the time-out box hidden behind
    // the progress bar returns.
    if (flag)
        endProgressDisplay();
    // Has to follow the loop, which has just set both stop buttons to flag.
    // ButtonActive(kButtonsSelfTest, false) leaves Bt_SelfStop as the one enabled control of the
    // list.
    if (kind == kButtonsSelfTest)
        Bt_SelfStop->setEnabled(true);
    else if (kind == kButtonsLoopTest)
        Bt_LStop->setEnabled(true);
}
