// Gathers the facts of a run for its record and report while it runs: it follows the window's
// journal lines (outages, alarms) and finished moves, and looks at the window's snapshot once a
// second (port, variant, firmware, test settings, which test runs). The window knows nothing of
// it and nothing here changes the window.
#pragma once

#include "report/runrecord.h"

#include <QObject>

#include <functional>
#include <optional>

class TFmMain;
namespace platform {
class Timer;
}

namespace report {

class RunCollector : public QObject {
    Q_OBJECT
public:
    // now: the wall clock in ms since the epoch (tests pass their virtual one).
    RunCollector(TFmMain *window, std::function<qint64()> now);

    // The facts as they stand now, after a fresh look at the window; ended is now.
    RunFacts facts();
    // Moves finished since the program started.
    quint64 moves() const { return m_moves; }
    // Looks at the window: a test that began or ended, the port, variant and firmware.
    void look();
    // The test that ends next was ended this way (a feature that stops it says so just before),
    // with the failing row for a stop by the criteria.
    void endNextAs(TestEnd end, const QString &failingRow = QString(),
                   const QStringList &failingReasons = QStringList());
    // Called on every facts(), to add what other features know of the run (a planned time).
    void addFacts(std::function<void(RunFacts &)> add) { m_addFacts = std::move(add); }

signals:
    // A self test or repeat test ended (stop button, alarm, lost port, closing).
    void testEnded();

private:
    void takeLine(int list, const QString &line);

    TFmMain *m_window;
    std::function<qint64()> m_now;
    platform::Timer *m_timer = nullptr;
    RunFacts m_facts;
    bool m_testRuns = false;
    qint64 m_lastAlarmMs = -1;
    quint64 m_moves = 0;
    std::optional<TestRun> m_nextEnd;
    std::function<void(RunFacts &)> m_addFacts;
};

} // namespace report
