// What a run looks like at one moment, as the window hands it out to features that show or
// report the run elsewhere (a report, a page for another desk). A plain value: reading it can
// change nothing in the window or on the device.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The test settings as the operator chose them (the lists' texts, the boxes' ticks).
struct TestSettings {
    QString timeOut, runPeriod, restPeriod;
    bool random = false, skipOrigin1 = false, ignoreAlarm = false, reconnect = false;
};

// Why a test ended, as the handler that ended it knows it.
enum class TestEnd : quint8 {
    Running,  // it had not ended when the facts were taken
    Stopped,  // the operator's stop button
    Alarm,    // an alarm state stopped it ("알람 무시" unticked)
    PortLost, // its port closed (lost with no reconnection, or closed by hand)
    Closed,   // the program closed while it ran
    Duration, // its planned time was reached
    Criteria, // a row failed its criteria with "기준 초과 시 정지" ticked
};

struct RunSnapshot {
    enum class Test : quint8 { None, Self, Repeat };

    // The connection: the port as the list names it, and whether it is open now.
    bool connected = false;
    QString port;
    // The device variant as its button says it ("한손형" or "양손형"); twoHand tells them apart.
    QString variant;
    bool twoHand = false;
    // Versions and states as the window's boxes show them (empty until read).
    QString spVersion, bpVersion;
    QString spState, bpState, lpState;

    // The running test (None when no test runs), whether it waits for its port to come back,
    // and the test panel's text.
    Test test = Test::None;
    bool paused = false;
    // The running test rests: the self test's rest period, the repeat test's pause between steps.
    bool resting = false;
    QString phase;
    qint32 phaseSeconds = 0;     // seconds in the current phase
    quint64 totalRunSeconds = 0; // self-test run time since the program started
    qint32 cycles = 0;           // commands sent by the automatic tests
    bool movePending = false;    // a move command still waits for its outcome
    qint32 moveTimeOutMs = 0;    // the time-out it was sent with (0 while none waits)
    TestSettings settings;

    // The run's log file (full path) and its base name.
    QString logPath;
    QString logName;
};

// A self test or repeat test that has just started: which, its panel's text, the settings it
// runs with and the reply time-out its moves are sent with, the port and the variant.
struct TestStart {
    RunSnapshot::Test test = RunSnapshot::Test::None;
    QString label;
    TestSettings settings;
    qint32 timeOutMs = 0;
    QString port;
    QString variant;
};

// A test that has just ended, and why: for an alarm its code; for a stop by the criteria the
// failing row and why it failed.
struct TestStop {
    RunSnapshot::Test test = RunSnapshot::Test::None;
    TestEnd cause = TestEnd::Stopped;
    qint32 alarmCode = 0;
    QString failingRow;
    QStringList failingReasons;
};
