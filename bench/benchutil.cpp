/*
 * Gives the benchmarks their measurements, output lines, Qt setup, live window and synthetic load.
 * Timings come from two sources, the system's CPU counters and a steady clock read inside a
 * running event loop. The window is built from a platform description whose parts are swapped
 * before it is handed over. The page load runs on a thread of its own, so its work stays off the
 * window's event loop, and an atomic counter carries its progress back. Qt's platform must be
 * chosen before the application object exists, so prepareApplication comes first.
 */
#include "benchutil.h"

#include "app/features.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace bench {

double quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Ranks count from 1: ten values at q 0.95 give ceil(9.5) = 10, so index 9. At q 0 the rank is
    // 0 and stands for the smallest value.
    const size_t rank = size_t(std::ceil(q * double(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

double cpuSeconds() {
#if defined(Q_OS_UNIX)
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
#else
    return 0;
#endif
}

bool hasFlag(int argc, char **argv, const char *flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0)
            return true;
    return false;
}

void figure(const char *name, double value, const char *unit, const QString &note) {
    std::printf("  %-46s %12.3f %-6s %s\n", name, value, unit, qUtf8Printable(note));
    std::fflush(stdout);
}

void heading(const char *title) {
    std::printf("\n%s\n", title);
    std::fflush(stdout);
}

void prepareApplication() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept static because a lambda without captures converts to a handler, and because a second
    // call must not store that lambda as its own predecessor, which would recurse without end.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (text.contains(QLatin1String("propagateSizeHints")) ||
            text.contains(QLatin1String("XDG_RUNTIME_DIR")))
            return;
        previous(type, context, text);
    });
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::vector<double> timerLateness(int ms, const std::function<bool()> &done) {
    std::vector<double> late;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setSingleShot(true);
    probe.setInterval(1);
    Clock::time_point due;
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        // Lateness is taken before done runs, so its cost stays out of this sample, and even a run
        // that ends at once has one.
        late.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
        if (done && done()) {
            loop.quit();
            return;
        }
        // Counted from now, not from the old due time, so delays don't add up: due at 5.0 ms and
        // fired at 5.3 records 0.3, and the next is due at 6.3 or later.
        due = Clock::now() + std::chrono::milliseconds(1);
        probe.start();
    });
    due = Clock::now() + std::chrono::milliseconds(1);
    probe.start();
    loop.exec();
    return late;
}

LiveWindow::LiveWindow(const QStringList &ports, bool autoStart) {
    // As the program builds it for --port paths (exactly these, even none), but the screen saver
    // is left alone.
    platform::Platform p = platform::Platform::system(ports);
    p.portList = std::make_unique<platform::FixedPortList>(ports);
    p.screenSaver = std::make_unique<platform::NullScreenSaverGuard>();
    // The member dir is declared before w, so the window is destroyed before its folder is
    // removed.
    p.rootDir = dir.path();
    p.autoStart = autoStart;
    w = std::make_unique<TFmMain>(std::move(p));
    features = attachFeatures(*w);
}

} // namespace bench

namespace bench {

struct PagePoller::Impl {
    QThread thread;
    QObject context;
    QTcpSocket *socket = nullptr;
    QTimer *timer = nullptr;
    QByteArray pending;
    // Written on the poller's thread and read from the caller's, hence atomic.
    std::atomic<quint64> answers{0};
    QByteArray received;
};

PagePoller::PagePoller(quint16 port, const QByteArray &token, int periodMs) : m(std::make_unique<Impl>()) {
    m->thread.start();
    m->context.moveToThread(&m->thread);
    Impl *d = m.get();
    // Socket and timer must be created on the thread that uses them. Blocking until that is done
    // also keeps the captured pointers simple: polling is set up when the constructor returns.
    QMetaObject::invokeMethod(
        &d->context,
        [d, port, token, periodMs] {
            d->socket = new QTcpSocket(&d->context);
            d->timer = new QTimer(&d->context);
            const QByteArray auth = "Host: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n";
            const QByteArray requests[] = {"GET /api/status HTTP/1.1\r\n" + auth,
                                           "GET /api/rows HTTP/1.1\r\n" + auth,
                                           "GET /api/journal?list=status&since=0 HTTP/1.1\r\n" + auth,
                                           "GET /api/journal?list=time&since=0 HTTP/1.1\r\n" + auth,
                                           "GET /api/plot.svg HTTP/1.1\r\n" + auth,
                                           "GET /metrics HTTP/1.1\r\n" + auth};
            QObject::connect(d->socket, &QTcpSocket::readyRead, &d->context, [d] {
                d->received += d->socket->readAll();
                // Counts whole answers by their heads and lengths.
                for (;;) {
                    const qsizetype end = d->received.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const qsizetype at = d->received.indexOf("Content-Length: ");
                    const qsizetype eol = d->received.indexOf("\r\n", at);
                    // 16 is the length of "Content-Length: ". With the head ending at 80 and a
                    // length of 100, the answer is complete at 184 bytes; anything beyond stays
                    // for the next pass.
                    const qsizetype length = d->received.mid(at + 16, eol - at - 16).toLongLong();
                    if (d->received.size() < end + 4 + length)
                        return;
                    d->received.remove(0, end + 4 + length);
                    ++d->answers;
                }
            });
            QObject::connect(d->timer, &QTimer::timeout, &d->context, [d, port, requests] {
                if (d->socket->state() == QAbstractSocket::UnconnectedState) {
                    // Half an answer from the old connection would shift every later head.
                    d->received.clear();
                    d->socket->connectToHost(QHostAddress::LocalHost, port);
                }
                for (const QByteArray &r : requests)
                    d->socket->write(r);
            });
            d->timer->start(periodMs);
        },
        Qt::BlockingQueuedConnection);
}

PagePoller::~PagePoller() {
    Impl *d = m.get();
    // Runs while the thread's event loop still turns, since a timer must be stopped on its own
    // thread. Only then may the thread quit, and it must have finished before its QThread is
    // destroyed.
    QMetaObject::invokeMethod(
        &d->context,
        [d] {
            delete d->timer;
            delete d->socket;
        },
        Qt::BlockingQueuedConnection);
    m->thread.quit();
    m->thread.wait();
}

quint64 PagePoller::answers() const {
    return m->answers;
}

MoveRecord syntheticMove(std::size_t i, int rows, std::mt19937 &rng) {
    MoveRecord r;
    // With rows at 40, move 65 is row 25, named and boxed as 6 and 2, with travel around 1.125 s.
    // rows must be above zero.
    const int row = int(i % std::size_t(rows));
    r.kind = rundata::MoveKind::Motion;
    r.source = MoveRecord::Source::Self;
    r.name = QStringLiteral("모션(%1, %2, 7, 0)").arg(row % 20 + 1).arg(row / 20 + 1);
    r.boxes[0] = QString::number(row % 20 + 1);
    r.boxes[1] = QString::number(row / 20 + 1);
    r.boxes[2] = QStringLiteral("7");
    r.boxes[3] = QStringLiteral("R");
    r.boxes[4] = QStringLiteral("0");
    r.sinceStartSeconds = double(i) * 2.6;
    r.writtenMs = 1797404947045 + qint64(i) * 2600;
    std::normal_distribution<double> noise(0.0, 0.02);
    r.travelSeconds = 1.0 + row * 0.005 + noise(rng);
    return r;
}

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace bench
