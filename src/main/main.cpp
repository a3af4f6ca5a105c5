// Morvik: the bench-test tool for the plate controller.
#include "main/demovariant.h"
#include "main/fmmain.h"
#include "main/journalwidth.h"
#include "main/qttranslation.h"
#include "main/resources.h"
#include "main/windowfit.h"
#include "platform/console.h"
#include "reconnect/reconnector.h"
#include "report/criteria.h"
#include "report/reporter.h"
#include "sim/demo.h"
#include "stats/statswindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

namespace {
// Qt aborts with a long message when it finds no display; say it in one line instead.
bool displayAvailable(const QStringList &args) {
#if defined(Q_OS_LINUX)
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || args.contains(QStringLiteral("-platform")))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    Q_UNUSED(args);
    return true;
#endif
}

void fail(const QString &message) {
    std::fprintf(stderr, "morvik: %s\n", qUtf8Printable(message));
}

void print(const QString &text) {
    std::fputs(qUtf8Printable(text), stdout);
    std::fflush(stdout);
}

// The command line, read before any window exists so that help, version and mistakes are
// answered on the terminal, with or without a display.
class CommandLine {
public:
    CommandLine()
        : m_port(QStringLiteral("port"), QStringLiteral("Use exactly this serial port (repeatable)."),
                 QStringLiteral("PATH")),
          m_simulate(QStringLiteral("simulate"),
                     QStringLiteral("Start a simulated plate controller and connect to it.")),
          m_reconnect(
              QStringLiteral("reconnect"),
              QStringLiteral("Tick \"자동 재연결\" at start: when the port's device goes away, wait for the "
                             "same port to come back and go on with a running test.")),
          m_criteria(QStringLiteral("criteria"),
                     QStringLiteral("Judge the travel-time statistics by this criteria file (JSON)."),
                     QStringLiteral("FILE")) {
        m_parser.setApplicationDescription(QStringLiteral("Bench-test tool for the plate controller."));
        m_parser.addHelpOption();
        m_parser.addVersionOption();
        m_parser.addOption(m_port);
        m_parser.addOption(m_simulate);
        m_parser.addOption(m_reconnect);
        m_parser.addOption(m_deviceId);
        m_parser.addOption(m_criteria);
    }

    bool parse(const QStringList &args) { return m_parser.parse(args); }
    QString errorText() const { return m_parser.errorText(); }

    // --help-all adds Qt's own options, which only QApplication knows.
    bool wantsQtHelp() const { return m_parser.isSet(QStringLiteral("help-all")); }
    void showQtHelp(QApplication &app) { m_parser.process(app); }

    // Answers --help and --version and checks the values; returns the exit status when the
    // program ends here, or -1 when the window is to open.
    int finish(bool display) {
        if (m_parser.isSet(QStringLiteral("help")) || (wantsQtHelp() && !display)) {
            // Without an application object the parser cannot know the program's name.
            print(m_parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("morvik")));
            return 0;
        }
        if (wantsQtHelp())
            return -1;
        if (m_parser.isSet(QStringLiteral("version"))) {
            print(QStringLiteral("morvik %1\n").arg(QStringLiteral(MORVIK_VERSION)));
            return 0;
        }
#if !defined(Q_OS_WIN)
        // Windows port names (COM7) are not files; elsewhere a mistyped path is caught here
        // rather than by a search that finds nothing.
        for (const QString &p : m_parser.values(m_port)) {
            if (!QFileInfo::exists(p)) {
                fail(QStringLiteral("no such port: %1").arg(p));
                return 2;
            }
        }
#endif
        // A criteria file that cannot be used is said at once, before any window opens.
        if (m_parser.isSet(m_criteria)) {
            QString error;
            if (!report::loadCriteriaFile(m_parser.value(m_criteria), &m_criteriaRead, &error)) {
                fail(error);
                return 2;
            }
        }
        return -1;
    }

    QStringList ports() const {
        return m_parser.values(m_port);
    }
    bool simulate() const {
        return m_parser.isSet(m_simulate);
    }
    bool reconnect() const {
        return m_parser.isSet(m_reconnect);
    }
    QString deviceId() const {
        return m_parser.value(m_deviceId);
    }
    // The criteria of --criteria, read by finish(); not given without the option.
    const report::Criteria &criteria() const {
        return m_criteriaRead;
    }

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_port;
    QCommandLineOption m_simulate;
    QCommandLineOption m_reconnect;
    QCommandLineOption m_deviceId{
        QStringLiteral("device-id"),
        QStringLiteral("The device number (\"장치 번호\") that the report and the run "
                       "record name the unit by."),
        QStringLiteral("ID")};
    QCommandLineOption m_criteria;
    report::Criteria m_criteriaRead;
};

void usageError(const QString &error) {
    fail(error + QStringLiteral(" See: morvik --help"));
}
} // namespace

int main(int argc, char *argv[]) {
    platform::attachParentConsole();
    QCoreApplication::setApplicationName(QStringLiteral("morvik"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVIK_VERSION));

    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // Qt's own window options (-platform, -style …) are only taken out of the arguments by
    // QApplication; with a display, a first reading that fails is repeated after that.
    const bool display = displayAvailable(args);
    CommandLine cl;
    const bool parsed = cl.parse(args);
    if (!parsed && !display) {
        usageError(cl.errorText());
        return 2;
    }
    if (parsed) {
        if (const int rc = cl.finish(display); rc >= 0)
            return rc;
    }
    if (!display) {
        fail(QStringLiteral("no display found (DISPLAY is not set); run it under a desktop session "
                            "or with: xvfb-run -a morvik"));
        return 1;
    }

    QApplication app(argc, argv);
    if (!parsed) {
        if (!cl.parse(QApplication::arguments())) {
            usageError(cl.errorText());
            return 2;
        }
        if (const int rc = cl.finish(display); rc >= 0)
            return rc;
    }
    if (cl.wantsQtHelp())
        cl.showQtHelp(app);
    QGuiApplication::setDesktopFileName(QStringLiteral("morvik"));
    installQtKoreanTranslation(app);
    initMorvikResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/morvik.svg")));

    QStringList ports = cl.ports();
    std::unique_ptr<sim::LiveController> demo;
    if (cl.simulate()) {
        QString path, error;
        demo = sim::startDemoController(&path, &error);
        if (!demo) {
            fail(QStringLiteral("cannot start the simulated controller: %1").arg(error));
            return 1;
        }
        ports = QStringList{path};
    }

    TFmMain window(platform::Platform::system(ports));
    if (cl.reconnect())
        window.reconnector().checkBox()->setChecked(true);
    if (cl.criteria().given)
        window.findChild<stats::StatsWindow *>()->setCriteria(cl.criteria());
    if (demo)
        followWindowVariant(window, demo->device());
    auto *stats = window.findChild<stats::StatsWindow *>();
    report::ReporterOptions reportOptions;
    reportOptions.deviceId = cl.deviceId();
    reportOptions.criteria = [stats] { return stats->criteria(); };
    report::attach(&window, stats, reportOptions);
    // Inside the screen's free area, at the designed size where it fits; once more when shown,
    // now that the desktop's frame round it is known.
    windowfit::fitToScreen(window);
    window.show();
    fitJournalWidth(window);
    windowfit::fitToScreen(window);
    return QApplication::exec();
}
