#include "run/runstate.h"

#include "journal/alarmline.h"

namespace run {

namespace {
// A test that ends this soon after an alarm line, with alarms not ignored, was ended by it.
constexpr qint64 kAlarmStopMs = 2000;

bool sameSettings(const TestSettings &a, const TestSettings &b) {
    return a.timeOut == b.timeOut && a.runPeriod == b.runPeriod && a.restPeriod == b.restPeriod &&
           a.random == b.random && a.skipOrigin1 == b.skipOrigin1 && a.ignoreAlarm == b.ignoreAlarm &&
           a.reconnect == b.reconnect;
}
} // namespace

RunState::RunState(qint64 startedMs) {
    m_facts.startedMs = startedMs;
}

void RunState::addMove(const MoveRecord &r) {
    m_table.add(r);
    m_judgedStale = true;
}

bool RunState::takeStatusLine(const QString &line, qint64 nowMs) {
    const JournalEvent e = readJournalLine(line);
    if (e.kind != JournalEvent::Kind::Other)
        noteJournalEvent(m_facts, e, line, m_lastStatusLine);
    if (e.kind == JournalEvent::Kind::Alarm)
        m_lastAlarmMs = nowMs;
    m_lastStatusLine = line;
    return e.kind != JournalEvent::Kind::Other;
}

RunState::Look RunState::look(const RunSnapshot &s, qint64 nowMs, qint64 counterMs, bool closing) {
    Look out;
    RunFacts &f = m_facts;
    const auto set = [&out](auto &field, const auto &value) {
        if (field != value) {
            field = value;
            out.changed = true;
        }
    };
    if (!s.port.isEmpty())
        set(f.port, s.port);
    if (s.variant != f.variant) {
        if (!f.variant.isEmpty())
            f.variantChanges.push_back(VariantChange{nowMs, s.variant, f.variant});
        set(f.variant, s.variant);
    }
    if (!s.spVersion.isEmpty())
        set(f.spVersion, s.spVersion);
    if (!s.bpVersion.isEmpty())
        set(f.bpVersion, s.bpVersion);
    set(f.totalRunSeconds, s.totalRunSeconds);
    set(f.cycles, quint64(qMax(s.cycles, 0)));
    if (!sameSettings(f.settings, s.settings)) {
        f.settings = s.settings;
        out.changed = true;
    }

    // A closing program runs no test, whatever its timers still say: the test ends with it.
    const RunSnapshot::Test test = closing ? RunSnapshot::Test::None : s.test;
    // Paused time of the running test, from the snapshot's word on it. A test that waited for its
    // port was ended by someone while the port was away, not by the loss it was waiting out.
    const bool wasPaused = m_pausedSinceMs >= 0;
    const bool paused = test != RunSnapshot::Test::None && s.paused;
    if (paused && m_pausedSinceMs < 0)
        m_pausedSinceMs = counterMs;
    else if (!paused && m_pausedSinceMs >= 0) {
        m_pausedMs += counterMs - m_pausedSinceMs;
        m_pausedSinceMs = -1;
    }

    if (test == m_test)
        return out;
    out.changed = true;
    if (m_test != RunSnapshot::Test::None) {
        TestRun &t = f.tests.back();
        t.endMs = nowMs;
        if (closing)
            t.end = TestEnd::Closed;
        else if (!s.connected && !wasPaused)
            t.end = TestEnd::PortLost;
        else if (m_lastAlarmMs >= 0 && nowMs - m_lastAlarmMs <= kAlarmStopMs && !t.settings.ignoreAlarm)
            t.end = TestEnd::Alarm;
        else
            t.end = TestEnd::Stopped;
        // A feature that stopped it said how, just before.
        if (m_nextEnd) {
            t.end = m_nextEnd->end;
            t.failingRow = m_nextEnd->failingRow;
            t.failingReasons = m_nextEnd->failingReasons;
            m_nextEnd.reset();
        }
        out.testEnded = true;
    }
    m_test = test;
    m_testSinceMs = counterMs;
    m_pausedMs = 0;
    m_pausedSinceMs = paused ? counterMs : -1;
    if (test != RunSnapshot::Test::None) {
        TestRun t;
        t.kind = test == RunSnapshot::Test::Repeat ? TestRun::Kind::Repeat : TestRun::Kind::Self;
        t.label = s.phase;
        t.startMs = nowMs;
        t.settings = s.settings;
        t.variant = s.variant;
        f.tests.push_back(t);
    }
    return out;
}

void RunState::endNextAs(TestEnd end, const QString &failingRow, const QStringList &failingReasons) {
    TestRun t;
    t.end = end;
    t.failingRow = failingRow;
    t.failingReasons = failingReasons;
    m_nextEnd = t;
}

void RunState::setCriteria(const run::Criteria &c) {
    m_criteria = c;
    m_judged = run::Judged();
    m_judgedStale = true;
}

const run::Judged &RunState::judged() const {
    if (m_judgedStale) {
        run::judgeTable(m_table, m_criteria, m_judged);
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
    const qint64 paused = m_pausedMs + (m_pausedSinceMs >= 0 ? counterMs - m_pausedSinceMs : 0);
    return counterMs - m_testSinceMs - paused;
}

RunCopy RunState::copy(const QString &log, qint64 nowMs) const {
    RunCopy c;
    c.facts = m_facts;
    c.facts.log = log;
    c.facts.endedMs = nowMs;
    c.criteria = m_criteria;
    c.judged = judged();
    // One copy of the moves serves every value made until the next move comes. Judging above
    // left every row's figures worked out, so the copy's cache is full and readers on other
    // threads only read it.
    if (!m_tableCopy || m_tableCopy->moves() != m_table.moves())
        m_tableCopy = std::make_shared<const stats::MoveTable>(m_table);
    c.table = m_tableCopy;
    return c;
}

} // namespace run
