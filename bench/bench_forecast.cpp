// The forecast of wear at a run's full size: a million completed moves over 200 rows, every row
// with a travel-time limit, forecast as a live refresh does it (the best and the median of a few
// passes, one workspace reused across rows and passes).
//   bench_forecast [--quick]     (--quick: 100,000 moves)
#include "benchutil.h"

#include "forecast/forecast.h"
#include "rundata/movestats.h"

#include <random>

int main(int argc, char **argv) {
    constexpr std::size_t kRows = 200;
    const std::size_t n = bench::hasFlag(argc, argv, "--quick") ? 100000 : 1000000;
    // The moves of a run taken in turn by 200 rows, a move every 0.26 s (72 hours for a million),
    // travel times around a second drifting by 2 %/h with noise.
    std::vector<std::vector<float>> at(kRows), travel(kRows);
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) * 0.26;
        const double v = (1.0 + 0.02 * t / 3600.0) * (1.0 + noise(rng));
        at[i % kRows].push_back(rundata::fromMilliseconds(rundata::toMilliseconds(t)));
        travel[i % kRows].push_back(rundata::fromMilliseconds(rundata::toMilliseconds(v)));
    }
    forecast::TravelLimits limits;
    limits.medianMaxS = 3.0;
    limits.p99MaxS = 3.5;

    bench::heading("Forecast of wear");
    forecast::Workspace ws;
    std::vector<double> passes, cpu;
    std::size_t crossings = 0;
    for (int pass = 0; pass < 9; ++pass) {
        crossings = 0;
        const auto t0 = bench::Clock::now();
        const double c0 = bench::cpuSeconds();
        for (std::size_t r = 0; r < kRows; ++r) {
            const forecast::Forecast f =
                forecast::forecastRow(at[r].data(), travel[r].data(), at[r].size(), limits, 0, ws);
            crossings += f.state == forecast::State::Crossing ? 1 : 0;
        }
        passes.push_back(bench::secondsSince(t0) * 1000.0);
        cpu.push_back((bench::cpuSeconds() - c0) * 1000.0);
    }
    const QString note =
        QStringLiteral("%1 moves, %2 rows, %3 with a crossing").arg(n).arg(kRows).arg(crossings);
    bench::figure("forecast of every row, best", bench::quantile(passes, 0.0), "ms", note);
    bench::figure("forecast of every row, median", bench::quantile(passes, 0.5), "ms");
    // On a loaded machine the wall clock counts other processes' turns too.
    bench::figure("forecast of every row, CPU time, best", bench::quantile(cpu, 0.0), "ms");
    return 0;
}
