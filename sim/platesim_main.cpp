// platesim: the simulated plate controller as a program of its own, on a pseudo-terminal or on a
// real serial port, with faults chosen on the command line.
#include "sim/ptycontroller.h"
#include "sim/serialcontroller.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <memory>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <unistd.h>
#endif

namespace {

// The flush lets a program that reads the path through a pipe see it at once, although stdout is
// usually block-buffered there.
void say(FILE *to, const QString &text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), to);
    std::fflush(to);
}

#if defined(Q_OS_UNIX)
// SIGINT and SIGTERM end the event loop, so that the link is removed on the way out.
int g_signalPipe[2] = {-1, -1};

// A signal handler may call very little, and write() is among what it may. The byte wakes the
// event loop, which does the actual quitting outside the handler.
void onSignal(int) {
    const char b = 1;
    (void)!::write(g_signalPipe[1], &b, 1);
}

void quitOnSignals(QCoreApplication &app) {
    // Without a pipe the handlers are not installed, and both signals keep their default action.
    // The pipe has to exist before the handlers, which write to it.
    if (::pipe(g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}
#else
void quitOnSignals(QCoreApplication &) {}
#endif

// Reads a whole number of at least min from an option's value; false with a message otherwise.
bool number(const QCommandLineParser &p, const QString &name, qint64 min, qint64 *out, QString *error) {
    // An absent option counts as success and leaves *out untouched, so whatever the caller put
    // there is the default, such as 300 for baseMs or -1 for vanishAfter.
    if (!p.isSet(name))
        return true;
    bool ok = false;
    const qint64 v = p.value(name).toLongLong(&ok);
    if (!ok || v < min) {
        *error = QStringLiteral("--%1 needs a whole number of at least %2").arg(name).arg(min);
        return false;
    }
    *out = v;
    return true;
}

// Copies the options into the configuration and stops at the first bad value. On false, *c may be
// partly filled and must not be used.
bool configure(const QCommandLineParser &p, sim::DeviceConfig *c, QString *error) {
    c->twoHand = p.isSet(QStringLiteral("two-hand"));
    c->silent = p.isSet(QStringLiteral("silent"));
    // number() writes a qint64 but the fields are int, hence the locals. An absent option leaves
    // 0, which turns the feature off. A 0 typed by the user is refused, because the minimum is 1.
    qint64 dropEvery = 0, garbageEvery = 0, chunk = 0;
    if (!number(p, QStringLiteral("base-ms"), 0, &c->baseMs, error) ||
        !number(p, QStringLiteral("step-ms"), 0, &c->stepMs, error) ||
        !number(p, QStringLiteral("latency-ms"), 1, &c->latencyMs, error) ||
        !number(p, QStringLiteral("drop-every"), 1, &dropEvery, error) ||
        !number(p, QStringLiteral("garbage-every"), 1, &garbageEvery, error) ||
        !number(p, QStringLiteral("chunk"), 1, &chunk, error))
        return false;
    c->dropEvery = int(dropEvery);
    c->garbageEvery = int(garbageEvery);
    c->chunkSize = int(chunk);
    // The counterpart of number() for fractions, with the same rule for absent options. Speed must
    // be above 0 because travel times are divided by it, while noise and growth may be 0.
    const auto real = [&p, error](const char *name, bool positive, double *out) {
        const QString option = QString::fromLatin1(name);
        if (!p.isSet(option))
            return true;
        bool ok = false;
        const double v = p.value(option).toDouble(&ok);
        if (!ok || (positive ? v <= 0 : v < 0)) {
            *error = QStringLiteral("--%1 needs a number %2")
                         .arg(option, positive ? QStringLiteral("above 0") : QStringLiteral("of 0 or more"));
            return false;
        }
        *out = v;
        return true;
    };
    if (!real("speed", true, &c->speed) || !real("jitter-ms", false, &c->jitterMs) ||
        !real("wear", false, &c->driftPercentPerKMoves) || !real("drift", false, &c->driftPercentPerHour))
        return false;
    if (p.isSet(QStringLiteral("alarm-every"))) {
        // "3:7" makes every third command raise alarm 7. value() returns an empty string for a
        // part that is not there, so a lone "3" fails in toInt() instead of reading past the list.
        const QStringList parts = p.value(QStringLiteral("alarm-every")).split(QLatin1Char(':'));
        bool okN = false, okCode = false;
        const int n = parts.value(0).toInt(&okN);
        const int code = parts.value(1).toInt(&okCode);
        // The count of parts is tested as well, because "3:7:1" has two good numbers in front. The
        // code ends at 255 because it travels as one byte.
        if (parts.size() != 2 || !okN || n < 1 || !okCode || code < 1 || code > 255) {
            *error = QStringLiteral("--alarm-every needs N:CODE, N at least 1 and CODE 1 to 255");
            return false;
        }
        c->alarmEvery = n;
        c->alarmCode = quint8(code);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("platesim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVIK_VERSION));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Simulated plate controller. It answers $CE, $VE, $OE, $DE and motion frames as the controller "
        "does, moves take longer the farther they go, and faults can be injected."));
    p.addHelpOption();
    p.addVersionOption();
    // Without a value name the option is a plain switch; with one it takes an argument, and the
    // name appears in the help text.
    const auto opt = [&p](const char *name, const char *help, const char *value = nullptr) {
        p.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help),
                                       value ? QString::fromLatin1(value) : QString()));
    };
    opt("pty", "Serve on a new pseudo-terminal and print its path on stdout (the default). The path is "
               "printed again each time the device comes back.");
    opt("link", "Also keep a symbolic link at PATH that points at the pseudo-terminal.", "PATH");
    opt("device", "Serve a real serial port instead (19200 8N1), e.g. through a null-modem cable.", "PATH");
    opt("two-hand", "Simulate the two-hand device (its states include the LP board).");
    opt("base-ms", "Every move takes at least MS milliseconds (300).", "MS");
    opt("step-ms", "A move takes MS more per step of its largest coordinate change (150).", "MS");
    opt("speed", "Divide every travel time by F (1).", "F");
    opt("jitter-ms", "Add normal noise of standard deviation SIGMA milliseconds to every travel time (0).",
        "SIGMA");
    opt("wear", "Make travel times grow by PERCENT for every 1000 moves made, as a wearing device's do (0).",
        "PERCENT");
    opt("drift", "Make travel times grow by PERCENT per hour of running, as a warming bench's do (0).",
        "PERCENT");
    opt("latency-ms", "Answer commands that move nothing after MS milliseconds (10).", "MS");
    opt("alarm-every", "Answer every Nth command with an alarm state frame of code CODE instead.", "N:CODE");
    opt("drop-every", "Carry out but do not answer every Nth command.", "N");
    opt("garbage-every", "Send line noise after every Nth command.", "N");
    opt("chunk", "Send replies in pieces of N bytes, 1 ms apart.", "N");
    opt("silent", "Answer nothing, like a port with no controller.");
    opt("vanish-after", "Vanish MS milliseconds after starting (the terminal or port closes).", "MS");
    opt("back-after",
        "Come back MS milliseconds after vanishing, on a new pseudo-terminal, and send the "
        "power-on notice.",
        "MS");
    opt("verbose", "Log every command received on stderr.");
    // process() ends the program itself for --help, --version and unknown options, so what follows
    // sees only options declared above.
    p.process(app);

    sim::DeviceConfig config;
    QString error;
    // The start value -1 tells an absent option from 0, which is allowed and means as soon as the
    // event loop runs.
    qint64 vanishAfter = -1, backAfter = -1;
    if (!configure(p, &config, &error) ||
        !number(p, QStringLiteral("vanish-after"), 0, &vanishAfter, &error) ||
        !number(p, QStringLiteral("back-after"), 0, &backAfter, &error)) {
        say(stderr, QStringLiteral("platesim: ") + error);
        // Exit code 2 stands for a bad command line, and 1 for a port or terminal that could not
        // be opened or was lost.
        return 2;
    }
    // Apart from this conflict check --pty has no effect, as the pseudo-terminal is the default.
    const bool onDevice = p.isSet(QStringLiteral("device"));
    if (onDevice && (p.isSet(QStringLiteral("pty")) || p.isSet(QStringLiteral("link")))) {
        say(stderr, QStringLiteral("platesim: --device cannot be combined with --pty or --link"));
        return 2;
    }

    std::unique_ptr<sim::LiveController> controller;
    // A second, non-owning pointer to the controller, needed for calls that LiveController does
    // not declare. It stays null on a serial port, which the vanish handler uses to tell the two
    // apart.
    sim::PtyController *pty = nullptr;
    if (onDevice) {
        auto serial = std::make_unique<sim::SerialController>(config);
        if (!serial->open(p.value(QStringLiteral("device")), &error)) {
            say(stderr,
                QStringLiteral("platesim: cannot open %1: %2").arg(p.value(QStringLiteral("device")), error));
            return 1;
        }
        // Connected before the move into controller, while the pointer still has the type that
        // declares lost().
        QObject::connect(serial.get(), &sim::SerialController::lost, &app, [] {
            say(stderr, QStringLiteral("platesim: the serial port went away"));
            QCoreApplication::exit(1);
        });
        controller = std::move(serial);
    } else {
        auto owned = std::make_unique<sim::PtyController>(config);
        pty = owned.get();
        // The link path is set before start(), and it is kept for the later start() after a
        // vanish.
        pty->setLinkPath(p.value(QStringLiteral("link")));
        if (!pty->start(&error)) {
            say(stderr, QStringLiteral("platesim: ") + error);
            return 1;
        }
        say(stdout, pty->slavePath());
        controller = std::move(owned);
    }

    // The device is a member of the controller, so this reference and the handlers that capture it
    // hold until the reset at the end of main().
    sim::Device &device = controller->device();
    if (p.isSet(QStringLiteral("verbose")))
        device.onCommand = [](const QByteArray &frame) {
            say(stderr, QStringLiteral("platesim: received %1").arg(QString::fromLatin1(frame.toHex(' '))));
        };
    QObject::connect(controller.get(), &sim::LiveController::vanished, &app, [&] {
        say(stderr, QStringLiteral("platesim: vanished"));
        // Without --back-after, or on a serial port, the program keeps running with its line
        // closed until a signal ends it.
        if (!pty || backAfter < 0)
            return;
        // With pty as the context, the timer's call is dropped if the controller is destroyed
        // first. Capturing by reference works because main() stays in exec() while handlers run.
        QTimer::singleShot(backAfter, pty, [&] {
            if (!pty->start(&error)) {
                say(stderr, QStringLiteral("platesim: ") + error);
                QCoreApplication::exit(1);
                return;
            }
            say(stdout, pty->slavePath());
            // The notice must follow start(), since sendAfter() discards bytes while the line is
            // closed. Printing the path first gives the reader a chance to open the new terminal
            // before the notice goes out.
            device.powerOn();
        });
    });
    // This fires once, so the device vanishes a single time: with --vanish-after 5000 and
    // --back-after 2000 it goes at 5 s and is back at about 7 s for good.
    if (vanishAfter >= 0)
        QTimer::singleShot(vanishAfter, controller.get(), [&device] { device.vanish(); });

    quitOnSignals(app);
    const int rc = QCoreApplication::exec();
    // The controller is taken down while app and the locals its handlers capture still exist.
    controller.reset();
    return rc;
}
