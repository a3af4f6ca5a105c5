// Morvik: the bench-test tool for the plate controller.
#include "main/fmmain.h"
#include "main/resources.h"
#include "sim/demo.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

namespace {
// Qt aborts with a long message when it finds no display; say it in one line instead.
bool displayAvailable() {
#if defined(Q_OS_LINUX)
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

void fail(const QString &message) {
    std::fprintf(stderr, "morvik: %s\n", qUtf8Printable(message));
}
} // namespace

int main(int argc, char *argv[]) {
    if (!displayAvailable()) {
        fail(QStringLiteral("no display found (DISPLAY is not set); run it under a desktop session "
                            "or with: xvfb-run -a morvik"));
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morvik"));
    QApplication::setOrganizationName(QStringLiteral("morvik"));
    QApplication::setApplicationVersion(QStringLiteral(MORVIK_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("morvik"));
    initMorvikResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/morvik.svg")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Bench-test tool for the plate controller."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Use exactly this serial port (repeatable)."),
                                        QStringLiteral("PATH"));
    const QCommandLineOption simulateOption(
        QStringLiteral("simulate"), QStringLiteral("Start a simulated plate controller and connect to it."));
    parser.addOption(portOption);
    parser.addOption(simulateOption);
    if (!parser.parse(QApplication::arguments())) {
        fail(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    QStringList ports = parser.values(portOption);
    for (const QString &p : ports) {
#if !defined(Q_OS_WIN)
        if (!QFileInfo::exists(p)) {
            fail(QStringLiteral("no such port: %1").arg(p));
            return 2;
        }
#endif
    }

    std::unique_ptr<QObject> demo;
    if (parser.isSet(simulateOption)) {
        QString path, error;
        demo = sim::startDemoController(&path, &error);
        if (!demo) {
            fail(QStringLiteral("cannot start the simulated controller: %1").arg(error));
            return 1;
        }
        ports = QStringList{path};
    }

    TFmMain window(platform::Platform::system(ports));
    window.show();
    const int rc = QApplication::exec();
    return rc;
}
