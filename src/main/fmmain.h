// The main window: it owns the serial port, the six timers, every control and the whole state of
// a run. Its handlers live in the folder of their subsystem (link/, journal/, manual/,
// automatic/); this file declares them all.
#pragma once

#include "func/runsnapshot.h"
#include "platform/platform.h"
#include "platform/timer.h"
#include "rundata/moverecord.h"
#include "rundata/wholelines.h"
#include "ui_fmmain.h"

#include <QByteArray>
#include <QLabel>
#include <QMainWindow>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <random>

class QLockFile;
class TFmLogName;
namespace manual {
struct MoveCommand;
}

class TFmMain : public QMainWindow, public Ui::TFmMain {
    Q_OBJECT
public:
    explicit TFmMain(platform::Platform platform, QWidget *parent = nullptr);
    ~TFmMain() override;

    // --- state of a run, in declared order -------------------------------------------------
    QByteArray _RxBuf;           // reply bytes assembled so far
    QByteArray _RxData;          // the last complete reply frame
    QByteArray _TxBuf;           // the last command frame written
    qint32 _Tick_Motion = 0;     // travel-time measurement: 0 none, 1 running, 2 stopped
    qint64 _Tick_Start = 0;      // performance counter when the move was handed to the system
    qint64 _Tick_Freq = 0;       // counts per second of the performance counter, read with it
    qint64 _Tick_Stop = 0;       // performance counter when the move's reply arrived
    double _Tick_Time = 0.0;     // the last travel time shown, in seconds
    bool _Comm_C_Flag = false;   // port-search reply
    bool _Comm_I_Flag = false;   // origin 1 reached
    bool _Comm_F_Flag = false;   // overload released
    bool _Comm_V_Flag = false;   // version reply
    bool _Comm_A_Flag = false;   // state reply
    bool _Comm_M_Flag = false;   // motion complete
    QByteArray _Comm_Motion;     // last confirmed motion code
    qint32 _SelfTest_Mode = 0;   // 0 none; 1/2 maximum/split one-hand; 3/4 maximum/split two-hand
    qint32 _SelfTest_Run = 0;    // self-test phase: 1 run, 2 rest, 0 stopped
    qint32 _Self_Run_Cnt = 0;    // run phase length in seconds
    qint32 _Self_Rest_Cnt = 0;   // rest phase length in seconds
    qint32 _Self_gInx = 0;       // self-test position: 0 origin 1, 1..20 a motion
    qint32 _Self_gStep = 0;      // step within the motion, 1..5 (split pattern)
    qint32 _r_gInx = 0;          // motion of the previous random draw, -1 none yet
    qint32 _r_gStep = 0;         // step of the previous random draw, -1 none yet
    qint32 _Comm_QWait = 0;      // automatic tests: 0 idle, 1 waiting, 2 done
    qint32 _Sec_cnt = 0;         // seconds in the running test's current phase or pause
    qint32 _Loop_Cnt = 0;        // commands sent by the automatic tests, shown in Ed_SelfCnt
    qint32 _Loop_gInx = 0;       // repeat-test step, 0 when no repeat test runs
    qint32 _LoopTest_Run = 0;    // repeat-test phase: 1 moving, 2 pausing
    qint32 _Loop_Lv1 = 0;        // repeat-test upper strike level
    qint32 _Loop_Lv2 = 0;        // repeat-test lower strike level
    quint64 _Total_Run_Time = 0; // seconds of self-test run time since the program started

    // True while the port search waits for a port's answer: the status pump then leaves the
    // port-search reply flag to the search, so that an answer is never taken for silence.
    bool _PortSearch_Wait = false;

    // --- components ---------------------------------------------------------------------------
    platform::SerialPort *VaComm1 = nullptr;
    platform::Timer *Tmr_Start = nullptr;
    platform::Timer *Tmr_MRun = nullptr;
    platform::Timer *Tmr_Over = nullptr;
    // Tmr_Over->Tag: whose reply the time-out waits for.
    static constexpr qint32 kTagPortSearch = 0; // the port search's "$CE"
    static constexpr qint32 kTagManual = 1;     // a command of the operator's
    static constexpr qint32 kTagAutomatic = 2;  // a move of the self test or the repeat test
    platform::Timer *Tmr_PBar = nullptr;
    platform::Timer *Tmr_Self = nullptr;
    platform::Timer *Tmr_Loop = nullptr;
    TFmLogName *FmLogName = nullptr;

    platform::Clock &clock() const { return *m_platform.clock; }
    platform::PortList &portList() const { return *m_platform.portList; }

    // Status-bar panels: 0 connection, 1 test, 2 message.
    void SetPanel(int index, const QString &text);
    QString Panel(int index) const;

    // The random source of the self test, seeded once from the clock; tests may seed it.
    std::mt19937 &random() { return m_random; }
    void seedRandom(quint32 seed) { m_random.seed(seed); }
    // A uniform draw from 0..n-1.
    int randomBelow(int n);

    // --- start-up and end (main/) ------------------------------------------------------------
    void FormCreate(QObject *Sender);
    void FormShow(QObject *Sender);
    void FormClose(QObject *Sender);
    void FormDestroy(QObject *Sender);
    void Bt_ExitClick(QObject *Sender);
    void Tmr_StartTimer(QObject *Sender);
    void Sb_BpClick(QObject *Sender);
    void MakeDirectory();
    void CommOpenKind(qint32 kind, bool flag);
    // Enables (flag) or disables every device control; the kind names a stop button that stays
    // enabled either way, so that a running test can always be stopped.
    void ButtonActive(qint32 kind, bool flag);
    static constexpr qint32 kButtonsAll = 0;      // no exception
    static constexpr qint32 kButtonsSelfTest = 1; // "Bt_SelfStop" stays enabled
    static constexpr qint32 kButtonsLoopTest = 2; // "Bt_LStop" stays enabled
    // True once the window has begun to close; a running port search then stops asking ports.
    bool closing() const { return m_closing; }
    // A self test or repeat test runs (or waits, paused, for its port to come back).
    bool testRunning() const;
    // While the port is away and waited for, the running test holds still: pauseTests() stops
    // its tick and keeps a record of it, resumeTests() starts the tick again of a test still on
    // record and says whether there was one. Every end of a test (its stop, whether clicked or
    // called by the status pump on an alarm, and the port closing) takes it off the record, so a
    // test that ended while the port was away stays ended.
    void pauseTests();
    bool resumeTests();
    bool testsPaused() const { return m_selfPaused || m_loopPaused; }
    // The PC is kept awake exactly while a test runs; the status pump keeps this up to date.
    void syncSleepGuard();
    // The run as it stands, for features that show or report it elsewhere.
    RunSnapshot snapshot() const;
    // The window's font: base in a Korean sans font that is installed, 13 px. Other windows of
    // the program that stand alone take it too.
    static QFont koreanFont(QFont base);

    // --- faces for the features attached from outside (main.cpp, the test fixture) ----------
    // (with pauseTests(), resumeTests() and portClosedEffects())
    // Asked when the open port goes away by itself: true means the handler takes the loss over
    // (it waits for the port); false, or no handler, closes the port as usual.
    void setPortLossHandler(std::function<bool()> handler) { m_portLossHandler = std::move(handler); }
    // Whether the opt-in reconnection is ticked, as that feature reports it, for the snapshot.
    void setAutoReconnect(bool ticked) { m_autoReconnect = ticked; }
    // Ends the running test exactly as its stop button does (the button is clicked, so that
    // everything that follows the button follows), and tells testEnded with this cause (a planned
    // end: Duration, or Criteria with the failing row and why it failed). Nothing when no test runs.
    void endTest(TestEnd cause, const QString &failingRow = QString(),
                 const QStringList &failingReasons = QStringList());

    // --- port discovery and connection (link/fmmain_portsearch.cpp) ----------------------------------
    void CommPSearch();
    void AutoCommOpen();
    bool CommSend_PortSearch();
    void Bt_ComOpenClick(QObject *Sender);
    void Bt_ComCloseClick(QObject *Sender);
    void Bt_ComSearchClick(QObject *Sender);
    // The port closed itself because the device went away.
    void VaComm1Lost();
    // The name a port-list item is opened by: a COM name by its number, a device path as it
    // stands; empty when the item names no port.
    QString portDeviceName(const QString &item) const;
    bool searching() const { return m_searching; }
    // Connection panel: the port named by its list item is open.
    void showPortConnected(const QString &item);
    // What closing the port does to the window: port controls, both tests stopped, device
    // controls given back.
    void portClosedEffects();

    // --- reception and decoding (link/fmmain_reception.cpp) ------------------------------------------
    void VaComm1RxChar(QObject *Sender, int Count);
    bool _DataAnalysis();

    // --- reply time-out (link/fmmain_timeout.cpp) ----------------------------------------------------
    void Tmr_OverTimer(QObject *Sender);
    void Tmr_PBarTimer(QObject *Sender);
    void Label18DblClick(QObject *Sender);
    // Arming: tag, interval, enable.
    void armReplyTimeout(qint32 tag, qint32 intervalMs);
    // The operator's choice of time-out in ms (DEF_TimeOut by the selected item).
    qint32 selectedTimeOutMs() const;
    // Progress display of a move: bar from 0 to the chosen seconds in the time-out list's place.
    void startProgressDisplay();
    void endProgressDisplay();

    // --- message ring and status pump (journal/fmmain_pump.cpp) --------------------------------------
    void Tmr_MRunTimer(QObject *Sender);
    // Travel-time measurement: started just before a move is written, stopped by its reply.
    void startTravelMeasurement();
    void stopTravelMeasurement();

    // --- alarms and log file (journal/) -------------------------------------------------------
    void _Alarm_Disp(qint32 _code);
    void _log_save(const QString &_log);
    void Bt_LogFileClick(QObject *Sender);
    // Claims a name the operator chose in the log-name dialog against other running programs;
    // false when one of them writes under it.
    bool claimTypedLogName(const QString &name);
    void BitBtn1Click(QObject *Sender);
    // The full path of the current log file.
    QString logFilePath() const;
    // Log lines that could not be written since the start.
    quint64 logFailures() const { return m_logFailures; }
    void showLogFailure();
    // Reports the outcome of one write to a journal file: the run's log, or a file another
    // feature writes beside it (path tells them apart). The message panel shows failedText
    // (" 로그 파일 저장 실패" when empty, the log's own words) once when the file starts to fail,
    // and again only if it fails anew after a good write; the other outcome texts show as usual
    // meanwhile. While the run's log file fails, its name stays red.
    void reportJournalWrite(bool ok, const QString &path, const QString &failedText = QString());
    // Adds a line to a list and the same text to the log file.
    void addStatusLine(const QString &line);
    void addTimeLine(const QString &line);
    // Lines that the log or the move file could not take when they came: linesNotWritten tells.
    // The move file's writer (a feature beside the window) tells its own here.
    void tellLinesNotWritten(rundata::LineFile file, const rundata::LinesNotWritten &lines);
    const rundata::LinesNotWritten &logLinesNotWritten() const { return m_logLines.notWritten(); }

    // --- manual operation (manual/) -----------------------------------------------------------
    void Bt_VerClick(QObject *Sender);
    void Bt_StateClick(QObject *Sender);
    void Bt_Org1Click(QObject *Sender);
    void Bt_Mot01Click(QObject *Sender);
    // The twenty motion buttons in order, Bt_Mot01 first.
    std::array<QPushButton *, 20> motionButtons() const;
    void Bt_Ctr01Click(QObject *Sender);
    // The twelve jog buttons, Bt_Ctr01 first.
    std::array<QPushButton *, 12> jogButtons() const;

    using MoveCommand = manual::MoveCommand;
    // The steps shared by every move sender, manual (kTagManual) or automatic (kTagAutomatic): arm the
    // time-out with the operator's choice and show its progress, fill the coordinate boxes,
    // start the travel-time measurement, write the frame, and journal it after a good write.
    // Returns whether the frame was written.
    bool sendMoveCommand(const MoveCommand &cmd, qint32 tag);
    // Every command first checks the port: false, with " 통신 포트가 닫혀 있습니다." on the
    // message panel, when it is closed.
    bool requirePortOpen();
    // The manual move sequence after its port check: sendMoveCommand with tag 1, then the
    // device controls held until the reply or the time-out.
    void manualMove(const MoveCommand &cmd);

    // --- automatic tests (automatic/) ---------------------------------------------------------
    void Bt_SelfStr1Click(QObject *Sender);
    void Bt_SelfStopClick(QObject *Sender);
    void Tmr_SelfTimer(QObject *Sender);
    void _Self_Motion_Max();
    void _Self_Motion_Step();
    void _Self_Org1();
    void _Self_Org2();
    void _Self_balance();
    void _Self_Motion_Move(qint32 _m, qint32 _s);
    void _Self_Motion_Bp(qint32 _l, qint32 _v, qint32 _h);
    void Bt_OLoopClick(QObject *Sender);
    void Bt_LStopClick(QObject *Sender);
    void Tmr_LoopTimer(QObject *Sender);
    void _Loop_Motion_Func();
    void Cb_Lv1Change(QObject *Sender);
    void Label20Click(QObject *Sender);

signals:
    // Every line added to Memo_Status (list 0) or Memo_Time (list 1), after its log write.
    void journalLine(int list, const QString &line);
    // Every move command (origin 1, origin 2, balance, motion; by hand or by a test) once,
    // when its outcome is known.
    void moveFinished(const MoveRecord &record);
    // A self test or repeat test may have started, stopped or paused: snapshot() tells which.
    void testsChanged();
    // A self test or repeat test started (its start handler has set it going).
    void testStarted(const TestStart &start);
    // The test told by testStarted ended, and why, from the handler that ended it: its stop
    // button, the status pump on an alarm, the port closing, the program closing, or endTest().
    void testEnded(const TestStop &stop);
    // The running test holds still while its port is away, and goes on when it is back.
    void testPaused();
    void testResumed();
    // The status pump decoded an alarm state: its code, and the state line that brought it and
    // the alarm line after it as the status list shows them.
    void alarmRaised(qint32 code, const QString &stateLine, const QString &alarmLine);
    // The open port went away by itself; waited: the reconnection waits for it (it tells when
    // the port is back), else the port closed.
    void portLost(const QString &port, bool waited);
    // The version reply was read: the firmware as the version boxes show it.
    void firmwareRead(const QString &spVersion, const QString &bpVersion);
    // The variant button chosen ("한손형" or "양손형").
    void variantChosen(const QString &variant);
    // Every move command once, when it went out (its record has no outcome yet).
    void moveSent(const MoveRecord &record);

    // The controller's liveness, for a lab that must tell a silent controller from an open port:
    // a frame from the controller was decoded (wallMs: when its last byte arrived, ms since the
    // epoch). A move written to it is told by moveSent.
    void controllerReplied(qint64 wallMs);

    // The log or the move file could not take a line when it came (a full disk): how many so far,
    // kept or lost, and since when; again when kept lines were written.
    void linesNotWritten(rundata::LineFile file, const rundata::LinesNotWritten &lines);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool openPort(const QString &device);
    void connectControls();
    void setupStatusBar();
    void applyFont();
    // The record of the move just written, kept until its outcome is known.
    void beginMove(const MoveCommand &cmd, qint32 tag);
    // An alarm state seen while a move waits is kept on its record.
    void noteMoveAlarm(qint32 code);
    // Hands the waiting move's record on with its outcome; nothing when no move waits.
    void finishMove(MoveRecord::Outcome outcome);
    // A waiting move that ends without its completion reply: Alarm when an alarm state came
    // while it waited; Aborted when its wait had already been ended by a reply not its own (no
    // time-out of its own ran any more); else as ended says (Timeout for its time-out, expired,
    // forced or cut short by the next command; Aborted when the program closes).
    void finishMoveUnanswered(MoveRecord::Outcome ended);
    bool pendingMoveIsAutomatic() const;
    // testsChanged() once the handler running now has finished its work.
    void noteTestsChanged();
    // The test settings as the controls show them now.
    TestSettings testSettings() const;
    // testStarted for the test that runs now; testEnded with cause for a test told started
    // that no longer runs (nothing when none was told, or when it still runs).
    void tellTestStarted();
    void tellTestEnded(TestEnd cause);
    // The travel time of the move measured last, in seconds (a measurement must have stopped).
    double measuredTravelSeconds() const;

    platform::Platform m_platform;
    std::unique_ptr<platform::SerialPort> m_port;
    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};
    std::mt19937 m_random;
    bool m_shown = false;
    bool m_closing = false;
    // The record of pauseTests(): the test whose tick is held while the port is away.
    bool m_selfPaused = false;
    bool m_loopPaused = false;
    bool m_searching = false;
    quint64 m_logFailures = 0;
    // The log's lines, each written whole; those that did not fit, kept for when there is room.
    rundata::WholeLines m_logLines;
    // Journal files whose last write failed, and how often one began to fail.
    QSet<QString> m_failingJournalFiles;
    quint64 m_journalFailureNotices = 0;
    // The words of the journal file that began to fail last.
    QString m_journalFailureText;
    bool m_destroyed = false;
    // The performance counter at start, from which a move's time in the run is counted.
    qint64 m_startCounter = 0;
    // When the chunk being decoded arrived (its counter and wall clock); unset outside the
    // reception handler, where "now" stands in.
    bool m_rxStamped = false;
    qint64 m_rxCounter = 0;
    qint64 m_rxWallMs = 0;
    std::optional<MoveRecord> m_pendingMove;
    // The waiting move's own time-out still supervises it: false once a reply not its own ended
    // its wait (which the design lets any reply do for a manual command).
    bool m_pendingMoveSupervised = false;
    // The time-out the waiting move was sent with (the operator may choose another meanwhile).
    qint32 m_pendingMoveTimeOutMs = 0;
    // The port closed under the waiting move (and no reconnection took the loss over).
    bool m_pendingMoveCutOff = false;
    platform::Timer *m_testsChangedNotice = nullptr;
    // The test told started and not yet told ended.
    RunSnapshot::Test m_toldTest = RunSnapshot::Test::None;
    // Why the test that ends now ends, set by the caller of a stop handler around its call (the
    // status pump on an alarm, endTest()); the stop button's own click leaves it Stopped.
    TestStop m_stopCause;
    std::function<bool()> m_portLossHandler;
    bool m_autoReconnect = false;
    // Holds the run's log name against other running programs: the start-up name, or the one
    // the dialog took since; a name claimed in the dialog waits in m_typedLogLock until it closes.
    std::unique_ptr<QLockFile> m_logLock;
    std::unique_ptr<QLockFile> m_typedLogLock;
};
