#include "benchutil.h"

#include "support/features.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace bench {

double quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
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

LiveWindow::LiveWindow(const QStringList &ports, bool autoStart) {
    // As the program builds it for --port paths (exactly these, even none), but the screen saver
    // is left alone.
    platform::Platform p = platform::Platform::system(ports);
    p.portList = std::make_unique<platform::FixedPortList>(ports);
    p.screenSaver = std::make_unique<platform::NullScreenSaverGuard>();
    p.rootDir = dir.path();
    p.autoStart = autoStart;
    w = std::make_unique<TFmMain>(std::move(p));
    attachFeatures(*w);
}

} // namespace bench
