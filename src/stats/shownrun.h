// What the statistics window shows: the live run as it stands, the live run's moves from the
// moment the operator pressed "초기화", or a past run read from its files. Its table, the rows
// judged, the verdict of the whole run, the clock at the run's second 0 and the outages. The live
// run is only read; a view from "초기화" and a past run are the window's own. Pure logic.
#pragma once

#include "run/runfile.h"
#include "run/runstate.h"

#include <memory>
#include <optional>

namespace stats {

class ShownRun {
public:
    ShownRun();
    ~ShownRun();

    // The live run (none for a window of past runs).
    void showLive(const run::RunState *live);
    // A past run, with its rows judged by criteria() where that was done already (else an empty
    // Judged); the view from "초기화" ends.
    void showFile(std::unique_ptr<run::RunFile> file, run::Judged judged = run::Judged());
    // "초기화": from now on (nowMs, the wall clock) only the live run's new moves are shown.
    void startView(qint64 nowMs);
    // A move the live run took, for the view from "초기화".
    void take(const MoveRecord &r);

    const rundata::MoveTable &table() const;
    // The table's rows judged (the live run's own rows where it shows the live run as it stands).
    const run::Judged &judged() const;
    // The whole run judged, and its verdict: the live run's, whatever "초기화" hides.
    const run::Judged &runJudged() const;
    run::Verdict runVerdict() const { return runJudged().verdict; }
    // The criteria: the live run's where there is one, else the window's own.
    const run::Criteria &criteria() const;
    // For a window of past runs: its own criteria.
    void setCriteria(const run::Criteria &c);
    // The criteria changed elsewhere (the live run's): every row is judged again.
    void rejudge() { m_judged = run::Judged(); }

    double originMs() const;
    const std::vector<run::Outage> &outages() const;
    // The past run shown, or nullptr.
    const run::RunFile *file() const { return m_file.get(); }
    // When "초기화" was pressed (wall clock), if it was.
    std::optional<qint64> viewSinceMs() const;

private:
    const run::RunState *m_live = nullptr;
    std::unique_ptr<run::RunFile> m_file;
    std::unique_ptr<rundata::MoveTable> m_view;
    qint64 m_viewSinceMs = 0;
    run::Criteria m_criteria;
    mutable run::Judged m_judged;
};

} // namespace stats
