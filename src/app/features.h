// The features beyond the window's design, put together in one place for every way the program
// runs: with the window, the opt-in reconnection, the move file, the live run that every view
// reads, the statistics window, the report and the status page's controls; with a past run's
// statistics window alone (`--stats`) or "지난 실행" alone (`--history`), the report of every past
// run's window. The program's main() and the tests' windows attach them here alike, each feature
// given what it depends on; the window knows none of them.
#pragma once

#include "run/criteria.h"

#include <QString>

#include <functional>

class TFmMain;
namespace history {
class HistoryWindow;
}
namespace plan {
class Planner;
}
namespace reconnect {
class Reconnector;
}
namespace remote {
class RemoteView;
}
namespace report {
class Reporter;
}
namespace run {
class LiveRun;
}
namespace stats {
class MoveCsvWriter;
class StatsWindow;
} // namespace stats

struct FeatureOptions {
    // "자동 재연결" ticked at start.
    bool reconnect = false;
    // The criteria the run is judged by from the start (none unless given).
    run::Criteria criteria;
    // The device number and the operator at start ("장치 번호", "작업자").
    QString deviceId;
    QString operatorName;
    // The wall clock in ms since the epoch; the system's unless given (tests pass their virtual one).
    std::function<qint64()> now;
};

// The features attached to a window, owned by it.
struct Features {
    reconnect::Reconnector *reconnector = nullptr;
    stats::MoveCsvWriter *moveFile = nullptr;
    run::LiveRun *run = nullptr;
    stats::StatsWindow *stats = nullptr;
    report::Reporter *reporter = nullptr;
    remote::RemoteView *remote = nullptr;
    // The opt-in planned end ("시험 시간", "기준 초과 시 정지").
    plan::Planner *planner = nullptr;
};

Features attachFeatures(TFmMain &window, const FeatureOptions &options = FeatureOptions());

// `--stats`: a past run's statistics window on its own, judged by criteria when given (read from
// criteriaPath, which its report names), with its own "보고서" as `--report` would write it, and the
// same for every past run's window it opens.
void attachPastRunFeatures(stats::StatsWindow &window, const run::Criteria &criteria,
                           const QString &criteriaPath);
// `--history`: "지난 실행" on its own; every past run's window it opens gets its own "보고서".
void attachHistoryFeatures(history::HistoryWindow &list);
