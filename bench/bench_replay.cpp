// A past run opened again: a move file of a million moves (about 72 MB) into a statistics window
// of its own, to a full table and plot, with the process memory it takes a move; and a second
// run of the same size laid beside it. Then the same run opened from "지난 실행" and its "보고서"
// written, each once on the window's thread (as before they had workers) and once on their
// workers, with the lateness of a 1 ms timer on the window's thread meanwhile.
//   bench_replay [--quick]     (--quick: 100,000 moves instead of 1,000,000)
#include "benchutil.h"

#include "history/historywindow.h"
#include "report/filereporter.h"
#include "run/runfile.h"
#include "run/runrecord.h"
#include "rundata/csvline.h"
#include "rundata/movefile.h"
#include "rundata/movestats.h"
#include "stats/readyrun.h"
#include "stats/statswindow.h"
#include "stats/travelplot.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QtCharts/QChartView>

#include <cstdio>
#include <random>

namespace {

constexpr int kRows = 35;

// Writes a run of n moves over 35 motions of the table, a move every 1.2 s, travel times around
// a second with noise and drift, a time-out now and then.
bool writeRun(const QString &path, std::size_t n, unsigned seed) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(rundata::kCsvHeader);
    rundata::CsvLineFormatter format;
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.005);
    MoveRecord r;
    r.kind = rundata::MoveKind::Motion;
    r.source = MoveRecord::Source::Self;
    QByteArray block;
    for (std::size_t i = 0; i < n; ++i) {
        const int k = int(i % kRows);
        r.motion = k / 5 + 1;
        r.step = k % 5 + 1;
        r.boxes[0] = QString::number(k % 12 + 1);
        r.boxes[1] = QString::number(k / 12 + 1);
        r.boxes[2] = QStringLiteral("7");
        r.boxes[3] = QStringLiteral("R");
        r.boxes[4] = QStringLiteral("0");
        r.name = QStringLiteral("모션(%1, %2, 7, 0)").arg(r.boxes[0], r.boxes[1]);
        r.sinceStartSeconds = 10.0 + double(i) * 1.2;
        r.writtenMs = 1797404947045 + qint64(i) * 1200;
        r.travelSeconds = 1.0 + 0.02 * r.sinceStartSeconds / 3600.0 + noise(rng);
        r.outcome = i % 997 == 0 ? MoveRecord::Outcome::Timeout : MoveRecord::Outcome::Done;
        block += format.line(r);
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
    return true;
}

// The process's resident memory and its peak, in bytes (Linux); 0 where unknown.
struct Memory {
    double rss = 0, peak = 0;
};
Memory memory() {
    Memory m;
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2 && parts[0] == "VmRSS:")
            m.rss = parts[1].toDouble() * 1024;
        if (parts.size() >= 2 && parts[0] == "VmHWM:")
            m.peak = parts[1].toDouble() * 1024;
    }
    return m;
}

// Lowers the peak mark to the present, where the system lets a process do so.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace

int main(int argc, char **argv) {
    bench::prepareApplication();
    QApplication app(argc, argv);
    const std::size_t n = bench::hasFlag(argc, argv, "--quick") ? 100000 : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("M270301_080000.csv"));
    const QString other = dir.filePath(QStringLiteral("M270201_080000.csv"));
    if (!writeRun(path, n, 7) || !writeRun(other, n, 8)) {
        std::fprintf(stderr, "cannot write the move files\n");
        return 1;
    }

    bench::heading("Opening a move file");
    bench::figure("file size", double(QFileInfo(path).size()) / 1e6, "MB",
                  QStringLiteral("%1 moves over %2 rows").arg(n).arg(kRows));
    // The window itself first, so that its fixed cost is not counted a move.
    auto *w = new stats::StatsWindow();
    w->resize(960, 680);
    w->show();
    QApplication::processEvents();
    resetPeak();
    const Memory before = memory();
    const double c0 = bench::cpuSeconds();
    auto t0 = bench::Clock::now();
    QString error;
    if (!w->openFile(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double read = bench::secondsSince(t0);
    // The full table and the plot as the screen shows them.
    QApplication::processEvents();
    w->grab();
    const double shown = bench::secondsSince(t0);
    const double cpu = bench::cpuSeconds() - c0;
    const Memory after = memory();
    bench::figure("open to full table and plot", shown * 1e3, "ms",
                  QStringLiteral("goal at 1,000,000 moves: 1500 ms or less"));
    bench::figure("  of which reading the file", read * 1e3, "ms",
                  QStringLiteral("%1 MB/s").arg(double(QFileInfo(path).size()) / 1e6 / read, 0, 'f', 0));
    bench::figure("  the same, CPU time", cpu * 1e3, "ms");
    bench::figure("memory a move", (after.rss - before.rss) / double(n), "bytes",
                  QStringLiteral("resident growth; goal 40 bytes or less"));
    if (after.peak > 0 && before.rss > 0)
        bench::figure("  at the peak of the reading", (after.peak - before.rss) / double(n), "bytes",
                      QStringLiteral("high-water mark"));
    bench::figure("  held for the travel times", double(w->table().bytesHeld()) / double(n), "bytes",
                  QStringLiteral("array capacity"));

    // The reader by itself, the records dropped: what the table and the window add is the rest.
    {
        rundata::MoveFileSummary summary;
        const double r0 = bench::cpuSeconds();
        rundata::readMoveFile(
            path, [](const MoveRecord &) {}, &summary);
        bench::figure("  the reader alone, CPU time", (bench::cpuSeconds() - r0) * 1e3, "ms",
                      QStringLiteral("%1 records, %2 lines unreadable")
                          .arg(summary.records)
                          .arg(summary.unreadableLines.size()));
        // The same into a table of its own: what counting the records into rows adds.
        rundata::MoveTable table;
        const double t0 = bench::cpuSeconds();
        rundata::readMoveFile(
            path, [&table](const MoveRecord &r) { table.add(r); }, &summary);
        bench::figure("  the reader into a table, CPU time", (bench::cpuSeconds() - t0) * 1e3, "ms",
                      QStringLiteral("%1 rows").arg(table.rowCount()));
    }

    bench::heading("Comparing with a second run");
    t0 = bench::Clock::now();
    if (!w->compareWith(other, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QApplication::processEvents();
    w->grab();
    bench::figure("second run read and laid beside", bench::secondsSince(t0) * 1e3, "ms",
                  QStringLiteral("%1 moves").arg(n));
    delete w;

    // The same on the window's worker, as the buttons do it: how late a 1 ms timer on the window's
    // thread is meanwhile, and the time to a full table and plot.
    const auto lateWhile = [](stats::StatsWindow &asked, const QString &what, const auto &shownBy) {
        auto t = bench::Clock::now();
        std::vector<double> late = bench::timerLateness(600000, [&] { return asked.filesPending() == 0; });
        // The window shown is laid out and painted by the event loop.
        shownBy()->grab();
        const double full = bench::secondsSince(t);
        const std::vector<double> painting = bench::timerLateness(500);
        late.insert(late.end(), painting.begin(), painting.end());
        bench::figure(qUtf8Printable(what), full * 1e3, "ms", QStringLiteral("to a full table and plot"));
        bench::figure("  the window's thread late at most", bench::quantile(late, 1.0), "ms",
                      QStringLiteral("a 1 ms timer; p99 %1 ms").arg(bench::quantile(late, 0.99), 0, 'f', 2));
    };
    {
        bench::heading("Opened and compared on the window's worker");
        auto *asking = new stats::StatsWindow();
        asking->resize(960, 680);
        asking->show();
        bench::runFor(300);
        stats::StatsWindow *opened = nullptr;
        QObject::connect(asking, &stats::StatsWindow::fileWindowOpened, asking,
                         [&opened](stats::StatsWindow *o) { opened = o; });
        asking->openInNewWindowLater(path);
        lateWhile(*asking, QStringLiteral("\"불러오기\" of %1 moves").arg(n), [&] { return opened; });
        if (!opened) {
            std::fprintf(stderr, "the run was not opened\n");
            return 1;
        }
        bench::runFor(300);
        opened->compareWithLater(other);
        lateWhile(*opened, QStringLiteral("\"비교\" with %1 moves").arg(n), [&] { return opened; });
        opened->reloadLater();
        lateWhile(*opened, QStringLiteral("\"다시 읽기\""), [&] { return opened; });
        delete asking;
    }

    bench::heading("A past run opened from the list of past runs, and its report");
    // The run's record beside its move file, so that the list holds it.
    {
        run::RunFacts facts;
        facts.log = QStringLiteral("M270301_080000.TXT");
        facts.startedMs = 1797404947045;
        QFile record(dir.filePath(QStringLiteral("M270301_080000.json")));
        if (!record.open(QIODevice::WriteOnly) ||
            record.write(run::runRecordJson(facts, run::Judged(), run::Criteria())) < 0) {
            std::fprintf(stderr, "cannot write the run record\n");
            return 1;
        }
    }
    history::HistoryWindow list;
    list.openFolder(dir.path());
    list.show();
    QApplication::processEvents();
    t0 = bench::Clock::now();
    stats::StatsWindow *synchronous = list.openRun(0, &error);
    if (!synchronous) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    synchronous->show();
    QApplication::processEvents();
    synchronous->grab();
    bench::figure("run opened on the window's thread (before)", bench::secondsSince(t0) * 1e3, "ms",
                  QStringLiteral("the window's thread held all along"));
    delete synchronous;
    // What is left on the window's thread: a window made for the run read and made ready to
    // show (as the worker makes it), shown and painted.
    {
        std::unique_ptr<run::RunFile> file = run::readRunFile(path, &error);
        stats::makeReadyToShow(*file, run::Criteria());
        t0 = bench::Clock::now();
        stats::StatsWindow *shown = stats::StatsWindow::ofPastRun(std::move(file), &list);
        const double made = bench::secondsSince(t0);
        shown->show();
        QApplication::processEvents();
        const double laidOut = bench::secondsSince(t0);
        shown->grab();
        bench::figure("  of which showing the run read", bench::secondsSince(t0) * 1e3, "ms",
                      QStringLiteral("left on the window's thread"));
        bench::figure("    the window made, the run taken in", made * 1e3, "ms");
        bench::figure("    shown and laid out", (laidOut - made) * 1e3, "ms");
        bench::figure("    painted", (bench::secondsSince(t0) - laidOut) * 1e3, "ms");
        delete shown;
    }
    // The timer's lateness with nothing to do: what the machine adds.
    bench::figure("the window's thread idle, late at most", bench::quantile(bench::timerLateness(2000), 1.0),
                  "ms", QStringLiteral("a 1 ms timer over 2 s"));
    // How late a 1 ms timer on the window's thread was while the worker worked, and the CPU time
    // the window's thread took meanwhile (a lateness beyond it is the machine's, not the window's).
    const auto tellLateness = [](const std::vector<double> &late, double cpuSeconds) {
        bench::figure("  the window's thread late at most", bench::quantile(late, 1.0), "ms",
                      QStringLiteral("a 1 ms timer; p99 %1 ms").arg(bench::quantile(late, 0.99), 0, 'f', 2));
        bench::figure("  the window's thread's CPU meanwhile", cpuSeconds * 1e3, "ms",
                      QStringLiteral("the timer's own included"));
    };
    t0 = bench::Clock::now();
    double cpu0 = bench::threadCpuSeconds();
    list.openRunLater(0);
    std::vector<double> late = bench::timerLateness(600000, [&] { return list.filesPending() == 0; });
    const double opened = bench::secondsSince(t0);
    // The window shown is painted by the event loop.
    const std::vector<double> painting = bench::timerLateness(500);
    late.insert(late.end(), painting.begin(), painting.end());
    bench::figure("run opened on the list's worker (now)", opened * 1e3, "ms", QStringLiteral("until shown"));
    tellLateness(late, bench::threadCpuSeconds() - cpu0);
    const QList<stats::StatsWindow *> shownRuns = list.findChildren<stats::StatsWindow *>();
    if (shownRuns.size() != 1) {
        std::fprintf(stderr, "the run was not opened\n");
        return 1;
    }
    // Its button and notice laid out and painted before anything is timed.
    auto *reporter = new report::FileReporter(*shownRuns.first());
    bench::runFor(500);
    t0 = bench::Clock::now();
    reporter->write();
    bench::figure("report on the window's thread (before)", bench::secondsSince(t0) * 1e3, "ms",
                  QStringLiteral("asked and waited for"));
    t0 = bench::Clock::now();
    cpu0 = bench::threadCpuSeconds();
    reporter->request();
    const double asked = bench::secondsSince(t0);
    late = bench::timerLateness(600000, [&] { return reporter->pending() == 0; });
    bench::figure("report on its worker (now)", bench::secondsSince(t0) * 1e3, "ms",
                  QStringLiteral("until written; %1").arg(reporter->notice()->text().left(8)));
    bench::figure("  asking, on the window's thread", asked * 1e3, "ms");
    tellLateness(late, bench::threadCpuSeconds() - cpu0);
    return 0;
}
