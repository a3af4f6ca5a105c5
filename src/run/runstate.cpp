/*
 * Turns the events of a run into its facts, one move table and a verdict for the rows. Whether a
 * test runs is held by m_test alone, and the newest entry of the facts' test list is the one that
 * pauses, plans and endings refer to. Wall-clock times go into the facts, while durations come
 * from the counter clock. Whatever may alter a verdict only raises a stale flag, and the judging
 * waits until judged() or copy() asks for it.
 */
#include "run/runstate.h"

#include <cmath>

namespace run {

RunState::RunState(qint64 startedMs) {
    m_facts.startedMs = startedMs;
}

void RunState::addMove(const MoveRecord &r) {
    m_table.add(r);
    m_judgedStale = true;
    // One move waits at a time: its outcome ends the wait.
    m_liveness.moveWaitingSinceMs = -1;
    // The completion time is worked out from the write: written at 10000 ms with a travel of 1.25
    // s gives 11250. The maximum keeps the time from going back.
    if (r.outcome == MoveRecord::Outcome::Done)
        m_liveness.lastDoneMs =
            std::max(m_liveness.lastDoneMs, r.writtenMs + qint64(std::llround(r.travelSeconds * 1000.0)));
}

void RunState::startTest(const TestStart &s, qint64 nowMs, qint64 counterMs) {
    // The old test must end before the start time and pause sum below are overwritten, since its
    // elapsed time is counted from them.
    if (m_test != RunSnapshot::Test::None) {
        TestStop stop;
        stop.test = m_test;
        endTest(stop, nowMs, counterMs);
    }
    RunFacts &f = m_facts;
    m_test = s.test;
    m_testSinceMs = counterMs;
    m_pausedMs = 0;
    m_pausedSinceMs = -1;
    TestRun t;
    t.kind = s.test == RunSnapshot::Test::Repeat ? TestRun::Kind::Repeat : TestRun::Kind::Self;
    t.label = s.label;
    t.startMs = nowMs;
    t.settings = s.settings;
    t.variant = s.variant;
    f.tests.push_back(t);
    f.settings = s.settings;
    if (!s.port.isEmpty())
        f.port = s.port;
    noteVariant(s.variant, nowMs);
    // A plan belongs to one test, so planTest has to be called after the start, not before.
    f.plannedS.reset();
    f.elapsedS = 0;
    // The rows the criteria name are to come again.
    m_judgedStale = true;
}

bool RunState::endTest(const TestStop &s, qint64 nowMs, qint64 counterMs) {
    // A second ending changes nothing, so the first cause and time stand.
    if (m_test == RunSnapshot::Test::None || m_facts.tests.empty())
        return false;
    TestRun &t = m_facts.tests.back();
    t.endMs = nowMs;
    t.end = s.cause;
    t.alarmCode = s.cause == TestEnd::Alarm ? s.alarmCode : 0;
    t.failingRow = s.failingRow;
    t.failingReasons = s.failingReasons;
    // Read before m_test is cleared, because testActiveMs gives -1 once no test runs. The division
    // drops the part second: 59999 ms is 59 s.
    t.elapsedS = testActiveMs(counterMs) / 1000;
    m_facts.elapsedS = t.elapsedS;
    m_test = RunSnapshot::Test::None;
    m_pausedSinceMs = -1;
    // A row the criteria name that has not run by now is missing.
    m_judgedStale = true;
    return true;
}

void RunState::pauseTest(qint64 counterMs) {
    // A repeated pause keeps the first moment, so no waiting time is lost.
    if (m_test != RunSnapshot::Test::None && m_pausedSinceMs < 0)
        m_pausedSinceMs = counterMs;
}

void RunState::resumeTest(qint64 counterMs) {
    if (m_pausedSinceMs < 0)
        return;
    // Paused at 5000 and resumed at 8000 adds 3000 to the sum of earlier pauses.
    m_pausedMs += counterMs - m_pausedSinceMs;
    m_pausedSinceMs = -1;
}

void RunState::planTest(std::optional<qint64> plannedS) {
    if (m_test == RunSnapshot::Test::None || m_facts.tests.empty())
        return;
    m_facts.tests.back().plannedS = plannedS;
    m_facts.plannedS = plannedS;
}

void RunState::noteAlarm(qint32 code, const QString &stateLine, const QString &alarmLine, qint64 nowMs) {
    m_liveness.lastAlarmMs = nowMs;
    m_liveness.lastAlarmCode = code;
    JournalEvent e;
    e.kind = JournalEvent::Kind::Alarm;
    e.code = code;
    noteJournalEvent(m_facts, e, alarmLine, stateLine);
}

void RunState::notePortAway(const QString &port, qint64 nowMs, const QString &line) {
    JournalEvent e;
    e.kind = JournalEvent::Kind::Lost;
    e.port = port;
    e.atMs = nowMs;
    noteJournalEvent(m_facts, e, line, QString());
}

void RunState::notePortBack(const QString &port, qint64 nowMs, qint64 downMs, const QString &line) {
    JournalEvent e;
    e.kind = JournalEvent::Kind::Back;
    e.port = port;
    e.atMs = nowMs;
    e.downMs = downMs;
    noteJournalEvent(m_facts, e, line, QString());
}

bool RunState::noteFirmware(const QString &spVersion, const QString &bpVersion) {
    bool changed = false;
    for (auto [field, value] :
         {std::pair{&m_facts.spVersion, &spVersion}, std::pair{&m_facts.bpVersion, &bpVersion}}) {
        // An empty version leaves the one already known in place.
        if (!value->isEmpty() && *field != *value) {
            *field = *value;
            changed = true;
        }
    }
    return changed;
}

bool RunState::noteVariant(const QString &variant, qint64 nowMs) {
    if (variant.isEmpty() || variant == m_facts.variant)
        return false;
    // The first variant is no change; only a later, different one is listed, with the one it
    // replaced.
    if (!m_facts.variant.isEmpty())
        m_facts.variantChanges.push_back(VariantChange{nowMs, variant, m_facts.variant});
    m_facts.variant = variant;
    return true;
}

void RunState::showWindow(RunFacts &f, const RunSnapshot &s) {
    if (!s.port.isEmpty())
        f.port = s.port;
    f.totalRunSeconds = s.totalRunSeconds;
    // A negative count becomes 0, as the unsigned conversion would make it a huge number.
    f.cycles = quint64(qMax(s.cycles, 0));
    f.settings = s.settings;
}

// Fills the running test's seconds into a copy, leaving the stored facts as they are; an ended
// test keeps the time endTest gave it.
RunFacts RunState::factsAt(qint64 counterMs) const {
    RunFacts f = m_facts;
    if (m_test != RunSnapshot::Test::None && !f.tests.empty()) {
        f.tests.back().elapsedS = testActiveMs(counterMs) / 1000;
        f.elapsedS = f.tests.back().elapsedS;
    }
    return f;
}

void RunState::setCriteria(const run::Criteria &c) {
    m_criteria = c;
    // Verdicts reached by the old criteria must not be carried into the next judging, which starts
    // from what m_judged holds.
    m_judged = run::Judged();
    m_judgedStale = true;
}

const run::Judged &RunState::judged() const {
    if (m_judgedStale) {
        // Whether rows may still come is part of the judging, which is why starting or ending a
        // test marks the result stale even without a new move.
        run::judgeTable(m_table, m_criteria, m_judged, rows());
        m_judgedStale = false;
    }
    return m_judged;
}

qint64 RunState::testElapsedMs(qint64 counterMs) const {
    return m_test == RunSnapshot::Test::None ? -1 : counterMs - m_testSinceMs;
}

qint64 RunState::testActiveMs(qint64 counterMs) const {
    if (m_test == RunSnapshot::Test::None)
        return -1;
    // A pause still open counts up to now: started at 1000, 3000 already paused, paused again at
    // 9000, asked at 10000 gives 4000 paused and 5000 active.
    const qint64 paused = m_pausedMs + (m_pausedSinceMs >= 0 ? counterMs - m_pausedSinceMs : 0);
    return qMax<qint64>(0, counterMs - m_testSinceMs - paused);
}

RunCopy RunState::copy(const QString &log, qint64 nowMs, qint64 counterMs) const {
    RunCopy c;
    c.facts = factsAt(counterMs);
    c.facts.log = log;
    c.facts.endedMs = nowMs;
    c.criteria = m_criteria;
    c.judged = judged();
    // One copy of the moves serves every value made until the next move comes. Judging above
    // left every row's figures worked out, so the copy's cache is full and readers on other
    // threads only read it.
    if (!m_tableCopy || m_tableCopy->moves() != m_table.moves())
        m_tableCopy = std::make_shared<const rundata::MoveTable>(m_table);
    // Moves are only ever added, so an equal count means an equal table. Earlier copies keep the
    // table they were given.
    c.table = m_tableCopy;
    return c;
}

} // namespace run
