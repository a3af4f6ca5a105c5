/*
 * Feeds one run's state from the window's signals and answers the views from that state. A handler
 * passes its event to m_state first and emits afterwards, so a listener that reads the run from
 * its slot finds the event already in it. Two clocks are used: m_now() stamps when something
 * happened, while counterMs(), the window's own counter, measures a test's elapsed and active
 * time. facts() and copy() lay the window's present snapshot over a value taken from the state and
 * leave the state itself alone.
 */
#include "run/liverun.h"

#include "main/fmmain.h"
#include "platform/clock.h"

#include <QFileInfo>

namespace run {

// m_state is built from the member m_now, since the parameter has been moved from by then. This
// relies on m_now being declared before m_state in the class.
LiveRun::LiveRun(TFmMain &window, std::function<qint64()> now)
    : QObject(&window), m_window(window), m_now(std::move(now)), m_state(m_now()) {
    setObjectName(QStringLiteral("LiveRun"));
    connect(&window, &TFmMain::moveFinished, this, &LiveRun::addMove);
    // Replies and sent moves are noted without changed(); a view sees them when it next reads the
    // run.
    connect(&window, &TFmMain::controllerReplied, this, [this](qint64 wallMs) { m_state.noteReply(wallMs); });
    connect(&window, &TFmMain::moveSent, this,
            [this](const MoveRecord &r) { m_state.noteMoveSent(r.writtenMs); });
    connect(&window, &TFmMain::testStarted, this, [this](const TestStart &s) {
        m_state.startTest(s, m_now(), counterMs());
        emit changed();
    });
    connect(&window, &TFmMain::testEnded, this, [this](const TestStop &s) {
        // When the state does not accept the end, neither signal goes out. Otherwise changed()
        // comes before testEnded().
        if (!m_state.endTest(s, m_now(), counterMs()))
            return;
        emit changed();
        emit testEnded();
    });
    connect(&window, &TFmMain::testPaused, this, [this] {
        m_state.pauseTest(counterMs());
        emit changed();
    });
    connect(&window, &TFmMain::testResumed, this, [this] {
        m_state.resumeTest(counterMs());
        emit changed();
    });
    connect(&window, &TFmMain::alarmRaised, this,
            [this](qint32 code, const QString &stateLine, const QString &alarmLine) {
                m_state.noteAlarm(code, stateLine, alarmLine, m_now());
                emit changed();
            });
    connect(&window, &TFmMain::firmwareRead, this, [this](const QString &sp, const QString &bp) {
        // The state answers whether the versions were news, so repeated readings do not make the
        // views refresh.
        if (m_state.noteFirmware(sp, bp))
            emit changed();
    });
    connect(&window, &TFmMain::variantChosen, this, [this](const QString &variant) {
        if (m_state.noteVariant(variant, m_now()))
            emit changed();
    });
    connect(&window, &TFmMain::linesNotWritten, this,
            [this](rundata::LineFile file, const rundata::LinesNotWritten &lines) {
                if (m_state.setLinesNotWritten(file, lines))
                    emit changed();
            });
    // What the window shows already when the run begins.
    const RunSnapshot s = window.snapshot();
    // Read after the connections are made, through the same calls the signals use. Nothing is
    // emitted, as nobody can be connected to this object during its construction.
    m_state.noteVariant(s.variant, m_now());
    m_state.noteFirmware(s.spVersion, s.bpVersion);
}

qint64 LiveRun::counterMs() const {
    return m_window.clock().counterMs();
}

void LiveRun::addMove(const MoveRecord &r) {
    m_state.addMove(r);
    // A slot on moveAdded already finds the move in table(); changed() follows for views that read
    // the whole run again.
    emit moveAdded(r);
    emit changed();
}

void LiveRun::setTestPlan(std::optional<qint64> plannedS) {
    m_state.planTest(plannedS);
    emit changed();
}

void LiveRun::notePortAway(const QString &port, const QString &line) {
    m_state.notePortAway(port, m_now(), line);
    emit changed();
}

void LiveRun::notePortBack(const QString &port, qint64 downMs, const QString &line) {
    m_state.notePortBack(port, m_now(), downMs, line);
    emit changed();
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
    // Unlike the two setters above there is no test for an equal value: each call emits both
    // signals, criteriaChanged() first.
    m_state.setCriteria(c);
    emit criteriaChanged();
    emit changed();
}

RunFacts LiveRun::facts() const {
    RunFacts f = m_state.factsAt(counterMs());
    RunState::showWindow(f, m_window.snapshot());
    f.log = QFileInfo(logPath()).fileName();
    // The end is the moment of asking, so two calls during one run give different values.
    f.endedMs = m_now();
    f.morvikVersion = QStringLiteral(MORVIK_VERSION);
    return f;
}

RunCopy LiveRun::copy() const {
    RunCopy c = m_state.copy(QFileInfo(logPath()).fileName(), m_now(), counterMs());
    RunState::showWindow(c.facts, m_window.snapshot());
    c.facts.morvikVersion = QStringLiteral(MORVIK_VERSION);
    return c;
}

qint64 LiveRun::testElapsedMs() const {
    return m_state.testElapsedMs(counterMs());
}

qint64 LiveRun::testActiveMs() const {
    return m_state.testActiveMs(counterMs());
}

} // namespace run
