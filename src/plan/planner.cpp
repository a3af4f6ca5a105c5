/*
 * Ends a running test when its planned time is used up or when a judged row fails the criteria.
 * started() fixes the plan from the choice box and starts the timer; each tick() compares it with
 * the live run's active time and may call stop(), which has the window end the test. ended() keeps
 * the elapsed time and frees the box again. tick() and ended() do nothing unless started() has run
 * first. makePlanner adds the criteria check, without which only the duration counts.
 */
#include "plan/planner.h"

#include "main/fmmain.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "run/liverun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace plan {

namespace {
const QString kChoiceLabel = QStringLiteral("시험 시간");
const QString kChoiceHint = QStringLiteral("Self 테스트와 반복 테스트를 이 시간 뒤에 정지 버튼처럼 "
                                           "멈춥니다 (시간 단위, 직접 입력 가능). 통신 대기 중 "
                                           "일시 정지한 시간은 세지 않습니다.");
const QString kCriteriaBoxText = QStringLiteral("기준 초과 시 정지");
const QString kCriteriaBoxHint = QStringLiteral("판정 기준을 넘은 행이 있으면 테스트를 정지합니다 "
                                                "(타임아웃·알람 기준은 바로, 다른 기준은 이동 %1회 "
                                                "이상부터).");
} // namespace

Planner::Planner(TFmMain &window, run::LiveRun &run) : QObject(&window), m_w(window), m_run(run) {
    m_choice = new QComboBox(m_w.grpSelfTest);
    m_choice->setObjectName(QStringLiteral("Cb_PlanTime"));
    m_choice->setEditable(true);
    m_choice->setInsertPolicy(QComboBox::NoInsert);
    m_choice->addItems(choiceTexts());
    m_choice->setCurrentIndex(0);
    m_choice->setToolTip(kChoiceHint);
    auto *label = new QLabel(kChoiceLabel, m_w.grpSelfTest);
    label->setBuddy(m_choice);
    m_remaining = new QLabel(m_w.grpSelfTest);
    m_remaining->setObjectName(QStringLiteral("La_PlanLeft"));
    // Read once before anything is added, since the first widget would raise the count and put the
    // next one a row lower.
    const int row = m_w.laySelfPeriods->rowCount();
    m_w.laySelfPeriods->addWidget(label, row, 0);
    m_w.laySelfPeriods->addWidget(m_choice, row, 1);
    m_w.laySelfPeriods->addWidget(m_remaining, row, 2, 1, 2);

    m_criteriaBox = new QCheckBox(kCriteriaBoxText, m_w.grpSelfTest);
    m_criteriaBox->setObjectName(QStringLiteral("CBox_CriteriaStop"));
    m_criteriaBox->setToolTip(kCriteriaBoxHint.arg(kStopMovesMin));
    m_criteriaBox->setChecked(false);
    m_w.laySelfOptions->addWidget(m_criteriaBox, 1, 1);

    m_tick = new platform::Timer(&m_w.clock(), this);
    m_tick->setInterval(kTickMs);
    m_tick->OnTimer = [this] { tick(); };
    // After the live run has taken the start or the end (it was attached to the window first).
    connect(&m_w, &TFmMain::testStarted, this, &Planner::started);
    connect(&m_w, &TFmMain::testEnded, this, &Planner::ended);
    // The next command after the end is the operator's (a move of the stopped test may still
    // finish meanwhile); a new test clears the text as it starts.
    connect(&m_w, &TFmMain::moveFinished, this, [this](const MoveRecord &r) {
        if (r.source == MoveRecord::Source::Manual)
            clearEndText();
    });
}

// Compares seconds, not texts, to find an offered choice. Any other time is written into the box
// as hours: 5400 becomes 1.5.
void Planner::setPlannedSeconds(qint64 seconds) {
    for (int i = 0; i < m_choice->count(); ++i) {
        if (secondsOfChoice(m_choice->itemText(i)) == seconds) {
            m_choice->setCurrentIndex(i);
            return;
        }
    }
    m_choice->setEditText(QString::number(double(seconds) / 3600.0, 'g', 12));
}

// While a test runs this is the value fixed at its start. Otherwise the box is read, and a text
// that gives no time counts as 0, which means no limit.
qint64 Planner::plannedSeconds() const {
    if (m_running)
        return m_planned;
    return secondsOfChoice(m_choice->currentText()).value_or(0);
}

qint64 Planner::elapsedSeconds() const {
    return (m_running ? qMax<qint64>(0, m_run.testActiveMs()) : m_elapsedAtEnd) / 1000;
}

// Empty before the first test and when the latest one had no limit; while a test runs, it gives
// that test's plan.
std::optional<qint64> Planner::lastPlannedSeconds() const {
    if (!m_ran || m_planned <= 0)
        return std::nullopt;
    return m_planned;
}

// m_ran stays set after the first start, so Ended lasts until the next test. A pause is asked for
// first and hides the phase beneath it.
Phase Planner::phase() const {
    if (!m_running)
        return m_ran ? Phase::Ended : Phase::None;
    if (m_w.testsPaused())
        return Phase::Paused;
    return phaseOf(m_w.snapshot(), false);
}

void Planner::started() {
    clearEndText();
    m_running = m_ran = true;
    m_lastEnd = End::None;
    m_failing = FailingRow();
    m_planned = secondsOfChoice(m_choice->currentText()).value_or(0);
    m_run.setTestPlan(m_planned > 0 ? std::optional<qint64>(m_planned) : std::nullopt);
    // Ticks from the test's start, so that the time left counts down in whole seconds.
    m_tick->setEnabled(false);
    m_tick->setInterval(kTickMs);
    m_tick->setEnabled(true);
    // Fixed while the test runs, like the periods.
    m_choice->setEnabled(false);
}

void Planner::ended() {
    if (!m_running)
        return;
    // Whole seconds turned into milliseconds, so that elapsedSeconds can divide either of its
    // sources by 1000.
    m_elapsedAtEnd = m_run.state().facts().elapsedS * 1000;
    m_running = false;
    m_tick->setEnabled(false);
    m_tick->setInterval(kTickMs);
    m_choice->setEnabled(true);
    m_remaining->clear();
}

void Planner::tick() {
    if (!m_running || m_w.testsPaused())
        return;
    const qint64 elapsedMs = qMax<qint64>(0, m_run.testActiveMs());
    if (m_planned > 0) {
        const qint64 leftMs = m_planned * 1000 - elapsedMs;
        // Rounded up, so 1 ms left still gives 1 and 2000 ms gives 2; zero comes only at the end.
        m_remaining->setText(remainingText((leftMs + 999) / 1000));
        // The duration goes before the criteria, and the return keeps a failing row from ending
        // the same test a second time.
        if (leftMs <= 0) {
            stop(End::Duration, FailingRow());
            return;
        }
        // The last tick falls exactly at the planned end, also after a pause.
        m_tick->setInterval(int(qMin<qint64>(leftMs, kTickMs)));
    }
    // Read at each tick, so a change of the box during a test counts from the next tick on.
    if (m_criteriaBox->isChecked() && m_check) {
        if (const std::optional<FailingRow> failing = m_check())
            stop(End::Criteria, *failing);
    }
}

void Planner::stop(End how, const FailingRow &row) {
    // Copied first, as endTest may set off other handlers; the end text must tell the plan of the
    // test being stopped.
    const qint64 planned = m_planned;
    // The window ends it as its stop button does, and tells the end with this cause.
    m_w.endTest(how == End::Duration ? TestEnd::Duration : TestEnd::Criteria, row.name, row.reasons);
    m_lastEnd = how;
    m_failing = row;
    m_endText = how == End::Duration ? doneText(planned) : criteriaStopText(row.name);
    // Written after endTest, so it replaces what that call may have put on the panel.
    m_w.SetPanel(1, m_endText);
}

// Empties the panel only while it still shows the planner's own text; a later message from
// elsewhere stays.
void Planner::clearEndText() {
    if (!m_endText.isEmpty() && m_w.Panel(1) == m_endText)
        m_w.SetPanel(1, QString());
    m_endText.clear();
}

Planner *makePlanner(TFmMain &window, run::LiveRun &run) {
    auto *planner = new Planner(window, run);
    // The check holds run by reference, so run must live as long as the planner can tick.
    planner->setCriteriaCheck([&run] { return firstFailingRow(run.judged(), run.criteria()); });
    return planner;
}

} // namespace plan
