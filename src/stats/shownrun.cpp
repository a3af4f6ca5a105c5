/*
 * Answers from the first source there is: a past run's file, the view begun by startView, then the
 * live run, else empty values. Judged rows of the first two are kept in m_judged, which judged()
 * fills on demand and every switch of source or criteria empties.
 */
#include "stats/shownrun.h"

namespace stats {

namespace {
// Handed out by reference when there is no run, so they must outlive the call.
const rundata::MoveTable kNoMoves;
const std::vector<run::Outage> kNoOutages;
} // namespace

ShownRun::ShownRun() = default;
ShownRun::~ShownRun() = default;

void ShownRun::showLive(const run::RunState *live) {
    m_live = live;
    m_file.reset();
    m_view.reset();
    m_judged = run::Judged();
}

void ShownRun::showFile(std::unique_ptr<run::RunFile> file, run::Judged judged) {
    m_file = std::move(file);
    m_view.reset();
    m_judged = std::move(judged);
}

void ShownRun::startView(qint64 nowMs) {
    // A view needs a live run to feed it, and table() would hide it behind a past run.
    if (!m_live || m_file)
        return;
    m_view = std::make_unique<rundata::MoveTable>();
    m_viewSinceMs = nowMs;
    m_judged = run::Judged();
}

void ShownRun::take(const MoveRecord &r) {
    if (m_view)
        m_view->add(r);
}

const rundata::MoveTable &ShownRun::table() const {
    if (m_file)
        return m_file->table;
    if (m_view)
        return *m_view;
    return m_live ? m_live->table() : kNoMoves;
}

const run::Judged &ShownRun::judged() const {
    if (m_live && !m_file && !m_view)
        return m_live->judged();
    // The view from "초기화" grows as the live run does.
    run::judgeTable(table(), criteria(), m_judged, m_live && !m_file ? m_live->rows() : run::Rows::Final);
    return m_judged;
}

const run::Judged &ShownRun::runJudged() const {
    return m_live && !m_file ? m_live->judged() : judged();
}

// With a live run its criteria win, even while a file is shown; what setCriteria stored is not
// consulted.
const run::Criteria &ShownRun::criteria() const {
    return m_live ? m_live->criteria() : m_criteria;
}

void ShownRun::setCriteria(const run::Criteria &c) {
    m_criteria = c;
    rejudge();
}

double ShownRun::originMs() const {
    if (m_file)
        return m_file->originMs;
    return m_live ? m_live->originMs().value_or(0.0) : 0.0;
}

const std::vector<run::Outage> &ShownRun::outages() const {
    if (m_file)
        return m_file->facts.outages;
    return m_live ? m_live->facts().outages : kNoOutages;
}

std::optional<qint64> ShownRun::viewSinceMs() const {
    return m_view ? std::optional<qint64>(m_viewSinceMs) : std::nullopt;
}

} // namespace stats
