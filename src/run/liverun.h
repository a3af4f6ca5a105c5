// The running program's one run, owned where the program is put together: it follows the window's
// finished moves and status lines and looks at its snapshot (when the tests change and once a
// second), and keeps what they tell in a RunState. The statistics window, the report and the
// status page read it and keep no copy of their own; changed() tells them when to look again.
// The window knows nothing of it and nothing here changes the window.
#pragma once

#include "run/runstate.h"

#include <QObject>

#include <functional>
#include <optional>

class TFmMain;
namespace platform {
class Timer;
}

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
    // The facts after a fresh look at the window: the log's name set, ended now.
    RunFacts facts();
    // The whole run as a value, after a fresh look.
    RunCopy copy();
    // The running test's time since it began, and the same less its pauses; -1 when none runs.
    qint64 testElapsedMs() const;
    qint64 testActiveMs() const;
    qint64 nowMs() const { return m_now(); }

    // The test that ends next was ended this way (a feature that stops it says so just before).
    void endNextAs(TestEnd end, const QString &failingRow, const QStringList &failingReasons) {
        m_state.endNextAs(end, failingRow, failingReasons);
    }
    // Called on every facts() and copy(), to add what other features know of the run (a plan).
    void addFacts(std::function<void(RunFacts &)> add) { m_addFacts = std::move(add); }
    // The running or last test's planned length in seconds, as the added facts tell it; nothing
    // without a plan.
    std::optional<qint64> plannedSeconds() const;

    // Looks at the window: a test that began or ended, the port, variant and firmware; or at a
    // snapshot of it just taken.
    void look();
    void look(const RunSnapshot &s);

signals:
    // Something of the run changed: a move, a fact, the criteria.
    void changed();
    // The criteria changed (every row is judged again).
    void criteriaChanged();
    // One finished move, after the run took it.
    void moveAdded(const MoveRecord &r);
    // A self test or repeat test ended (stop button, alarm, lost port, closing).
    void testEnded();

private:
    TFmMain &m_window;
    std::function<qint64()> m_now;
    RunState m_state;
    platform::Timer *m_timer = nullptr;
    std::function<void(RunFacts &)> m_addFacts;
};

} // namespace run
