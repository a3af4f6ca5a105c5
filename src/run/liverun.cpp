#include "run/liverun.h"

#include "main/fmmain.h"
#include "platform/clock.h"
#include "platform/timer.h"

#include <QFileInfo>

namespace run {

namespace {
constexpr int kLookMs = 1000;
} // namespace

LiveRun::LiveRun(TFmMain &window, std::function<qint64()> now)
    : QObject(&window), m_window(window), m_now(std::move(now)), m_state(m_now()) {
    setObjectName(QStringLiteral("LiveRun"));
    connect(&window, &TFmMain::moveFinished, this, &LiveRun::addMove);
    connect(&window, &TFmMain::journalLine, this, [this](int list, const QString &line) {
        // Alarms and the reconnection's lines are status lines.
        if (list == 0 && m_state.takeStatusLine(line, m_now()))
            emit changed();
    });
    connect(&window, &TFmMain::linesNotWritten, this,
            [this](journal::LineFile file, const journal::LinesNotWritten &lines) {
                if (m_state.setLinesNotWritten(file, lines))
                    emit changed();
            });
    // A test's start and end are taken when they happen; the look every second is for the rest.
    connect(&window, &TFmMain::testsChanged, this, [this] { look(); });
    // The window's own timer kind, so that a test's virtual clock drives it as it drives the window.
    m_timer = new platform::Timer(&window.clock(), this);
    m_timer->setInterval(kLookMs);
    m_timer->OnTimer = [this] { look(); };
    m_timer->setEnabled(true);
    look();
}

void LiveRun::addMove(const MoveRecord &r) {
    m_state.addMove(r);
    emit moveAdded(r);
    emit changed();
}

void LiveRun::look() {
    look(m_window.snapshot());
}

void LiveRun::look(const RunSnapshot &s) {
    const RunState::Look l = m_state.look(s, m_now(), m_window.clock().counterMs(), m_window.closing());
    if (l.changed)
        emit changed();
    if (l.testEnded)
        emit testEnded();
}

QString LiveRun::logPath() const {
    return m_window.logFilePath();
}

void LiveRun::setDeviceId(const QString &id) {
    if (id == m_state.facts().deviceId)
        return;
    m_state.setDeviceId(id);
    emit changed();
}

void LiveRun::setOperatorName(const QString &name) {
    if (name == m_state.facts().operatorName)
        return;
    m_state.setOperatorName(name);
    emit changed();
}

void LiveRun::setCriteria(const run::Criteria &c) {
    m_state.setCriteria(c);
    emit criteriaChanged();
    emit changed();
}

RunFacts LiveRun::facts() {
    look();
    RunFacts f = m_state.facts();
    f.log = QFileInfo(logPath()).fileName();
    f.endedMs = m_now();
    f.morvikVersion = QStringLiteral(MORVIK_VERSION);
    if (m_addFacts)
        m_addFacts(f);
    return f;
}

RunCopy LiveRun::copy() {
    look();
    RunCopy c = m_state.copy(QFileInfo(logPath()).fileName(), m_now());
    c.facts.morvikVersion = QStringLiteral(MORVIK_VERSION);
    if (m_addFacts)
        m_addFacts(c.facts);
    return c;
}

std::optional<qint64> LiveRun::plannedSeconds() const {
    if (!m_addFacts)
        return std::nullopt;
    RunFacts f;
    m_addFacts(f);
    return f.plannedS;
}

qint64 LiveRun::testElapsedMs() const {
    return m_state.testElapsedMs(m_window.clock().counterMs());
}

qint64 LiveRun::testActiveMs() const {
    return m_state.testActiveMs(m_window.clock().counterMs());
}

} // namespace run
