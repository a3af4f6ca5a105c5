// Travel-time statistics at a run's full size: recording a move (time and memory), a line of the
// move file from the first to the millionth, the table's refresh with a million moves over 35
// commands, and the plot's redraw with a million points.
//   bench_stats [--quick]     (--quick: 100,000 moves instead of 1,000,000)
#include "benchutil.h"

#include "run/liverun.h"
#include "rundata/csvline.h"
#include "stats/statswindow.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QtCharts/QChartView>

#include <cmath>
#include <random>

namespace {

constexpr int kRows = 35;

// A run's moves: 35 distinct motions in turn, travel times around a second with noise and drift.
std::vector<MoveRecord> makeRun() {
    std::vector<MoveRecord> run(kRows);
    for (int i = 0; i < kRows; ++i) {
        // The pair of numbers makes each name distinct: i = 0 gives (1, 1), i = 13 gives (2, 2)
        // and i = 34 gives (11, 3). Boxes 0 and 1 repeat the same two numbers.
        run[std::size_t(i)].name = QStringLiteral("모션(%1, %2, 7, 0)").arg(i % 12 + 1).arg(i / 12 + 1);
        run[std::size_t(i)].boxes[0] = QString::number(i % 12 + 1);
        run[std::size_t(i)].boxes[1] = QString::number(i / 12 + 1);
        run[std::size_t(i)].boxes[2] = QStringLiteral("7");
        run[std::size_t(i)].boxes[3] = QStringLiteral("R");
        run[std::size_t(i)].boxes[4] = QStringLiteral("0");
    }
    return run;
}

// Copies the motion whose turn it is and fills in what differs from move to move. The outcome and
// the times follow from i, apart from the noise drawn from rng, so the moves have to be made in
// order to come out the same again.
MoveRecord moveAt(const std::vector<MoveRecord> &kinds, std::size_t i, std::mt19937 &rng) {
    MoveRecord r = kinds[i % kinds.size()];
    r.sinceStartSeconds = double(i) * 1.2;
    r.writtenMs = 1797404947045 + qint64(i) * 1200;
    std::normal_distribution<double> noise(0.0, 0.005);
    // The drift is 0.02 s an hour. Move 999,999 starts about 333 hours in, so its travel time is
    // near 1 + 6.67 = 7.67 s; with --quick the last move is near 1.67 s.
    r.travelSeconds = 1.0 + 0.02 * r.sinceStartSeconds / 3600.0 + noise(rng);
    // Move 0 is a time-out too, which makes 1,004 of them in a million. As 997 and 35 share no
    // factor, they wander over the rows: 0, 17, 34, 16 and so on.
    r.outcome = i % 997 == 0 ? MoveRecord::Outcome::Timeout : MoveRecord::Outcome::Done;
    return r;
}

double microsPer(bench::Clock::time_point t0, std::size_t n) {
    return bench::secondsSince(t0) * 1e6 / double(n);
}

} // namespace

int main(int argc, char **argv) {
    bench::prepareApplication();
    QApplication app(argc, argv);
    const std::size_t n = bench::hasFlag(argc, argv, "--quick") ? 100000 : 1000000;
    const std::vector<MoveRecord> kinds = makeRun();
    std::mt19937 rng(7);
    std::vector<MoveRecord> moves;
    // All moves are made up front, so that the timed loops below contain no random numbers or
    // string building.
    moves.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        moves.push_back(moveAt(kinds, i, rng));

    bench::heading("Recording a move");
    rundata::MoveTable table;
    auto t0 = bench::Clock::now();
    for (const MoveRecord &r : moves)
        table.add(r);
    bench::figure("record a move", microsPer(t0, n), "us",
                  QStringLiteral("%1 moves, %2 rows").arg(n).arg(kRows));
    bench::figure("memory a move", double(table.bytesHeld()) / double(n), "bytes",
                  QStringLiteral("array capacity"));

    bench::heading("Move file lines");
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("run.csv")));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        rundata::CsvLineFormatter format;
        // Both run sizes are multiples of this. The timing of each block divides by it, so a
        // shorter last block would read too fast.
        const std::size_t block = 10000;
        double first = 0, last = 0, formatOnly = 0;
        t0 = bench::Clock::now();
        for (std::size_t i = 0; i < block; ++i)
            format.line(moves[i]);
        formatOnly = microsPer(t0, block);
        // Taken after the formatting pass, so the CPU figure covers just the lines that are also
        // written.
        const double c0 = bench::cpuSeconds();
        for (std::size_t start = 0; start < n; start += block) {
            t0 = bench::Clock::now();
            for (std::size_t i = start; i < start + block && i < n; ++i) {
                const QByteArray line = format.line(moves[i]);
                f.write(line);
                // Without the flush most lines would only be copied into QFile's buffer, and the
                // cost of handing each one to the system would not show.
                f.flush();
            }
            const double us = microsPer(t0, block);
            if (start == 0)
                first = us;
            // Overwritten by each block, so the final one remains. A ratio to the first near 1
            // means that a line costs no more as the file grows.
            last = us;
        }
        bench::figure("line, first 10,000", first, "us", QStringLiteral("format, write and flush"));
        bench::figure("line, last 10,000", last, "us",
                      QStringLiteral("ratio last/first %1").arg(last / first, 0, 'f', 2));
        bench::figure("line, CPU time", (bench::cpuSeconds() - c0) * 1e6 / double(n), "us",
                      QStringLiteral("all lines"));
        bench::figure("formatting alone", formatOnly, "us");
        bench::figure("file size", double(f.size()) / 1e6, "MB");
    }

    bench::heading("Statistics window");
    bench::LiveWindow lw({}, false);
    stats::StatsWindow *s = lw.features.stats;
    run::LiveRun *live = lw.features.run;
    for (const MoveRecord &r : moves)
        live->addMove(r);
    // Showing, sizing and the first round of events come before the timing, so that the first
    // layout is not charged to a refresh.
    s->show();
    s->resize(900, 640);
    QApplication::processEvents();
    // Every row changed since the last refresh: the worst case of a running test.
    std::vector<double> refresh, refreshCpu;
    for (int k = 0; k < 5; ++k) {
        // The first 35 moves hold each motion once, so one pass touches every row. They are added
        // before the clocks start; judged() is called inside the timed part.
        for (int i = 0; i < kRows; ++i)
            live->addMove(moves[std::size_t(i)]);
        const double c0 = bench::cpuSeconds();
        t0 = bench::Clock::now();
        // The rows judged again where they changed, and their texts made again.
        s->model()->refresh(live->judged());
        refresh.push_back(bench::secondsSince(t0) * 1e3);
        refreshCpu.push_back((bench::cpuSeconds() - c0) * 1e3);
    }
    bench::figure("table refresh, every row new", bench::quantile(refresh, 0.5), "ms",
                  QStringLiteral("median of 5; %1 moves over %2 rows").arg(table.moves()).arg(kRows));
    bench::figure("  the same, CPU time", bench::quantile(refreshCpu, 0.5), "ms");
    // What a running test brings between two refreshes (a quarter of a second): a move or two.
    std::vector<double> oneRow;
    for (int k = 0; k < 5; ++k) {
        // Move k belongs to row k, so each of the five passes changes a different single row.
        live->addMove(moves[std::size_t(k)]);
        t0 = bench::Clock::now();
        s->model()->refresh(live->judged());
        oneRow.push_back(bench::secondsSince(t0) * 1e3);
    }
    bench::figure("table refresh, one row new", bench::quantile(oneRow, 0.5), "ms",
                  QStringLiteral("median of 5"));

    // One row with every point of the run: the window's view from "초기화" on.
    s->resetCounts();
    // Taken by value because the name is replaced, while the moves themselves stay as they were.
    // The shared name is what brings them all into one row.
    for (MoveRecord r : moves) {
        r.name = kinds[0].name;
        live->addMove(r);
    }
    // The table is brought up to date and pending events are handled here, so that the first timed
    // redraw does not carry this work.
    s->refresh();
    QApplication::processEvents();
    auto *view = s->findChild<QChartView *>();
    std::vector<double> redraw, redrawCpu, decimateOnly;
    for (int k = 0; k < 5; ++k) {
        const double c0 = bench::cpuSeconds();
        t0 = bench::Clock::now();
        // The clock runs on from here through the grab, so the redraw figure includes this step: 8
        // ms here and 20 ms after the grab would mean 12 ms of painting.
        s->replot();
        decimateOnly.push_back(bench::secondsSince(t0) * 1e3);
        // grab() paints at once into a pixmap, whereas a requested update would be painted later
        // by the event loop, outside the timing.
        const QPixmap p = view->grab();
        redraw.push_back(bench::secondsSince(t0) * 1e3);
        redrawCpu.push_back((bench::cpuSeconds() - c0) * 1e3);
    }
    bench::figure(
        "plot redraw", bench::quantile(redraw, 0.5), "ms",
        QStringLiteral("median of 5; %1 points, decimate and paint").arg(s->table().row(0).travel.size()));
    bench::figure("  the same, CPU time", bench::quantile(redrawCpu, 0.5), "ms");
    bench::figure("  of which decimation and series", bench::quantile(decimateOnly, 0.5), "ms");
    return 0;
}
