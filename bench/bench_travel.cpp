// Accuracy of the travel time the window shows, over a pseudo-terminal: the simulated controller,
// on a thread of its own, holds each motion reply for a known time, to within microseconds on the
// steady clock; the window measures from writing the command to decoding the reply. Per move, the
// measured time minus the hold splits into what the simulator took beyond the hold (from taking
// the command to writing the reply) and what Morvik adds: the command's way out (written to
// taken by the controller) and the reply's way in (written to stamped). Beside Morvik, in
// alternating blocks of the same run, the line alone: the same kind of pseudo-terminal and
// simulator driven by a plain write() and poll(), which is what the machine, the terminal and the
// simulator's thread cost any program. Medians and 99th percentiles of both, both ways, at each
// hold, and whether Morvik's stay within the line's own (p99 + 0.5 ms, median + 0.1 ms). Also:
// whether the driver's low-latency mode that the serial port asks for takes effect on a
// pseudo-terminal.
//
// Default: holds of 10, 50 and 200 ms, 10 blocks of 100 moves each for Morvik and the line alone
// (1,000 moves a hold each). --holds 10,1200: other holds. --quick: 4 blocks of 25 at 10 and
// 50 ms, for development. --page: only the comparison with the status page served and polled.
// --busy: only the comparison with the window's thread kept busy.
#include "benchutil.h"

#include "platform/pty.h"
#include "remote/remoteview.h"
#include "sim/ptycontroller.h"

#include <QApplication>
#include <QRegularExpression>
#include <QThread>

#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

struct Hold {
    int ms;
    int moves;
};

// The low-latency request of the serial port, made on a pseudo-terminal's slave.
QString lowLatencyOnPty() {
#if defined(Q_OS_LINUX)
    platform::PtyMaster pty;
    if (!pty.open())
        return QStringLiteral("no pseudo-terminal");
    const int fd = ::open(QFile::encodeName(pty.slavePath()).constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return QStringLiteral("cannot open the slave");
    serial_struct ss{};
    QString result;
    if (::ioctl(fd, TIOCGSERIAL, &ss) != 0) {
        result = QStringLiteral("refused (TIOCGSERIAL: %1): no effect")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
    } else {
        ss.flags |= ASYNC_LOW_LATENCY;
        result = ::ioctl(fd, TIOCSSERIAL, &ss) == 0 ? QStringLiteral("accepted")
                                                    : QStringLiteral("refused (TIOCSSERIAL: %1)")
                                                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(fd);
    return result;
#else
    return QStringLiteral("not Linux");
#endif
}

// The seconds a completion line shows: "...이동 완료(01.23 sec)".
double shownSeconds(const QString &line) {
    static const QRegularExpression re(QStringLiteral("\\((\\d+\\.\\d+) sec\\)$"));
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

qsizetype lines(const LineView *list) {
    return list->lineCount();
}

// The simulated controller on a thread of its own, as a real controller runs beside the
// program: the window's work after a click does not delay it.
class ControllerThread {
public:
    explicit ControllerThread(const sim::DeviceConfig &config) {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [&] {
                m_plate = std::make_unique<sim::PtyController>(config);
                m_ok = m_plate->start(&m_error);
                m_plate->setPreciseHold(true);
                m_plate->onWritten = [this](const QByteArray &) { m_writtenAt = now(); };
                // When the controller takes each command, on the window's counter (steady clock).
                m_plate->device().onCommand = [this](const QByteArray &frame) {
                    m_commandAt = now();
                    if (frame.size() <= 3) // a request, not a motion
                        return;
                    std::lock_guard<std::mutex> lock(m_frameMutex);
                    m_frame = frame;
                };
            },
            Qt::BlockingQueuedConnection);
    }
    ~ControllerThread() {
        QMetaObject::invokeMethod(
            &m_context, [&] { m_plate.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString path() const { return m_plate->path(); }
    qint64 commandAt() const { return m_commandAt; }
    // When the controller last wrote to the line, on the same clock.
    qint64 writtenAt() const { return m_writtenAt; }
    // The last motion frame the controller took, as it came over the line.
    QByteArray lastFrame() const {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        return m_frame;
    }

    static qint64 now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(bench::Clock::now().time_since_epoch())
            .count();
    }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<sim::PtyController> m_plate;
    bool m_ok = false;
    QString m_error;
    std::atomic<qint64> m_commandAt{0};
    std::atomic<qint64> m_writtenAt{0};
    mutable std::mutex m_frameMutex;
    QByteArray m_frame;
};

sim::DeviceConfig configFor(int holdMs) {
    sim::DeviceConfig config;
    config.baseMs = holdMs; // every move takes exactly the hold, however far it goes
    config.stepMs = 0;
    config.latencyMs = 1;
    return config;
}

// A window connected to a simulated controller on a pseudo-terminal whose every move takes exactly
// the hold, and the moves it makes through its motion buttons.
class TravelBench {
public:
    explicit TravelBench(int holdMs) : m_holdMs(holdMs), m_plate(configFor(holdMs)) {}
    const ControllerThread &plate() const { return m_plate; }

    bool open() {
        if (!m_plate.ok()) {
            std::fprintf(stderr, "no pseudo-terminal: %s\n", qPrintable(m_plate.error()));
            return false;
        }
        m_lw = std::make_unique<bench::LiveWindow>(QStringList{m_plate.path()}, false);
        TFmMain *w = window();
        w->show();
        w->CommPSearch();
        w->Bt_ComOpenClick(w->Bt_ComOpen);
        w->Tmr_MRun->setEnabled(true);
        if (!w->VaComm1->Active()) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(m_plate.path()));
            return false;
        }
        return true;
    }

    TFmMain *window() const { return m_lw->w.get(); }
    remote::RemoteView *remote() const { return m_lw->features.remote; }

    // Notes when the window's thread gets round to received bytes (connected after the window's
    // own handler): where a reply was stamped before the port was read on a thread of its own.
    void noteHandling() {
        QObject::connect(window()->VaComm1, &platform::SerialPort::RxChar, window(), [this] {
            if (m_handledAt == 0)
                m_handledAt = window()->clock().counter();
        });
    }
    void clearHandling() { m_handledAt = 0; }
    // Morvik's added time had the reply been stamped when the window's thread took it.
    double morvikIfStampedOnHandling() const {
        return outbound() + double(m_handledAt - m_plate.writtenAt()) / 1e6;
    }

    // One move, alternately motion 5 and motion 12; false when its completion does not come.
    bool move(int i) {
        TFmMain *w = window();
        QPushButton *buttons[2] = {w->Bt_Mot05, w->Bt_Mot12};
        const qsizetype linesBefore = lines(w->Memo_Time);
        w->Bt_Mot01Click(buttons[i % 2]);
        m_clickDone = w->clock().counter();
        const bool done =
            runUntil([&] { return lines(w->Memo_Time) >= linesBefore + 2 && w->Bt_Mot05->isEnabled(); },
                     m_holdMs + 5000);
        if (!done) {
            std::fprintf(stderr, "move %d at %d ms: no completion (%s | %s | enabled %d)\n", i, m_holdMs,
                         qUtf8Printable(w->Panel(2)), qUtf8Printable(w->Memo_Time->text()),
                         int(w->Bt_Mot05->isEnabled()));
            return false;
        }
        return true;
    }

    // The last move's figures, in ms.
    double measured() const { return window()->_Tick_Time * 1000.0 - m_holdMs; }
    double outbound() const { return double(m_plate.commandAt() - window()->_Tick_Start) / 1e6; }
    double inbound() const { return double(window()->_Tick_Stop - m_plate.writtenAt()) / 1e6; }
    double simulator() const { return double(m_plate.writtenAt() - m_plate.commandAt()) / 1e6 - m_holdMs; }
    double morvik() const { return outbound() + inbound(); }
    // How long the window's thread went on with the click after writing the command.
    double clickAfterWrite() const { return double(m_clickDone - window()->_Tick_Start) / 1e6; }
    // True when the controller took the command only after the click was done.
    bool takenAfterClick() const { return m_plate.commandAt() > m_clickDone; }
    double shown() const {
        const TFmMain *w = window();
        return shownSeconds(w->Memo_Time->line(w->Memo_Time->lineCount() - 1)) * 1000.0 - m_holdMs;
    }

private:
    int m_holdMs;
    ControllerThread m_plate;
    std::unique_ptr<bench::LiveWindow> m_lw;
    qint64 m_handledAt = 0;
    qint64 m_clickDone = 0;
};

// The line alone, without Morvik: the same kind of pseudo-terminal and the same simulated
// controller on its own thread, driven from this thread by a plain write() of the frame Morvik
// sends and a poll() for the reply. Its way out (written to taken by the controller) and way in
// (written by the controller to readable here) are what the machine, the terminal and the
// simulator's thread cost any program; Morvik's own share is what it takes beyond them.
struct LineFigures {
    std::vector<double> out, in;
};

bool lineAlone(int holdMs, const QByteArray &frame, int moves, int workAfterWriteUs, LineFigures *figures) {
#if defined(Q_OS_LINUX)
    ControllerThread plate(configFor(holdMs));
    if (!plate.ok())
        return false;
    const int fd = ::open(QFile::encodeName(plate.path()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B19200);
    ::tcsetattr(fd, TCSANOW, &tio);
    char buffer[256];
    bool ok = true;
    for (int i = 0; i < moves && ok; ++i) {
        const qint64 before = plate.writtenAt();
        ok = ::write(fd, frame.constData(), size_t(frame.size())) == frame.size();
        const qint64 written = ControllerThread::now();
        // As the window does after writing a command (its journal line, the panel, the log file),
        // this thread may stay busy for a while before it waits for the reply.
        const auto until = bench::Clock::now() + std::chrono::microseconds(workAfterWriteUs);
        while (bench::Clock::now() < until) {
        }
        // Wait for the reply written after the hold: earlier replies (none in this setup) are
        // read and passed over.
        const auto deadline = bench::Clock::now() + std::chrono::milliseconds(holdMs + 5000);
        bool done = false;
        while (ok && !done && bench::Clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const qint64 readable = ControllerThread::now();
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
            // The controller notes its write just after making it: wait for the note.
            const auto noteBy = bench::Clock::now() + std::chrono::milliseconds(100);
            while (plate.writtenAt() == before && bench::Clock::now() < noteBy) {
            }
            const qint64 replied = plate.writtenAt();
            if (replied != before && replied - plate.commandAt() >= qint64(holdMs) * 1000000) {
                figures->out.push_back(double(plate.commandAt() - written) / 1e6);
                figures->in.push_back(double(readable - replied) / 1e6);
                done = true;
            }
        }
        ok = ok && done;
    }
    ::close(fd);
    return ok;
#else
    Q_UNUSED(holdMs);
    Q_UNUSED(frame);
    Q_UNUSED(moves);
    Q_UNUSED(workAfterWriteUs);
    Q_UNUSED(figures);
    return false;
#endif
}

// The load average over the last minute, as /proc/loadavg gives it ("?" where there is none).
QByteArray loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    return f.readAll().split(' ').value(0);
}

// A move's way out, way back, and the two together, in ms.
struct Ways {
    std::vector<double> out, in, both;
    void add(double o, double i) {
        out.push_back(o);
        in.push_back(i);
        both.push_back(o + i);
    }
};

// Morvik and the line alone in turn at one hold: blocks of moves through the window, each followed
// by as many moves of the line alone, so that whatever the machine's moment adds falls on both
// alike. Prints each block, the two side by side both ways, and the goals met or not.
bool measureAgainstLine(const Hold &hold, int blocks) {
    TravelBench bench(hold.ms);
    if (!bench.open())
        return false;
    const QByteArray loadBefore = loadAverage();
    Ways morvik, line;
    std::vector<double> measured, simulator, shown, clickAfter;
    int takenAfterClick = 0;
    int move = 0;
    for (int block = 0; block < blocks; ++block) {
        Ways mine;
        for (int i = 0; i < hold.moves; ++i, ++move) {
            if (!bench.move(move))
                return false;
            mine.add(bench.outbound(), bench.inbound());
            morvik.add(bench.outbound(), bench.inbound());
            measured.push_back(bench.measured());
            simulator.push_back(bench.simulator());
            shown.push_back(bench.shown());
            clickAfter.push_back(bench.clickAfterWrite());
            takenAfterClick += bench.takenAfterClick() ? 1 : 0;
        }
        LineFigures alone;
        if (!lineAlone(hold.ms, bench.plate().lastFrame(), hold.moves, 0, &alone)) {
            std::fprintf(stderr, "the line alone: no reply\n");
            return false;
        }
        Ways theirs;
        for (size_t i = 0; i < alone.out.size(); ++i) {
            theirs.add(alone.out[i], alone.in[i]);
            line.add(alone.out[i], alone.in[i]);
        }
        std::printf("    block %2d: Morvik median %.3f p99 %.3f ms | line alone median %.3f p99 %.3f ms\n",
                    block + 1, bench::quantile(mine.both, 0.5), bench::quantile(mine.both, 0.99),
                    bench::quantile(theirs.both, 0.5), bench::quantile(theirs.both, 0.99));
        std::fflush(stdout);
    }
    std::printf("  hold %d ms: %d blocks of %d moves each, Morvik and the line alone in turn "
                "(load average %s before, %s after)\n",
                hold.ms, blocks, hold.moves, loadBefore.constData(), loadAverage().constData());
    std::printf("  %-40s %10s %12s %14s\n", "(ms)", "Morvik", "line alone", "Morvik - line");
    auto row = [](const char *name, const std::vector<double> &a, const std::vector<double> &b, double q) {
        const double x = bench::quantile(a, q), y = bench::quantile(b, q);
        std::printf("  %-40s %10.3f %12.3f %+14.3f\n", name, x, y, x - y);
    };
    row("command out (written to taken), median", morvik.out, line.out, 0.5);
    row("command out (written to taken), p99", morvik.out, line.out, 0.99);
    row("reply back (written to stamped), median", morvik.in, line.in, 0.5);
    row("reply back (written to stamped), p99", morvik.in, line.in, 0.99);
    row("both ways, median", morvik.both, line.both, 0.5);
    row("both ways, p99", morvik.both, line.both, 0.99);
    row("both ways, max", morvik.both, line.both, 1.0);
    auto goal = [](const char *name, double mine, double limit) {
        std::printf("  %-40s %10.3f <= %9.3f   %s\n", name, mine, limit, mine <= limit ? "met" : "NOT MET");
    };
    goal("goal: p99 <= line's p99 + 0.5 ms", bench::quantile(morvik.both, 0.99),
         bench::quantile(line.both, 0.99) + 0.5);
    goal("goal: median <= line's median + 0.1 ms", bench::quantile(morvik.both, 0.5),
         bench::quantile(line.both, 0.5) + 0.1);
    bench::figure("    Morvik: measured minus hold, median", bench::quantile(measured, 0.5), "ms");
    bench::figure("    Morvik: measured minus hold, p99", bench::quantile(measured, 0.99), "ms");
    bench::figure("    simulator beyond the hold, median", bench::quantile(simulator, 0.5), "ms");
    bench::figure("    simulator beyond the hold, p99", bench::quantile(simulator, 0.99), "ms");
    bench::figure("    shown (00.00 sec) minus hold, median", bench::quantile(shown, 0.5), "ms");
    bench::figure("    shown (00.00 sec) minus hold, max", bench::quantile(shown, 1.0), "ms");
    bench::figure("    the click's work after the write, median", bench::quantile(clickAfter, 0.5), "ms");
    bench::figure("    command taken only after the click was done", 100.0 * takenAfterClick / double(move),
                  "%");
    return true;
}

// Morvik's added time without and with the status page served and a viewer on a thread of its own
// polling it every periodMs: blocks of moves alternate between the two in one window on one
// port, so that whatever a window, a port or the machine's moment adds falls on both alike.
bool measurePage(const Hold &hold, int blocks, int periodMs) {
    TravelBench bench(hold.ms);
    if (!bench.open())
        return false;
    remote::RemoteView *view = bench.remote();
    std::vector<double> without, with;
    int move = 0;
    for (int block = 0; block < 2 * blocks; ++block) {
        const bool serve = block % 2 == 1;
        std::unique_ptr<bench::PagePoller> viewer;
        if (serve) {
            QString error;
            if (!view->server().start(QHostAddress::LocalHost, 0, &error)) {
                std::fprintf(stderr, "cannot serve the status page: %s\n", qPrintable(error));
                return false;
            }
            viewer =
                std::make_unique<bench::PagePoller>(view->server().port(), view->server().token(), periodMs);
        }
        std::vector<double> times, out, in;
        for (int i = 0; i < hold.moves; ++i, ++move) {
            if (!bench.move(move))
                return false;
            times.push_back(bench.morvik());
            out.push_back(bench.outbound());
            in.push_back(bench.inbound());
        }
        if (serve && viewer->answers() == 0) {
            std::fprintf(stderr, "the viewer got no answer\n");
            return false;
        }
        viewer.reset();
        view->server().stop();
        std::printf("    block %2d, %-19s median %.3f ms (way out %.3f, way in %.3f)\n", block + 1,
                    serve ? "served and polled:" : "not served:", bench::quantile(times, 0.5),
                    bench::quantile(out, 0.5), bench::quantile(in, 0.5));
        (serve ? with : without).insert((serve ? with : without).end(), times.begin(), times.end());
    }
    const double a = bench::quantile(without, 0.5), b = bench::quantile(with, 0.5);
    std::printf("  hold %d ms, %d blocks of %d moves each way, one window and port\n", hold.ms, blocks,
                hold.moves);
    bench::figure("    Morvik's added time, median, not served", a, "ms");
    bench::figure("    Morvik's added time, median, served and polled", b, "ms");
    bench::figure("    difference (served minus not)", b - a, "ms", QStringLiteral("target: at most 0.1 ms"));
    bench::figure("    Morvik's added time, p90, not served", bench::quantile(without, 0.9), "ms");
    bench::figure("    Morvik's added time, p90, served and polled", bench::quantile(with, 0.9), "ms");
    return true;
}

// Morvik's added time with the window's thread idle and busy: blocks of moves alternate between
// the two in one window on one port. Busy, a timer on the window's thread takes 5 to 40 ms of it
// every 100 ms (drawn from a fixed seed), as a report written, a statistics refresh over a long
// run or a file served would. Beside each figure, the time the same move would have read had its
// reply been stamped when the window's thread took the bytes rather than where they arrived.
bool measureBusy(const Hold &hold, int blocks) {
    TravelBench bench(hold.ms);
    if (!bench.open())
        return false;
    bench.noteHandling();
    std::mt19937 draw(20261217);
    QTimer busy;
    busy.setInterval(100);
    QObject::connect(&busy, &QTimer::timeout, bench.window(), [&draw] {
        const auto until = bench::Clock::now() + std::chrono::milliseconds(5 + int(draw() % 36));
        while (bench::Clock::now() < until) {
        }
    });
    std::vector<double> idle, loaded, idleOld, loadedOld;
    // The two ways of each move, to tell where a tail lies.
    std::vector<double> idleOut, idleIn, loadedOut, loadedIn;
    LineFigures line, lineWorking;
    int move = 0;
    for (int block = 0; block < 2 * blocks; ++block) {
        const bool isBusy = block % 2 == 1;
        if (isBusy)
            busy.start();
        std::vector<double> times;
        for (int i = 0; i < hold.moves; ++i, ++move) {
            bench.clearHandling();
            if (!bench.move(move))
                return false;
            times.push_back(bench.morvik());
            (isBusy ? loadedOld : idleOld).push_back(bench.morvikIfStampedOnHandling());
            (isBusy ? loadedOut : idleOut).push_back(bench.outbound());
            (isBusy ? loadedIn : idleIn).push_back(bench.inbound());
        }
        busy.stop();
        std::printf("    block %2d, %-6s median %.3f ms, p99 %.3f ms\n", block + 1,
                    isBusy ? "busy:" : "idle:", bench::quantile(times, 0.5), bench::quantile(times, 0.99));
        (isBusy ? loaded : idle).insert((isBusy ? loaded : idle).end(), times.begin(), times.end());
        // After each pair, two blocks of the same moves on the line alone, the window left idle:
        // the writer waiting for the reply at once, and the writer busy for 3 ms after writing.
        if (isBusy && (!lineAlone(hold.ms, bench.plate().lastFrame(), hold.moves, 0, &line) ||
                       !lineAlone(hold.ms, bench.plate().lastFrame(), hold.moves, 3000, &lineWorking))) {
            std::fprintf(stderr, "the line alone: no reply\n");
            return false;
        }
    }
    std::printf("  hold %d ms, %d blocks of %d moves each way, one window and port\n", hold.ms, blocks,
                hold.moves);
    std::printf("  %-44s %12s %12s\n", "Morvik's added time (ms)", "idle", "busy");
    auto row = [](const char *name, const std::vector<double> &a, const std::vector<double> &b, double q) {
        std::printf("  %-44s %12.3f %12.3f\n", name, bench::quantile(a, q), bench::quantile(b, q));
    };
    row("stamped where it arrives, median", idle, loaded, 0.5);
    row("stamped where it arrives, p99", idle, loaded, 0.99);
    row("had it been stamped when taken, median", idleOld, loadedOld, 0.5);
    row("had it been stamped when taken, p99", idleOld, loadedOld, 0.99);
    row("  of it: command written to taken, median", idleOut, loadedOut, 0.5);
    row("  of it: command written to taken, p99", idleOut, loadedOut, 0.99);
    row("  of it: reply written to stamped, median", idleIn, loadedIn, 0.5);
    row("  of it: reply written to stamped, p99", idleIn, loadedIn, 0.99);
    std::printf("  the line alone, no Morvik (write() and poll() on the same terminal and controller):\n");
    std::printf("  %-44s %12s %12s\n", "", "waiting", "3 ms busy");
    auto both = [](const LineFigures &f) {
        std::vector<double> v;
        for (size_t i = 0; i < f.out.size(); ++i)
            v.push_back(f.out[i] + f.in[i]);
        return v;
    };
    row("  both ways, median", both(line), both(lineWorking), 0.5);
    row("  both ways, p99", both(line), both(lineWorking), 0.99);
    row("  command written to taken, p99", line.out, lineWorking.out, 0.99);
    row("  reply written to readable, p99", line.in, lineWorking.in, 0.99);
    bench::figure("    busy minus idle, median", bench::quantile(loaded, 0.5) - bench::quantile(idle, 0.5),
                  "ms", QStringLiteral("target: at most 0.1 ms"));
    bench::figure("    busy minus idle, p99", bench::quantile(loaded, 0.99) - bench::quantile(idle, 0.99),
                  "ms", QStringLiteral("target: at most 0.5 ms"));
    bench::figure("    idle, p99", bench::quantile(idle, 0.99), "ms", QStringLiteral("target: at most 1 ms"));
    return true;
}

// The value of "--name VALUE" or "--name=VALUE", empty when not given.
QString option(int argc, char **argv, const char *name) {
    const QByteArray key(name);
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == key && i + 1 < argc)
            return QString::fromLocal8Bit(argv[i + 1]);
        if (a.startsWith(key + '='))
            return QString::fromLocal8Bit(a.mid(key.size() + 1));
    }
    return {};
}

} // namespace

int main(int argc, char **argv) {
    bench::prepareApplication();
    QApplication app(argc, argv);
    const bool quick = bench::hasFlag(argc, argv, "--quick");

    if (bench::hasFlag(argc, argv, "--busy")) {
        bench::heading("Travel time with the window's thread idle and busy");
        return measureBusy(Hold{50, quick ? 20 : 50}, quick ? 2 : 6) ? 0 : 1;
    }

    // --page: only the comparison with the status page served.
    if (!bench::hasFlag(argc, argv, "--page")) {
        std::vector<int> holds = quick ? std::vector<int>{10, 50} : std::vector<int>{10, 50, 200};
        const QString given = option(argc, argv, "--holds");
        if (!given.isEmpty()) {
            holds.clear();
            for (const QString &h : given.split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (h.toInt() > 0)
                    holds.push_back(h.toInt());
        }
        const int blocks = quick ? 4 : 10;
        const int perBlock = quick ? 25 : 100;
        bench::heading("Travel time over a pseudo-terminal: Morvik beside the line alone, in turn");
        for (int h : holds)
            if (!measureAgainstLine(Hold{h, perBlock}, blocks))
                return 1;
        std::printf("  low-latency mode requested on a pseudo-terminal: %s\n", qPrintable(lowLatencyOnPty()));
    }

    // The status page served, a viewer polling it every 200 ms (ten times the page's own rate).
    bench::heading("Travel time with the status page served and polled every 200 ms");
    return measurePage(Hold{50, 25}, quick ? 2 : 8, 200) ? 0 : 1;
}
