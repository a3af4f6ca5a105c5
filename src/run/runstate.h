// Everything known of the running program's run, in one place: every move since the program
// started (the move table), the run's facts (tests with their start, end and how each ended,
// settings, firmware, variant and its changes, outages, alarms), the criteria and the rows
// judged by them. The live run feeds it what the window tells (moves, tests started and ended with
// their cause, pauses, alarms, outages, firmware); the statistics window, the report and the
// status page read it. Nothing here resets: counts only grow while the program runs. Pure logic: values in,
// values out; the caller passes the clocks.
#pragma once

#include "func/runsnapshot.h"
#include "run/judged.h"
#include "run/runfacts.h"
#include "rundata/moverecord.h"
#include "rundata/movestats.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace run {

// The run as one copyable value, for work on another thread (a report written on a worker): the
// facts, the criteria, the judged rows and the moves for the plots. The table is shared between
// copies and never changes once made.
struct RunCopy {
    RunFacts facts;
    run::Criteria criteria;
    run::Judged judged;
    std::shared_ptr<const rundata::MoveTable> table;
};

class RunState {
public:
    // startedMs: the wall clock at the run's start, ms since the epoch.
    explicit RunState(qint64 startedMs);

    // One finished move.
    void addMove(const MoveRecord &r);

    // What the window tells as it happens. nowMs is the wall clock; counterMs a clock that never
    // steps, on which the running test's time is counted (the one test clock of the run: the
    // record, the page and the metrics all read it).
    // A test started; a test running before it ends first as stopped.
    void startTest(const TestStart &s, qint64 nowMs, qint64 counterMs);
    // The running test ended, and why; false when no test was on record.
    bool endTest(const TestStop &s, qint64 nowMs, qint64 counterMs);
    // The running test holds still while its port is away, and goes on.
    void pauseTest(qint64 counterMs);
    void resumeTest(qint64 counterMs);
    // The running test's planned time in seconds (none: no plan).
    void planTest(std::optional<qint64> plannedS);
    // An alarm state: its code, and the state line and alarm line as the status list shows them.
    void noteAlarm(qint32 code, const QString &stateLine, const QString &alarmLine, qint64 nowMs);
    // The port went away and is waited for, and answered again after downMs; each with the
    // journal line that says so.
    void notePortAway(const QString &port, qint64 nowMs, const QString &line);
    void notePortBack(const QString &port, qint64 nowMs, qint64 downMs, const QString &line);
    // The firmware read, the variant chosen (a change after the first is kept with its time).
    // True when the facts changed.
    bool noteFirmware(const QString &spVersion, const QString &bpVersion);
    bool noteVariant(const QString &variant, qint64 nowMs);
    // What the window shows now and the facts keep as it stood last: the port (while one is
    // open), the self test's run time, the automatic tests' commands and the settings.
    static void showWindow(RunFacts &f, const RunSnapshot &s);

    // A test ran and none runs now.
    bool testEnded() const { return m_test == RunSnapshot::Test::None && !m_facts.tests.empty(); }
    // The table is final once a test ended and none runs; while one runs, or before the first, a
    // row the criteria name may still come.
    run::Rows rows() const { return testEnded() ? run::Rows::Final : run::Rows::MayGrow; }

    // Whether the controller still answers and the moves still complete, as wall-clock times in
    // ms since the epoch; -1 for never, or for no move waiting.
    struct Liveness {
        qint64 lastReplyMs = -1;        // the controller's last decoded frame
        qint64 lastDoneMs = -1;         // the last move that completed (its write plus its travel time)
        qint64 moveWaitingSinceMs = -1; // the move written and still waiting for its outcome
        qint64 lastAlarmMs = -1;        // the last alarm line, and its code
        qint32 lastAlarmCode = 0;
    };
    void noteReply(qint64 wallMs) { m_liveness.lastReplyMs = std::max(m_liveness.lastReplyMs, wallMs); }
    void noteMoveSent(qint64 wallMs) { m_liveness.moveWaitingSinceMs = wallMs; }
    const Liveness &liveness() const { return m_liveness; }

    const rundata::MoveTable &table() const { return m_table; }
    quint64 moves() const { return m_table.moves(); }
    // The facts as told; the running test's time as it stood at the last pause or start (facts
    // at counterMs gives it up to then).
    const RunFacts &facts() const { return m_facts; }
    RunFacts factsAt(qint64 counterMs) const;
    // The wall clock at the run's second 0 (ms since the epoch), known from the first move.
    std::optional<double> originMs() const {
        return m_table.moves() ? std::optional<double>(double(m_table.originMs())) : std::nullopt;
    }

    // The device's number and the operator's name as the operator gives them.
    void setDeviceId(const QString &id) { m_facts.deviceId = id; }
    void setOperatorName(const QString &name) { m_facts.operatorName = name; }
    // What the log or the move file could not take, as the window tells it. True when it changed.
    bool setLinesNotWritten(rundata::LineFile file, const rundata::LinesNotWritten &lines) {
        if (m_facts.linesNotWritten(file) == lines)
            return false;
        m_facts.linesNotWritten(file) = lines;
        return true;
    }

    const run::Criteria &criteria() const { return m_criteria; }
    void setCriteria(const run::Criteria &c);
    // Every row judged by the criteria, judged again only where the table changed since.
    const run::Judged &judged() const;

    // The running test's time since it began (ms by counterMs), and the same less the time it
    // waited for its port to come back; -1 when no test runs.
    qint64 testElapsedMs(qint64 counterMs) const;
    qint64 testActiveMs(qint64 counterMs) const;
    // Whether the running test holds still now.
    bool testPaused() const { return m_pausedSinceMs >= 0; }

    // The run as a value: the facts at counterMs with the log's name and the end set to nowMs.
    RunCopy copy(const QString &log, qint64 nowMs, qint64 counterMs) const;

private:
    rundata::MoveTable m_table;
    RunFacts m_facts;
    run::Criteria m_criteria;
    mutable run::Judged m_judged;
    mutable bool m_judgedStale = false;
    mutable std::shared_ptr<const rundata::MoveTable> m_tableCopy;
    // The running test: its kind, its start and the time it has waited paused.
    RunSnapshot::Test m_test = RunSnapshot::Test::None;
    qint64 m_testSinceMs = 0;
    qint64 m_pausedMs = 0;
    qint64 m_pausedSinceMs = -1;
    Liveness m_liveness;
};

} // namespace run
