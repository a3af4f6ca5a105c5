// Everything known of the running program's run, in one place: every move since the program
// started (the move table), the run's facts (tests with their start, end and how each ended,
// settings, firmware, variant and its changes, outages, alarms), the criteria and the rows
// judged by them. The live run feeds it the window's moves, journal lines and snapshots; the
// statistics window, the report and the status page read it. Nothing here resets: counts only
// grow while the program runs. Pure logic: values in, values out; the caller passes the clocks.
#pragma once

#include "func/runsnapshot.h"
#include "manual/moverecord.h"
#include "run/judged.h"
#include "run/runfacts.h"
#include "stats/movestats.h"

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
    std::shared_ptr<const stats::MoveTable> table;
};

class RunState {
public:
    // startedMs: the wall clock at the run's start, ms since the epoch.
    explicit RunState(qint64 startedMs);

    // One finished move.
    void addMove(const MoveRecord &r);
    // One line of the status list (alarms, outages); nowMs the wall clock. True when the facts
    // changed.
    bool takeStatusLine(const QString &line, qint64 nowMs);
    // What the window's snapshot says now: port, variant, firmware, settings, and which test runs.
    // nowMs the wall clock, counterMs a clock that never steps (for the test's durations),
    // closing whether the program is closing. What changed is told back.
    struct Look {
        bool changed = false;
        bool testEnded = false;
    };
    Look look(const RunSnapshot &s, qint64 nowMs, qint64 counterMs, bool closing);

    // The test that ends next was ended this way (a feature that stops it says so just before),
    // with the failing row for a stop by the criteria.
    void endNextAs(TestEnd end, const QString &failingRow = QString(),
                   const QStringList &failingReasons = QStringList());
    // A test ran and none runs now.
    bool testEnded() const { return m_test == RunSnapshot::Test::None && !m_facts.tests.empty(); }

    const stats::MoveTable &table() const { return m_table; }
    quint64 moves() const { return m_table.moves(); }
    const RunFacts &facts() const { return m_facts; }
    // The wall clock at the run's second 0 (ms since the epoch), known from the first move.
    std::optional<double> originMs() const { return m_originMs; }

    // The device's number and the operator's name as the operator gives them.
    void setDeviceId(const QString &id) { m_facts.deviceId = id; }
    void setOperatorName(const QString &name) { m_facts.operatorName = name; }
    // What the log or the move file could not take, as the window tells it. True when it changed.
    bool setLinesNotWritten(journal::LineFile file, const journal::LinesNotWritten &lines) {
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

    // The run as a value: the facts with the log's name and the end set to nowMs.
    RunCopy copy(const QString &log, qint64 nowMs) const;

private:
    stats::MoveTable m_table;
    RunFacts m_facts;
    run::Criteria m_criteria;
    mutable run::Judged m_judged;
    mutable bool m_judgedStale = false;
    mutable std::shared_ptr<const stats::MoveTable> m_tableCopy;
    std::optional<double> m_originMs;
    QString m_lastStatusLine;
    qint64 m_lastAlarmMs = -1;
    // The running test by the snapshot: its kind, its start and the time it has waited paused.
    RunSnapshot::Test m_test = RunSnapshot::Test::None;
    qint64 m_testSinceMs = 0;
    qint64 m_pausedMs = 0;
    qint64 m_pausedSinceMs = -1;
    std::optional<TestRun> m_nextEnd;
};

} // namespace run
