// Accuracy of the travel time the window shows, over a pseudo-terminal: the simulated controller,
// on a thread of its own, holds each motion reply for a known time, to within microseconds on the
// steady clock; the window measures from writing the command to decoding the reply. Per move, the
// measured time minus the hold splits into what the simulator took beyond the hold (from taking
// the command to writing the reply) and what Morvik adds: the command's way out (written to
// taken by the controller) and the reply's way in (written to decoded). Medians and 99th
// percentiles over many moves at each hold. Also: whether the driver's low-latency mode that the
// serial port asks for after opening takes effect on a pseudo-terminal.
//
// --quick: fewer moves and only the short holds. --page: only the comparison with the status
// page served and polled.
#include "benchutil.h"

#include "platform/pty.h"
#include "remote/remoteview.h"
#include "sim/ptycontroller.h"

#include <QApplication>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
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
                m_plate->device().onCommand = [this](const QByteArray &) { m_commandAt = now(); };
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

private:
    static qint64 now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(bench::Clock::now().time_since_epoch())
            .count();
    }

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<sim::PtyController> m_plate;
    bool m_ok = false;
    QString m_error;
    std::atomic<qint64> m_commandAt{0};
    std::atomic<qint64> m_writtenAt{0};
};

// Measures the moves of one hold; with serve, the status page is served meanwhile and a viewer on
// a thread of its own polls it every 200 ms. morvikMedian receives Morvik's added time, median.
bool measure(const Hold &hold, bool serve = false, double *morvikMedian = nullptr) {
    sim::DeviceConfig config;
    config.baseMs = hold.ms; // every move takes exactly the hold, however far it goes
    config.stepMs = 0;
    config.latencyMs = 1;
    ControllerThread plate(config);
    if (!plate.ok()) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", qPrintable(plate.error()));
        return false;
    }
    bench::LiveWindow lw({plate.path()}, false);
    TFmMain *w = lw.w.get();
    std::unique_ptr<bench::PagePoller> viewer;
    if (serve) {
        remote::RemoteView *view = remote::attach(*w);
        QString error;
        if (!view->server().start(QHostAddress::LocalHost, 0, &error)) {
            std::fprintf(stderr, "cannot serve the status page: %s\n", qPrintable(error));
            return false;
        }
        viewer = std::make_unique<bench::PagePoller>(view->server().port(), view->server().token(), 200);
    }
    w->show();
    w->CommPSearch();
    w->Bt_ComOpenClick(w->Bt_ComOpen);
    w->Tmr_MRun->setEnabled(true);
    if (!w->VaComm1->Active()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(plate.path()));
        return false;
    }

    std::vector<double> measured, shown, outbound, inbound, simulator, morvik;
    QPushButton *buttons[2] = {w->Bt_Mot05, w->Bt_Mot12};
    for (int i = 0; i < hold.moves; ++i) {
        const qsizetype linesBefore = lines(w->Memo_Time);
        w->Bt_Mot01Click(buttons[i % 2]);
        const bool done =
            runUntil([&] { return lines(w->Memo_Time) >= linesBefore + 2 && w->Bt_Mot05->isEnabled(); },
                     hold.ms + 5000);
        if (!done) {
            std::fprintf(stderr, "move %d at %d ms: no completion (%s | %s | enabled %d)\n", i, hold.ms,
                         qUtf8Printable(w->Panel(2)), qUtf8Printable(w->Memo_Time->text()),
                         int(w->Bt_Mot05->isEnabled()));
            return false;
        }
        measured.push_back(w->_Tick_Time * 1000.0 - hold.ms);
        outbound.push_back(double(plate.commandAt() - w->_Tick_Start) / 1e6);
        inbound.push_back(double(w->_Tick_Stop - plate.writtenAt()) / 1e6);
        simulator.push_back(double(plate.writtenAt() - plate.commandAt()) / 1e6 - hold.ms);
        morvik.push_back(outbound.back() + inbound.back());
        shown.push_back(shownSeconds(w->Memo_Time->line(w->Memo_Time->lineCount() - 1)) * 1000.0 - hold.ms);
    }
    if (morvikMedian) {
        *morvikMedian = bench::quantile(morvik, 0.5);
        return !serve || viewer->answers() > 0;
    }
    const QByteArray name = QStringLiteral("hold %1 ms (%2 moves)").arg(hold.ms).arg(hold.moves).toUtf8();
    std::printf("  %s\n", name.constData());
    bench::figure(
        "    measured minus hold, median", bench::quantile(measured, 0.5), "ms",
        QStringLiteral("%1 % of the hold").arg(100 * bench::quantile(measured, 0.5) / hold.ms, 0, 'f', 2));
    bench::figure("    measured minus hold, p99", bench::quantile(measured, 0.99), "ms");
    bench::figure("    of it: simulator beyond the hold, median", bench::quantile(simulator, 0.5), "ms");
    bench::figure("    of it: simulator beyond the hold, p99", bench::quantile(simulator, 0.99), "ms");
    bench::figure("    of it: Morvik's added time, median", bench::quantile(morvik, 0.5), "ms");
    bench::figure("    of it: Morvik's added time, p99", bench::quantile(morvik, 0.99), "ms");
    bench::figure("      command written to taken by controller, median", bench::quantile(outbound, 0.5),
                  "ms");
    bench::figure("      command written to taken by controller, p99", bench::quantile(outbound, 0.99), "ms");
    bench::figure("      reply written to decoded, median", bench::quantile(inbound, 0.5), "ms");
    bench::figure("      reply written to decoded, p99", bench::quantile(inbound, 0.99), "ms");
    bench::figure("    shown (00.00 sec) minus hold, median", bench::quantile(shown, 0.5), "ms");
    bench::figure("    shown (00.00 sec) minus hold, p99", bench::quantile(shown, 0.99), "ms");
    return true;
}

} // namespace

int main(int argc, char **argv) {
    bench::prepareApplication();
    QApplication app(argc, argv);
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    const std::vector<Hold> holds =
        quick ? std::vector<Hold>{{10, 20}, {50, 20}, {200, 10}}
              : std::vector<Hold>{{10, 100}, {50, 100}, {200, 50}, {1000, 20}, {2000, 15}};

    // --page: only the comparison with the status page served.
    if (!bench::hasFlag(argc, argv, "--page")) {
        bench::heading("Travel time over a pseudo-terminal (simulated controller holding each reply)");
        for (const Hold &h : holds)
            if (!measure(h))
                return 1;
        std::printf("  low-latency mode requested on a pseudo-terminal: %s\n", qPrintable(lowLatencyOnPty()));
    }

    // The status page served, a viewer polling it every 200 ms (ten times the page's own rate):
    // rounds without and with it, alternating, so that a drift of the machine falls on both.
    bench::heading("Travel time with the status page served and polled every 200 ms");
    const Hold page{50, quick ? 40 : 100};
    std::vector<double> without, with;
    for (int round = 0; round < (quick ? 2 : 4); ++round) {
        for (bool serve : {false, true}) {
            double median = 0;
            if (!measure(page, serve, &median))
                return 1;
            (serve ? with : without).push_back(median);
            std::printf("    round %d, %s: Morvik's added time, median %.3f ms\n", round + 1,
                        serve ? "served and polled" : "not served", median);
        }
    }
    const double a = bench::quantile(without, 0.5), b = bench::quantile(with, 0.5);
    std::printf("  hold %d ms, %zu rounds of %d moves each way\n", page.ms, without.size(), page.moves);
    bench::figure("    Morvik's added time, median of round medians, not served", a, "ms");
    bench::figure("    Morvik's added time, median of round medians, served and polled", b, "ms");
    bench::figure("    difference (served minus not)", b - a, "ms", QStringLiteral("target: at most 0.1 ms"));
    return 0;
}
