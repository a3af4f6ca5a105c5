// A planned end of a test, opt-in: "시험 시간" beside the self test's periods (one choice for the
// self test and the repeat test, 없음 by default, fixed while a test runs) and "기준 초과 시
// 정지". A test with a plan counts its time on the live run's test clock (from its start, less
// the time it was paused while its port was away), the same clock the record, the page and the
// metrics read; when the plan is reached, or a row fails its criteria with enough moves, the
// window ends the test exactly as its stop button stops it, with that cause, and the test panel
// says why until the next command. The window knows nothing of it; with 없음 and the box
// unticked it changes nothing.
#pragma once

#include "plan/planrules.h"

#include <QObject>

#include <functional>
#include <optional>

class QCheckBox;
namespace run {
class LiveRun;
}
class QComboBox;
class QLabel;
class TFmMain;

namespace platform {
class Timer;
}

namespace plan {

class Planner final : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;
    // How the last test ended by the plan's hand.
    enum class End : quint8 { None, Duration, Criteria };

    // run: the live run whose test clock the plan counts on, and which keeps each test's plan.
    Planner(TFmMain &window, run::LiveRun &run);

    QComboBox *choice() const { return m_choice; }
    QCheckBox *criteriaBox() const { return m_criteriaBox; }
    QLabel *remainingLabel() const { return m_remaining; }

    // Chooses a planned time (the command line's `--duration`): a listed choice where one fits,
    // else the hours typed.
    void setPlannedSeconds(qint64 seconds);
    // The running test's planned seconds (0 without a plan), or the choice's while none runs.
    qint64 plannedSeconds() const;
    // The running or last test's time less its pauses, whole seconds.
    qint64 elapsedSeconds() const;
    Phase phase() const;
    // The last test's planned seconds; nothing before a test or for a test without a plan.
    std::optional<qint64> lastPlannedSeconds() const;
    End lastEnd() const { return m_lastEnd; }
    const FailingRow &failingRow() const { return m_failing; }

    // What "기준 초과 시 정지" asks once a second while a test runs: the first row failing its
    // criteria with enough moves, if any.
    void setCriteriaCheck(std::function<std::optional<FailingRow>()> check) { m_check = std::move(check); }

private:
    void started();
    void ended();
    void tick();
    void stop(End how, const FailingRow &row);
    void clearEndText();

    TFmMain &m_w;
    run::LiveRun &m_run;
    QComboBox *m_choice = nullptr;
    QCheckBox *m_criteriaBox = nullptr;
    QLabel *m_remaining = nullptr;
    platform::Timer *m_tick = nullptr;
    std::function<std::optional<FailingRow>()> m_check;
    bool m_running = false;
    bool m_ran = false;
    qint64 m_planned = 0;
    qint64 m_elapsedAtEnd = 0;
    End m_lastEnd = End::None;
    FailingRow m_failing;
    // The test panel's text the plan left at the end of a test, cleared by the next command.
    QString m_endText;
};

// Puts the planned end together with a window: the criteria stop judges the live run's table by
// its criteria.
Planner *makePlanner(TFmMain &window, run::LiveRun &run);

} // namespace plan
