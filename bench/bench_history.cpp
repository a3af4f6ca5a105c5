// "지난 실행" on a full log folder: 1,000 run records of 35 rows each read, sorted and filtered,
// as opening the list does, the trend table of one device's runs and the points of its trend plot;
// then the list's window opened on that folder, all on the window's thread (as it was), and its
// records read on the list's worker (as "지난 실행" reads them now) and the list filled, then a
// device number typed and taken away, with the lateness of a 1 ms timer on the window's thread
// meanwhile (its worst and p99, until the list and its plot are painted).
//   bench_history [--quick]     (--quick: 100 records)
#include "benchutil.h"

#include "history/history.h"
#include "history/historylist.h"
#include "history/historywindow.h"
#include "history/trendplot.h"
#include "run/runrecord.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

namespace {
// Every event the window's thread dispatches is timed in the thread's own CPU time (what the
// window's work costs, whatever else the machine runs) and on the clock; the longest are named.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool timing = false;
    double longestClockMs = 0;
    // The three longest in CPU time, longest first.
    std::vector<std::pair<double, QString>> longest;

    void restart() {
        longestClockMs = 0;
        longest.clear();
    }

    bool notify(QObject *receiver, QEvent *event) override {
        if (!timing || m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        const QString what =
            QStringLiteral("event %1 to %2(%3)")
                .arg(int(event->type()))
                .arg(QLatin1String(receiver->metaObject()->className()), receiver->objectName());
        const double cpu0 = bench::threadCpuSeconds();
        const bench::Clock::time_point t0 = bench::Clock::now();
        const bool result = QApplication::notify(receiver, event);
        const double cpuMs = (bench::threadCpuSeconds() - cpu0) * 1e3;
        longestClockMs = std::max(longestClockMs, bench::secondsSince(t0) * 1e3);
        --m_depth;
        longest.emplace_back(cpuMs, what);
        std::sort(longest.begin(), longest.end(),
                  [](const auto &a, const auto &b) { return a.first > b.first; });
        if (longest.size() > 3)
            longest.pop_back();
        return result;
    }

private:
    int m_depth = 0;
};
} // namespace

int main(int argc, char **argv) {
    bench::prepareApplication();
    TimedApplication app(argc, argv);
    const int records = bench::hasFlag(argc, argv, "--quick") ? 100 : 1000;
    QTemporaryDir dir;
    rundata::MoveTable table;
    for (int i = 0; i < 35 * 20; ++i) {
        MoveRecord r;
        r.name = QStringLiteral("모션(%1, 7, 0, 0)").arg(i % 35);
        r.travelSeconds = 1.0 + (i % 7) / 100.0;
        r.sinceStartSeconds = i;
        table.add(r);
    }
    run::Criteria criteria;
    QString error;
    run::parseCriteria(R"({"default": {"median_max_s": 1.5, "p99_max_s": 2}})", &criteria, &error);
    const run::Judged judged = run::judgeTable(table, criteria);
    for (int i = 0; i < records; ++i) {
        run::RunFacts f;
        f.log = QStringLiteral("M%1.TXT").arg(i);
        f.deviceId = QStringLiteral("UNIT-%1").arg(i % 10);
        f.startedMs = 1797404947045 + qint64(i) * 86400000;
        QFile out(dir.filePath(QStringLiteral("M%1.json").arg(i)));
        out.open(QIODevice::WriteOnly);
        out.write(run::runRecordJson(f, judged, criteria));
    }

    bench::heading("History of runs");
    std::vector<double> opens;
    std::size_t shown = 0;
    for (int pass = 0; pass < 5; ++pass) {
        const auto t0 = bench::Clock::now();
        shown = history::ofDevice(history::scanFolder(dir.path()), QStringLiteral("UNIT-3")).size();
        opens.push_back(bench::secondsSince(t0) * 1000.0);
    }
    bench::figure("open the list, best", bench::quantile(opens, 0.0), "ms",
                  QStringLiteral("%1 records of 35 rows, %2 of one device").arg(records).arg(shown));
    bench::figure("open the list, median", bench::quantile(opens, 0.5), "ms");
    const auto t0 = bench::Clock::now();
    const QByteArray csv =
        history::trendCsv(history::ofDevice(history::scanFolder(dir.path()), QStringLiteral("UNIT-3")));
    bench::figure("trend table of one device", bench::secondsSince(t0) * 1000.0, "ms",
                  QStringLiteral("%1 bytes").arg(csv.size()));
    // The trend plot of one row over the runs already read, as choosing a row or runs redraws it.
    const std::vector<history::RunEntry> device =
        history::ofDevice(history::scanFolder(dir.path()), QStringLiteral("UNIT-3"));
    std::vector<double> trends;
    std::size_t points = 0;
    for (int pass = 0; pass < 9; ++pass) {
        const auto t1 = bench::Clock::now();
        const QStringList rows = history::rowNames(device);
        points = history::trendOf(device, rows.back()).size();
        trends.push_back(bench::secondsSince(t1) * 1000.0);
    }
    bench::figure("trend plot's points of one row, best", bench::quantile(trends, 0.0), "ms",
                  QStringLiteral("%1 runs").arg(points));
    // The list of every run as its worker makes it: cells, each column's widest text in the list's
    // font, the trend plot's rows and series.
    {
        const std::vector<history::RunEntry> all = history::scanFolder(dir.path());
        const QFont font = history::HistoryWindow().list()->font();
        std::vector<double> makes;
        for (int pass = 0; pass < 5; ++pass) {
            const auto t1 = bench::Clock::now();
            const history::ListContents made = history::makeList(all, QString(), font, QString());
            makes.push_back(bench::secondsSince(t1) * 1000.0);
        }
        bench::figure("the list of every run made, best", bench::quantile(makes, 0.0), "ms",
                      QStringLiteral("%1 runs; on the list's worker").arg(all.size()));
    }

    // The window: the records read, the list filled and the trend plot drawn, all of it on the
    // window's thread.
    history::HistoryWindow list;
    list.show();
    QApplication::processEvents();
    std::vector<double> windowOpens;
    for (int pass = 0; pass < 5; ++pass) {
        const auto t1 = bench::Clock::now();
        list.openFolder(dir.path());
        QApplication::processEvents();
        windowOpens.push_back(bench::secondsSince(t1) * 1000.0);
    }
    bench::figure("the list's window opened, median", bench::quantile(windowOpens, 0.5), "ms",
                  QStringLiteral("%1 runs listed, on the window's thread").arg(list.shown().size()));
    // What the window's thread does meanwhile, asked for from inside its event loop so that the
    // timer sees all of it, and until the list and the plot are shown and painted.
    const auto lateWhile = [&](const std::function<void()> &ask) {
        bool asked = false;
        app.timing = true;
        QTimer::singleShot(2, &list, [&] {
            ask();
            asked = true;
        });
        std::vector<double> late =
            bench::timerLateness(600000, [&] { return asked && list.filesPending() == 0; });
        const std::vector<double> painting = bench::timerLateness(300);
        late.insert(late.end(), painting.begin(), painting.end());
        app.timing = false;
        return late;
    };
    const auto tell = [&app](const char *name, const std::vector<double> &late, const QString &what) {
        bench::figure(name, bench::quantile(late, 1.0), "ms",
                      QStringLiteral("a 1 ms timer on the window's thread; p99 %1 ms; %2")
                          .arg(bench::quantile(late, 0.99), 0, 'f', 2)
                          .arg(what));
        for (std::size_t i = 0; i < app.longest.size(); ++i)
            bench::figure(i == 0 ? "    its longest events, CPU time" : "", app.longest[i].first, "ms",
                          i == 0 ? QStringLiteral("%1; the longest on the clock %2 ms")
                                       .arg(app.longest[i].second)
                                       .arg(app.longestClockMs, 0, 'f', 1)
                                 : app.longest[i].second);
        app.restart();
    };
    tell("the window's thread idle, late at most", bench::timerLateness(2000), QStringLiteral("over 2 s"));
    std::vector<double> late;
    for (int pass = 0; pass < 5; ++pass) {
        const std::vector<double> more = lateWhile([&] { list.openFolderLater(dir.path()); });
        late.insert(late.end(), more.begin(), more.end());
    }
    tell("  read on its worker and filled: late at most", late,
         QStringLiteral("%1 runs listed, 5 times").arg(list.shown().size()));
    // A device number typed, then taken away again: the list of one device's runs and of all.
    auto *deviceBox = list.findChild<QLineEdit *>(QStringLiteral("Ed_HistoryDevice"));
    std::vector<double> picked;
    for (int pass = 0; pass < 6; ++pass) {
        const QString id = pass % 2 == 0 ? QStringLiteral("UNIT-%1").arg(pass) : QString();
        const std::vector<double> more = lateWhile([&] { deviceBox->setText(id); });
        picked.insert(picked.end(), more.begin(), more.end());
    }
    tell("  a device picked and taken away: late at most", picked,
         QStringLiteral("3 times each; %1 runs listed at the end").arg(list.shown().size()));
    // The trend plot of every run listed, painted as the window paints it.
    std::vector<double> paints;
    QImage plotImage(list.trendPlot()->size(), QImage::Format_ARGB32_Premultiplied);
    for (int pass = 0; pass < 9; ++pass) {
        const auto t1 = bench::Clock::now();
        list.trendPlot()->render(&plotImage);
        paints.push_back(bench::secondsSince(t1) * 1000.0);
    }
    bench::figure("  the trend plot painted, median", bench::quantile(paints, 0.5), "ms",
                  QStringLiteral("%1 runs, %2 × %3 px")
                      .arg(list.trendPlot()->points().size())
                      .arg(plotImage.width())
                      .arg(plotImage.height()));
    return 0;
}
