// The running program's one run, owned where the program is put together: it takes what the
// window tells as it happens (every finished move, a test started and ended with its cause, a
// pause for the port, an alarm's code, the firmware read, the variant chosen) and what the
// reconnection tells of an outage, and keeps it in a RunState. It never polls the window and
// reads no journal text for facts; what the window shows now (the port, its counters and
// settings) is read from its snapshot when a view asks, which changes nothing. The statistics
// window, the report, the page and the metrics read the run from here; changed() tells them when
// to look again. Beside it, the move file is written from the same moves, the planned end follows
// the window's test signals itself, and the status page keeps the journal lines it shows. The
// window knows nothing of it and nothing here changes the window.
#pragma once

#include "run/runstate.h"

#include <QObject>

#include <functional>
#include <optional>

class TFmMain;

namespace run {

class LiveRun : public QObject {
    Q_OBJECT
public:
    // now: the wall clock in ms since the epoch (tests pass their virtual one). The window owns it.
    LiveRun(TFmMain &window, std::function<qint64()> now);

    // Takes one finished move (the window's moveFinished comes here).
    void addMove(const MoveRecord &r);

    const RunState &state() const { return m_state; }
    // The log the run is journaled to (its name names the run's files), and the device's number.
    QString logPath() const;
    void setDeviceId(const QString &id);
    // Who runs the test ("작업자"), as typed.
    void setOperatorName(const QString &name);
    const rundata::MoveTable &table() const { return m_state.table(); }
    quint64 moves() const { return m_state.moves(); }
    const run::Criteria &criteria() const { return m_state.criteria(); }
    void setCriteria(const run::Criteria &c);
    const run::Judged &judged() const { return m_state.judged(); }
    // The facts as they stand now: the log's name set, the window's port and counters as it
    // shows them, the running test's time up to now, ended now.
    RunFacts facts() const;
    // The whole run as a value, as facts() makes it.
    RunCopy copy() const;
    // The running test's time since it began, and the same less its pauses; -1 when none runs.
    // The record's elapsed_s, the page and the metrics all read this one clock.
    qint64 testElapsedMs() const;
    qint64 testActiveMs() const;
    qint64 nowMs() const { return m_now(); }

    // The running test's planned length in seconds, as the planned end sets it when the test
    // starts (none: no plan); the record keeps it with the test.
    void setTestPlan(std::optional<qint64> plannedS);
    // The running or last test's planned length; nothing without a plan.
    std::optional<qint64> plannedSeconds() const { return m_state.facts().plannedS; }

    // The reconnection's outage: the port went away and is waited for, and is back after downMs;
    // each with the journal line that says so.
    void notePortAway(const QString &port, const QString &line);
    void notePortBack(const QString &port, qint64 downMs, const QString &line);

signals:
    // Something of the run changed: a move, a fact, the criteria.
    void changed();
    // The criteria changed (every row is judged again).
    void criteriaChanged();
    // One finished move, after the run took it.
    void moveAdded(const MoveRecord &r);
    // A self test or repeat test ended (stop button, alarm, lost port, closing, a planned end),
    // after the run took its end.
    void testEnded();

private:
    qint64 counterMs() const;

    TFmMain &m_window;
    std::function<qint64()> m_now;
    RunState m_state;
};

} // namespace run
