// The window as a whole, on pseudo-terminals:
// - start-up: a fresh process built as `morvik --simulate` builds itself, timed from the moment
//   it is spawned to its window shown (show() and the event loop's first pass, which paints it)
//   and to the simulated controller found (the search starts 200 ms after the window shows);
// - idle CPU of a window connected to the controller, over 60 s (getrusage);
// - the port search over 1, 4 and 16 silent ports (no controller behind any), against the
//   1000 ms the search waits for each port.
//
// --quick: 3 start-ups, 10 s idle, 1 and 4 silent ports.
//
// --latency (alone): the window thread's event-loop lateness, the time a 1 ms timer fires after
// it was due, with nothing to do and in the busy case: the statistics window open over 1,000,000
// moves and taking in a move every 100 ms, "보고서" every 2 s, the status page polled every
// 200 ms and its move file downloaded without pause, and a jump in the status list every second.
// Busy twice: the report written on the window's thread (as it was before it had a worker of
// its own) and on its worker; then busy as on the worker with the run's own move file opened
// again in a window of its own and compared with the live run in turn every 3 s, each read on the
// statistics window's worker. --latency --quick: 100,000 moves and shorter phases. --latency --why:
// also the slowest events the window's thread dispatched in each phase, and what received them.
#include "benchutil.h"

#include "app/features.h"
#include "func/func.h"
#include "journalview/lineview.h"
#include "remote/remoteview.h"
#include "report/reporter.h"
#include "rundata/csvline.h"
#include "sim/demo.h"
#include "sim/ptycontroller.h"
#include "stats/statswindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {
const QString kFound = QStringLiteral(" 통신 포트를 찾았습니다.");

using bench::Clock;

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
// Downloads one file of the status page over and over, on a thread of its own, as fast as the
// page sends it.
class Downloader {
public:
    Downloader(quint16 port, const QByteArray &token, const QByteArray &target) {
        m_thread.reset(QThread::create([this, port, token, target] {
            while (!m_stop) {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, port);
                if (!s.waitForConnected(2000))
                    return;
                s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                        "\r\nConnection: close\r\n\r\n");
                while (!m_stop && s.waitForReadyRead(2000))
                    m_bytes += quint64(s.readAll().size());
                ++m_whole;
            }
        }));
        m_thread->start();
    }
    ~Downloader() {
        m_stop = true;
        m_thread->wait();
    }
    quint64 bytes() const { return m_bytes; }
    quint64 whole() const { return m_whole; }

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<quint64> m_bytes{0}, m_whole{0};
};

// With --why: every event the window's thread dispatches is timed, and the slowest are kept with
// what received them, to tell what made the timer late.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    struct Slow {
        double ms;
        QString what;
    };
    bool timing = false;
    std::vector<Slow> slowest;

    bool notify(QObject *receiver, QEvent *event) override {
        if (!timing || m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        const Clock::time_point t0 = Clock::now();
        const int type = int(event->type());
        const QString what = describe(receiver);
        const bool result = QApplication::notify(receiver, event);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        --m_depth;
        if (ms >= 5.0)
            slowest.push_back({ms, QStringLiteral("event %1 to %2").arg(type).arg(what)});
        return result;
    }

private:
    static QString describe(QObject *o) {
        QStringList chain;
        for (int i = 0; o && i < 3; ++i, o = o->parent())
            chain << QStringLiteral("%1(%2)").arg(QLatin1String(o->metaObject()->className()),
                                                  o->objectName());
        return chain.join(QLatin1String(" < "));
    }
    int m_depth = 0;
};

void latency(bool quick, bool why) {
    bench::heading("The window thread's event-loop lateness (a 1 ms timer), idle and busy");
    const std::size_t n = quick ? 100000 : 1000000;
    const int phaseMs = quick ? 10000 : 30000;
    bench::LiveWindow lw({}, false);
    lw.w->show();
    std::mt19937 rng(7);
    auto t0 = Clock::now();
    for (std::size_t i = 0; i < n; ++i)
        emit lw.w->moveFinished(bench::syntheticMove(i, 40, rng));
    bench::figure("moves taken by the live run and the move file", bench::secondsSince(t0), "s",
                  QStringLiteral("%1 moves").arg(n));
    for (int i = 0; i < 100000; ++i)
        lw.w->addStatusLine(QStringLiteral("2026-12-17 10:00:00 줄 %1").arg(i));
    stats::StatsWindow *statsWindow = lw.features.stats;
    statsWindow->show();
    bench::runFor(500);

    remote::StatusServer &server = lw.features.remote->server();
    QString error;
    if (!server.start(QHostAddress::LocalHost, 0, &error)) {
        std::fprintf(stderr, "cannot serve the status page: %s\n", qPrintable(error));
        return;
    }
    const QString moveFile = rundata::csvPathForLog(lw.w->logFilePath());
    std::printf("  move file served: %.1f MB\n", double(QFileInfo(moveFile).size()) / 1e6);

    struct Phase {
        const char *name;
        bool busy;
        bool reportOnWindowThread;
        bool pastRuns;
    };
    const Phase phases[] = {{"idle", false, false, false},
                            {"busy, report on the window's thread (before)", true, true, false},
                            {"busy, report on its worker (now)", true, false, false},
                            {"busy, and past runs opened and compared", true, false, true}};
    std::printf("  %-48s %9s %9s %9s %9s %8s\n", "phase", "median", "p99", "p99.9", "max", "reports");
    std::size_t next = n;
    for (const Phase &phase : phases) {
        std::unique_ptr<bench::PagePoller> poller;
        std::unique_ptr<Downloader> download;
        QTimer moves, report, jump, pastRun;
        int reports = 0, pastRuns = 0;
        QPointer<stats::StatsWindow> lastOpened;
        if (phase.busy) {
            poller = std::make_unique<bench::PagePoller>(server.port(), server.token(), 200);
            download = std::make_unique<Downloader>(server.port(), server.token(), "/files/moves.csv");
            QObject::connect(&moves, &QTimer::timeout, lw.w.get(),
                             [&] { emit lw.w->moveFinished(bench::syntheticMove(next++, 40, rng)); });
            QObject::connect(&report, &QTimer::timeout, lw.w.get(), [&] {
                report::Reporter *r = lw.features.reporter;
                if (phase.reportOnWindowThread)
                    r->write();
                else
                    r->request();
                ++reports;
            });
            QObject::connect(&jump, &QTimer::timeout, lw.w.get(), [&] {
                QScrollBar *bar = lw.w->Memo_Status->verticalScrollBar();
                bar->setValue(bar->value() == bar->maximum() ? bar->minimum() : bar->maximum());
            });
            moves.start(100);
            report.start(2000);
            jump.start(1000);
        }
        // The run's own move file, read on the statistics window's worker in turn into a window of
        // its own ("불러오기") and beside the live run ("비교"); the last window opened is closed.
        QMetaObject::Connection opened;
        if (phase.pastRuns) {
            opened = QObject::connect(statsWindow, &stats::StatsWindow::fileWindowOpened, lw.w.get(),
                                      [&](stats::StatsWindow *o) {
                                          delete lastOpened;
                                          lastOpened = o;
                                      });
            QObject::connect(&pastRun, &QTimer::timeout, lw.w.get(), [&] {
                if (pastRuns++ % 2 == 0)
                    statsWindow->openInNewWindowLater(moveFile);
                else
                    statsWindow->compareWithLater(moveFile);
            });
            pastRun.start(3000);
        }
        auto *timed = why ? dynamic_cast<TimedApplication *>(QCoreApplication::instance()) : nullptr;
        if (timed) {
            timed->slowest.clear();
            timed->timing = true;
        }
        const std::vector<double> late = bench::timerLateness(phaseMs);
        if (timed) {
            timed->timing = false;
            std::sort(timed->slowest.begin(), timed->slowest.end(),
                      [](const auto &a, const auto &b) { return a.ms > b.ms; });
            for (std::size_t i = 0; i < std::min<std::size_t>(timed->slowest.size(), 12); ++i)
                std::printf("      %8.1f ms  %s\n", timed->slowest[i].ms,
                            qUtf8Printable(timed->slowest[i].what));
        }
        moves.stop();
        report.stop();
        jump.stop();
        pastRun.stop();
        QObject::disconnect(opened);
        statsWindow->waitForFiles();
        delete lastOpened;
        lw.features.reporter->waitForReports();
        std::printf("  %-48s %9.3f %9.3f %9.3f %9.3f %8d\n", phase.name, bench::quantile(late, 0.5),
                    bench::quantile(late, 0.99), bench::quantile(late, 0.999), bench::quantile(late, 1.0),
                    reports);
        if (phase.pastRuns)
            std::printf("    past runs of %zu moves asked for: %d (opened and compared in turn)\n", n,
                        pastRuns);
        if (download)
            std::printf("    the move file downloaded %llu times whole, %.0f MB in all; page answers %llu\n",
                        static_cast<unsigned long long>(download->whole()), double(download->bytes()) / 1e6,
                        static_cast<unsigned long long>(poller->answers()));
    }
    std::printf("  lateness in ms, %d s a phase; goal: max at most 16 ms (one frame) busy\n", phaseMs / 1000);
}
} // namespace

int main(int argc, char **argv) {
    const qint64 mainAt = nowNs();
    bench::prepareApplication();
    TimedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morvik"));
    if (bench::hasFlag(argc, argv, "--startup-child"))
        return startUpChild(mainAt, app);
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    if (bench::hasFlag(argc, argv, "--latency")) {
        latency(quick, bench::hasFlag(argc, argv, "--why"));
        return 0;
    }
    startUp(quick ? 3 : 9);
    idleCpu(quick ? 10 : 60);
    portSearch(quick ? std::vector<int>{1, 4} : std::vector<int>{1, 4, 16});
    return 0;
}
