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
const QString kCriteriaBoxHint = QStringLiteral("판정 기준을 넘은 이동이 있으면 (완료 %1회 이상) "
                                                "테스트를 정지합니다.");
} // namespace

Planner::Planner(TFmMain &window) : QObject(&window), m_w(window) {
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
    m_tick->setEnabled(true);
    connect(&m_w, &TFmMain::testsChanged, this, &Planner::sync);
    // The next command after the end is the operator's (a move of the stopped test may still
    // finish meanwhile); a new test clears the text as it starts.
    connect(&m_w, &TFmMain::moveFinished, this, [this](const MoveRecord &r) {
        if (r.source == MoveRecord::Source::Manual)
            clearEndText();
    });
}

void Planner::setPlannedSeconds(qint64 seconds) {
    for (int i = 0; i < m_choice->count(); ++i) {
        if (secondsOfChoice(m_choice->itemText(i)) == seconds) {
            m_choice->setCurrentIndex(i);
            return;
        }
    }
    m_choice->setEditText(QString::number(double(seconds) / 3600.0, 'g', 12));
}

qint64 Planner::plannedSeconds() const {
    if (m_running)
        return m_planned;
    return secondsOfChoice(m_choice->currentText()).value_or(0);
}

qint64 Planner::elapsedSeconds() const {
    return (m_running ? m_clock.elapsedMs(m_w.clock().counterMs()) : m_elapsedAtEnd) / 1000;
}

std::optional<qint64> Planner::lastPlannedSeconds() const {
    if (!m_ran || m_planned <= 0)
        return std::nullopt;
    return m_planned;
}

Phase Planner::phase() const {
    if (!m_running)
        return m_ran ? Phase::Ended : Phase::None;
    if (m_clock.paused())
        return Phase::Paused;
    return phaseOf(m_w.snapshot(), false);
}

void Planner::sync() {
    const qint64 now = m_w.clock().counterMs();
    const bool runs = m_w.testRunning();
    if (runs && !m_running) {
        clearEndText();
        m_running = m_ran = true;
        m_lastEnd = End::None;
        m_failing = FailingRow();
        m_planned = secondsOfChoice(m_choice->currentText()).value_or(0);
        m_clock.start(now);
        // Ticks from the test's start, so that the time left counts down in whole seconds.
        m_tick->setEnabled(false);
        m_tick->setInterval(kTickMs);
        m_tick->setEnabled(true);
        // Fixed while the test runs, like the periods.
        m_choice->setEnabled(false);
    }
    if (!m_running)
        return;
    if (m_w.testsPaused())
        m_clock.pause(now);
    else
        m_clock.resume(now);
    if (!runs) {
        m_elapsedAtEnd = m_clock.elapsedMs(now);
        m_running = false;
        m_tick->setInterval(kTickMs);
        m_choice->setEnabled(true);
        m_remaining->clear();
    }
}

void Planner::tick() {
    sync();
    if (!m_running || m_clock.paused())
        return;
    const qint64 elapsedMs = m_clock.elapsedMs(m_w.clock().counterMs());
    if (m_planned > 0) {
        const qint64 leftMs = m_planned * 1000 - elapsedMs;
        m_remaining->setText(remainingText((leftMs + 999) / 1000));
        if (leftMs <= 0) {
            stop(End::Duration, FailingRow());
            return;
        }
        // The last tick falls exactly at the planned end, also after a pause.
        m_tick->setInterval(int(qMin<qint64>(leftMs, kTickMs)));
    }
    if (m_criteriaBox->isChecked() && m_check) {
        if (const std::optional<FailingRow> failing = m_check())
            stop(End::Criteria, *failing);
    }
}

void Planner::stop(End how, const FailingRow &row) {
    emit stopping(how, row);
    const qint64 planned = m_planned;
    // As the operator's click: the window's handler and everything that follows the button.
    if (m_w.snapshot().test == RunSnapshot::Test::Self)
        m_w.Bt_SelfStop->click();
    else
        m_w.Bt_LStop->click();
    sync();
    m_lastEnd = how;
    m_failing = row;
    m_endText = how == End::Duration ? doneText(planned) : criteriaStopText(row.name);
    m_w.SetPanel(1, m_endText);
}

void Planner::clearEndText() {
    if (!m_endText.isEmpty() && m_w.Panel(1) == m_endText)
        m_w.SetPanel(1, QString());
    m_endText.clear();
}

Planner *makePlanner(TFmMain &window, run::LiveRun &run) {
    auto *planner = new Planner(window);
    planner->setCriteriaCheck([&run] { return firstFailingRow(run.judged(), run.criteria()); });
    QObject::connect(planner, &Planner::stopping, &run, [&run](Planner::End how, const FailingRow &row) {
        run.endNextAs(how == Planner::End::Duration ? run::TestEnd::Duration : run::TestEnd::Criteria,
                      row.name, row.reasons);
    });
    run.addFacts([planner](run::RunFacts &f) {
        f.plannedS = planner->lastPlannedSeconds();
        f.elapsedS = planner->elapsedSeconds();
    });
    return planner;
}

} // namespace plan
