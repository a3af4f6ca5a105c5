#include "app/features.h"

#include "func/func.h"
#include "history/historywindow.h"
#include "main/fmmain.h"
#include "plan/planner.h"
#include "platform/clock.h"
#include "reconnect/reconnector.h"
#include "remote/remoteview.h"
#include "report/filereporter.h"
#include "report/reporter.h"
#include "run/liverun.h"
#include "stats/csvwriter.h"
#include "stats/statswindow.h"

#include <QCheckBox>

namespace {
// "보고서" for the statistics window of a past run: its report and record beside its move file. A
// report that closing the window let go of is told to journal when there is one.
void addPastRunReport(stats::StatsWindow *window, report::Reporter *journal = nullptr,
                      const QString &criteriaPath = QString()) {
    auto *reporter = new report::FileReporter(*window, criteriaPath);
    if (journal)
        QObject::connect(reporter, &report::FileReporter::lettingGo, journal, &report::Reporter::journal);
}
} // namespace

Features attachFeatures(TFmMain &window, const FeatureOptions &options) {
    Features f;
    f.reconnector = new reconnect::Reconnector(window);
    if (options.reconnect)
        f.reconnector->checkBox()->setChecked(true);
    // A finished move goes to its file first, then to the run that every view reads.
    f.moveFile = new stats::MoveCsvWriter(&window);
    f.run = new run::LiveRun(window, options.now ? options.now : platform::wallClockMs);
    if (options.criteria.given)
        f.run->setCriteria(options.criteria);
    QObject::connect(f.reconnector, &reconnect::Reconnector::portAway, f.run, &run::LiveRun::notePortAway);
    QObject::connect(f.reconnector, &reconnect::Reconnector::portBack, f.run, &run::LiveRun::notePortBack);

    f.stats = new stats::StatsWindow(*f.run, &window);
    QObject::connect(window.Bt_Stats, &QPushButton::clicked, f.stats, [stats = f.stats] {
        stats->show();
        stats->raise();
        stats->activateWindow();
    });

    f.remote = new remote::RemoteView(window, *f.run);
    report::ReporterOptions reportOptions;
    reportOptions.deviceId = options.deviceId;
    reportOptions.operatorName = options.operatorName;
    f.reporter = new report::Reporter(window, *f.run, f.stats->featureButtons(), reportOptions);
    f.planner = plan::makePlanner(window, *f.run);
    history::addHistoryButton(*f.stats, [] { return _LOG_DIR; });
    // A past run opened from the statistics window gets its own "보고서"; a report of it that
    // closing its window let go of is told in the journal, as the live run's would be.
    QObject::connect(f.stats, &stats::StatsWindow::fileWindowOpened, f.stats,
                     [reporter = f.reporter](stats::StatsWindow *w) { addPastRunReport(w, reporter); });
    return f;
}

void attachPastRunFeatures(stats::StatsWindow &window, const run::Criteria &criteria,
                           const QString &criteriaPath) {
    if (criteria.given)
        window.setCriteria(criteria);
    addPastRunReport(&window, nullptr, criteriaPath);
    QObject::connect(&window, &stats::StatsWindow::fileWindowOpened, &window,
                     [](stats::StatsWindow *w) { addPastRunReport(w); });
}

void attachHistoryFeatures(history::HistoryWindow &list) {
    QObject::connect(&list, &history::HistoryWindow::runWindowOpened, &list,
                     [](stats::StatsWindow *w) { addPastRunReport(w); });
}
