#include "report/runcollector.h"

#include "journal/alarmline.h"
#include "main/fmmain.h"
#include "platform/timer.h"

#include <QFileInfo>

namespace report {

namespace {
// A test that ends this soon after an alarm line, with alarms not ignored, was ended by it.
constexpr qint64 kAlarmStopMs = 2000;
constexpr int kLookMs = 1000;
} // namespace

RunCollector::RunCollector(TFmMain *window, std::function<qint64()> now)
    : QObject(window), m_window(window), m_now(std::move(now)) {
    m_facts.startedMs = m_now();
    connect(window, &TFmMain::journalLine, this, &RunCollector::takeLine);
    connect(window, &TFmMain::moveFinished, this, [this] { ++m_moves; });
    // A test's start and end are taken when they happen; the look every second is for the rest.
    connect(window, &TFmMain::testsChanged, this, &RunCollector::look);
    // The window's own timer kind, so that a test's virtual clock drives it as it drives the window.
    m_timer = new platform::Timer(&window->clock(), this);
    m_timer->setInterval(kLookMs);
    m_timer->OnTimer = [this] { look(); };
    m_timer->setEnabled(true);
    look();
}

void RunCollector::takeLine(int, const QString &line) {
    noteJournalLine(m_facts, line);
    if (journal::alarmCodeOfLine(line))
        m_lastAlarmMs = m_now();
}

void RunCollector::look() {
    const RunSnapshot s = m_window->snapshot();
    const qint64 now = m_now();
    if (!s.port.isEmpty())
        m_facts.port = s.port;
    if (s.variant != m_facts.variant) {
        if (!m_facts.variant.isEmpty())
            m_facts.variantChanges.push_back(VariantChange{now, s.variant, m_facts.variant});
        m_facts.variant = s.variant;
    }
    if (!s.spVersion.isEmpty())
        m_facts.spVersion = s.spVersion;
    if (!s.bpVersion.isEmpty())
        m_facts.bpVersion = s.bpVersion;
    m_facts.totalRunSeconds = s.totalRunSeconds;
    m_facts.cycles = quint64(qMax(s.cycles, 0));
    m_facts.settings = s.settings;

    const bool runs = s.test != RunSnapshot::Test::None;
    const TestRun::Kind kind =
        s.test == RunSnapshot::Test::Repeat ? TestRun::Kind::Repeat : TestRun::Kind::Self;
    const bool changed = runs != m_testRuns || (runs && m_facts.tests.back().kind != kind);
    if (!changed)
        return;
    const bool ended = m_testRuns;
    if (ended) {
        TestRun &t = m_facts.tests.back();
        t.endMs = now;
        if (m_window->closing())
            t.end = TestEnd::Closed;
        else if (!s.connected)
            t.end = TestEnd::PortLost;
        else if (m_lastAlarmMs >= 0 && now - m_lastAlarmMs <= kAlarmStopMs && !t.settings.ignoreAlarm)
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
    }
    if (runs) {
        TestRun t;
        t.kind = kind;
        t.label = s.phase;
        t.startMs = now;
        t.settings = s.settings;
        t.variant = s.variant;
        m_facts.tests.push_back(t);
    }
    m_testRuns = runs;
    if (ended)
        emit testEnded();
}

void RunCollector::endNextAs(TestEnd end, const QString &failingRow, const QStringList &failingReasons) {
    TestRun t;
    t.end = end;
    t.failingRow = failingRow;
    t.failingReasons = failingReasons;
    m_nextEnd = t;
}

RunFacts RunCollector::facts() {
    look();
    RunFacts f = m_facts;
    if (m_addFacts)
        m_addFacts(f);
    f.log = QFileInfo(m_window->logFilePath()).fileName();
    f.endedMs = m_now();
    return f;
}

} // namespace report
