// The window as a whole, on pseudo-terminals:
// - start-up: a fresh process built as `morvik --simulate` builds itself, timed from the moment
//   it is spawned to its window shown (show() and the event loop's first pass, which paints it)
//   and to the simulated controller found (the search starts 200 ms after the window shows);
// - idle CPU of a window connected to the controller, over 60 s (getrusage);
// - the port search over 1, 4 and 16 silent ports (no controller behind any), against the
//   1000 ms the search waits for each port.
//
// --quick: 3 start-ups, 10 s idle, 1 and 4 silent ports.
#include "benchutil.h"

#include "app/features.h"
#include "func/func.h"
#include "sim/demo.h"
#include "sim/ptycontroller.h"

#include <QApplication>
#include <QProcess>

#include <cstdio>

namespace {
const QString kFound = QStringLiteral(" 통신 포트를 찾았습니다.");

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(bench::Clock::now().time_since_epoch())
        .count();
}

// The child of one start-up: prints its milestones on the steady clock, which all processes
// share on Linux.
int startUpChild(qint64 mainAt, QApplication &) {
    QString path, error;
    std::unique_ptr<QObject> demo = sim::startDemoController(&path, &error);
    if (!demo)
        return 1;
    QTemporaryDir dir;
    platform::Platform p = platform::Platform::system({path});
    p.rootDir = dir.path();
    TFmMain window(std::move(p));
    attachFeatures(window);
    window.show();
    QApplication::processEvents();
    const qint64 shownAt = nowNs();
    if (!runUntil([&] { return window.Panel(2) == kFound; }, 10000))
        return 1;
    const qint64 foundAt = nowNs();
    std::printf("%lld %lld %lld\n", mainAt, shownAt, foundAt);
    return 0;
}

void startUp(int runs) {
    bench::heading("Start-up of a fresh process with the simulated controller (median)");
    std::vector<double> toMain, toShown, toFound;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        const qint64 spawnAt = nowNs();
        child.start(QCoreApplication::applicationFilePath(), {"--startup-child"});
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            std::fprintf(stderr, "start-up run %d failed\n", i);
            return;
        }
        const QList<QByteArray> t = child.readAllStandardOutput().trimmed().split(' ');
        if (t.size() != 3)
            return;
        toMain.push_back(double(t[0].toLongLong() - spawnAt) / 1e6);
        toShown.push_back(double(t[1].toLongLong() - spawnAt) / 1e6);
        toFound.push_back(double(t[2].toLongLong() - spawnAt) / 1e6);
    }
    const QString n = QStringLiteral("%1 runs").arg(runs);
    bench::figure("spawn to main() (loading Qt and the program)", bench::quantile(toMain, 0.5), "ms", n);
    bench::figure("spawn to window shown", bench::quantile(toShown, 0.5), "ms", n);
    bench::figure("spawn to controller found", bench::quantile(toFound, 0.5), "ms",
                  QStringLiteral("of which 200 ms is the start timer's wait"));
}

void idleCpu(int seconds) {
    bench::heading("Idle CPU of a window connected to the simulated controller");
    QString path, error;
    std::unique_ptr<QObject> demo = sim::startDemoController(&path, &error);
    if (!demo)
        return;
    bench::LiveWindow lw({path}, true);
    lw.w->show();
    if (!runUntil([&] { return lw.w->Panel(2) == kFound; }, 10000))
        return;
    const double cpu0 = bench::cpuSeconds();
    const auto t0 = bench::Clock::now();
    bench::runFor(seconds * 1000);
    const double wall = bench::secondsSince(t0);
    const double cpu = bench::cpuSeconds() - cpu0;
    bench::figure("CPU time over the wait", cpu * 1000, "ms",
                  QStringLiteral("over %1 s").arg(wall, 0, 'f', 1));
    bench::figure("share of one core", 100 * cpu / wall, "%");
}

void portSearch(const std::vector<int> &counts) {
    bench::heading("Port search over silent ports (the search waits 1000 ms on each)");
    for (const int count : counts) {
        sim::DeviceConfig silent;
        silent.silent = true;
        std::vector<std::unique_ptr<sim::PtyController>> ports;
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            ports.push_back(std::make_unique<sim::PtyController>(silent));
            if (!ports.back()->start())
                return;
            paths << ports.back()->path();
        }
        bench::LiveWindow lw(paths, false);
        lw.w->show();
        QApplication::processEvents();
        const auto t0 = bench::Clock::now();
        lw.w->AutoCommOpen();
        const double total = bench::secondsSince(t0);
        const QByteArray name = QStringLiteral("%1 silent port(s), total").arg(count).toUtf8();
        bench::figure(name.constData(), total * 1000, "ms",
                      QStringLiteral("%1 ms a port, %2x the time-out")
                          .arg(total * 1000 / count, 0, 'f', 1)
                          .arg(total * 1000 / (count * double(DEF_PortSearch_TmrOver)), 0, 'f', 3));
    }
}
} // namespace

int main(int argc, char **argv) {
    const qint64 mainAt = nowNs();
    bench::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morvik"));
    if (bench::hasFlag(argc, argv, "--startup-child"))
        return startUpChild(mainAt, app);
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    startUp(quick ? 3 : 9);
    idleCpu(quick ? 10 : 60);
    portSearch(quick ? std::vector<int>{1, 4} : std::vector<int>{1, 4, 16});
    return 0;
}
