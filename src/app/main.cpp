// Morvik: the bench-test tool for the plate controller.
#include "app/demovariant.h"
#include "app/features.h"
#include "func/func.h"
#include "history/historywindow.h"
#include "main/fmmain.h"
#include "main/journalwidth.h"
#include "main/qttranslation.h"
#include "main/resources.h"
#include "main/windowfit.h"
#include "plan/planner.h"
#include "platform/console.h"
#include "remote/access.h"
#include "remote/remoteview.h"
#include "report/reportcommand.h"
#include "run/outputfile.h"
#include "sim/demo.h"
#include "stats/statswindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>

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

void usageError(const QString &error) {
    fail(error + QStringLiteral(" See: morvik --help"));
}

// The report of a move file needs fonts, so an application object, but never a screen.
int writeReport(const report::ReportCommand &cmd, int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A script reads stderr for the one line that names a file it cannot use; Qt's own notes
    // about the session (no runtime folder, no screen) are not for it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg || type == QtCriticalMsg)
            fail(message);
    });
    QGuiApplication app(argc, argv);
    return report::runReportCommand(cmd, [](const QString &line) { fail(line); });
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
          m_serve(QStringLiteral("serve"),
                  QStringLiteral("Serve a read-only status page on [ADDRESS:]PORT (127.0.0.1 when no address "
                                 "is given; [::1]:PORT for IPv6). Its address is printed; the link with its "
                                 "access token is shown in the window."),
                  QStringLiteral("[ADDRESS:]PORT")),
          m_tokenFile(QStringLiteral("serve-token-file"),
                      QStringLiteral("With --serve: keep the page's access token in FILE (made, readable by "
                                     "its owner only, with a new token when missing), so that it stays the "
                                     "same from one start to the next (for Prometheus' bearer token)."),
                      QStringLiteral("FILE")),
          m_cert(QStringLiteral("serve-cert"),
                 QStringLiteral("With --serve and --serve-key: serve the page over HTTPS with this "
                                "certificate (PEM)."),
                 QStringLiteral("FILE")),
          m_key(QStringLiteral("serve-key"),
                QStringLiteral("The private key (PEM, unencrypted) of --serve-cert."),
                QStringLiteral("FILE")),
          m_selfTest(QStringLiteral("self-test"),
                     QStringLiteral("Start the self test (the first start button, with the settings shown) "
                                    "once the controller has answered at start-up.")),
          m_criteria(QStringLiteral("criteria"),
                     QStringLiteral("Judge the travel-time statistics by this criteria file (JSON)."),
                     QStringLiteral("FILE")),
          m_stats(QStringLiteral("stats"),
                  QStringLiteral("Open only the statistics window on a move file of an earlier (or running) "
                                 "run: no port search, no device, no log of its own."),
                  QStringLiteral("FILE.csv")) {
        m_parser.setApplicationDescription(QStringLiteral("Bench-test tool for the plate controller."));
        m_parser.addHelpOption();
        m_parser.addVersionOption();
        m_parser.addOption(m_port);
        m_parser.addOption(m_simulate);
        m_parser.addOption(m_reconnect);
        m_parser.addOption(m_serve);
        m_parser.addOption(m_tokenFile);
        m_parser.addOption(m_cert);
        m_parser.addOption(m_key);
        m_parser.addOption(m_serveHost);
        m_parser.addOption(m_selfTest);
        m_parser.addOption(m_deviceId);
        m_parser.addOption(m_operator);
        m_parser.addOption(m_report);
        m_parser.addOption(m_criteria);
        m_parser.addOption(m_compare);
        m_parser.addOption(m_output);
        m_parser.addOption(m_run);
        m_parser.addOption(m_stats);
        m_parser.addOption(m_duration);
        m_parser.addOption(m_history);
        m_parser.addOption(m_csv);
        m_parser.addOption(m_force);
        m_parser.addPositionalArgument(QStringLiteral("DIR"),
                                       QStringLiteral("With --history: the folder of run records "
                                                      "(the log folder when not given)."),
                                       QStringLiteral("[DIR]"));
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
        if (!reportMode() &&
            (m_parser.isSet(m_compare) || m_parser.isSet(m_output) || m_parser.isSet(m_run))) {
            usageError(QStringLiteral("--compare, --run and -o go with --report."));
            return 2;
        }
        if (m_parser.isSet(m_force) && !reportMode() && !m_parser.isSet(m_csv)) {
            usageError(QStringLiteral("--force goes with --report or --history --csv."));
            return 2;
        }
        if (reportMode() && m_parser.value(m_output).isEmpty()) {
            usageError(QStringLiteral("--report needs -o OUT.pdf."));
            return 2;
        }
        if (m_parser.isSet(m_run)) {
            const QString run = m_parser.value(m_run);
            bool number = false;
            m_runChoice.number = run.toInt(&number);
            if (run == QLatin1String("all")) {
                m_runChoice.kind = run::RunChoice::Kind::All;
            } else if (number && m_runChoice.number >= 1) {
                m_runChoice.kind = run::RunChoice::Kind::Number;
            } else {
                usageError(QStringLiteral("--run takes a run's number (1 for the file's first) or all."));
                return 2;
            }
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
        if (m_parser.isSet(m_serve)) {
            QString error;
            if (!remote::parseServeOption(m_parser.value(m_serve), &m_serveAddress, &m_servePort, &error)) {
                fail(QStringLiteral("--serve: %1").arg(error));
                return 2;
            }
        }
        if (!m_parser.isSet(m_serve) && (m_parser.isSet(m_tokenFile) || m_parser.isSet(m_cert) ||
                                         m_parser.isSet(m_key) || m_parser.isSet(m_serveHost))) {
            usageError(
                QStringLiteral("--serve-token-file, --serve-cert, --serve-key and --serve-host go with "
                               "--serve."));
            return 2;
        }
        if (m_parser.isSet(m_cert) != m_parser.isSet(m_key)) {
            usageError(QStringLiteral("--serve-cert and --serve-key go together."));
            return 2;
        }
        // A token file that cannot be used is refused before any window opens; the lab's
        // Prometheus would otherwise be turned away without anyone seeing why.
        if (m_parser.isSet(m_tokenFile)) {
            QString error;
            if (!remote::tokenFromFile(m_parser.value(m_tokenFile), &m_token, &error)) {
                fail(error);
                return 2;
            }
        }
        if (const QString file = statsFile(); !file.isEmpty() && !QFileInfo::exists(file)) {
            fail(QStringLiteral("no such file: %1").arg(file));
            return 2;
        }
        if (m_parser.isSet(m_duration)) {
            const std::optional<qint64> s = plan::parseDuration(m_parser.value(m_duration));
            if (!s) {
                fail(QStringLiteral("--duration: not a duration: %1 (45s, 90m, 72h or 7d)")
                         .arg(m_parser.value(m_duration)));
                return 2;
            }
            m_durationS = *s;
        }
        // A criteria file that cannot be used is said at once, before any window opens.
        if (m_parser.isSet(m_criteria)) {
            QString error;
            if (!run::loadCriteriaFile(m_parser.value(m_criteria), &m_criteriaRead, &error)) {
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
    // --serve: the address and port of the status page; port 0 when not asked.
    QString serveAddress() const {
        return m_serveAddress;
    }
    quint16 servePort() const {
        return m_servePort;
    }
    // The token of --serve-token-file, read by finish(); empty without the option.
    QByteArray serveToken() const {
        return m_token;
    }
    QString serveCert() const {
        return m_parser.value(m_cert);
    }
    QString serveKey() const {
        return m_parser.value(m_key);
    }
    QString serveTokenFile() const {
        return m_parser.value(m_tokenFile);
    }
    QStringList serveHosts() const {
        return m_parser.values(m_serveHost);
    }
    bool selfTest() const {
        return m_parser.isSet(m_selfTest);
    }
    QString deviceId() const {
        return m_parser.value(m_deviceId);
    }
    QString operatorName() const {
        return m_parser.value(m_operator);
    }
    // The criteria of --criteria, read by finish(); not given without the option.
    const run::Criteria &criteria() const {
        return m_criteriaRead;
    }
    QString criteriaPath() const {
        return m_parser.value(m_criteria);
    }
    // --report: a move file's report with no window.
    bool reportMode() const {
        return m_parser.isSet(m_report);
    }
    report::ReportCommand reportCommand() const {
        report::ReportCommand cmd;
        cmd.moveFile = m_parser.value(m_report);
        cmd.criteriaFile = m_parser.value(m_criteria);
        cmd.compareFile = m_parser.value(m_compare);
        cmd.output = m_parser.value(m_output);
        cmd.operatorName = operatorName();
        cmd.deviceId = deviceId();
        cmd.run = m_runChoice;
        // How the file was read (which of its runs, a record beside it not taken) is said on
        // the terminal, apart from the one line of a file that cannot be used.
        cmd.notice = [](const QString &line) { print(line + QLatin1Char('\n')); };
        cmd.force = force();
        return cmd;
    }
    QString statsFile() const {
        return m_parser.value(m_stats);
    }
    // --history: the folder to list (empty for the log folder), and --csv.
    bool historyMode() const {
        return m_parser.isSet(m_history);
    }
    QString historyDir() const {
        return m_parser.positionalArguments().value(0);
    }
    QString historyCsv() const {
        return m_parser.value(m_csv);
    }
    // --force: an output may replace any existing file but a symbolic link.
    bool force() const {
        return m_parser.isSet(m_force);
    }
    // --duration in seconds, read by finish(); 0 when not given.
    qint64 durationSeconds() const {
        return m_durationS;
    }

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_port;
    QCommandLineOption m_simulate;
    QCommandLineOption m_reconnect;
    QCommandLineOption m_serve;
    QString m_serveAddress;
    quint16 m_servePort = 0;
    QCommandLineOption m_tokenFile;
    QByteArray m_token;
    QCommandLineOption m_cert;
    QCommandLineOption m_key;
    QCommandLineOption m_serveHost{
        QStringLiteral("serve-host"),
        QStringLiteral("With --serve: another name the page is asked for by, such as the lab's DNS alias "
                       "of this PC (repeatable). A request that names anything but the PC's host name, "
                       "its addresses or these is refused."),
        QStringLiteral("NAME")};
    QCommandLineOption m_selfTest;
    QCommandLineOption m_deviceId{
        QStringLiteral("device-id"),
        QStringLiteral("The device number (\"장치 번호\") that the report and the run "
                       "record name the unit by; with --report, the report's device number."),
        QStringLiteral("ID")};
    QCommandLineOption m_operator{
        QStringLiteral("operator"),
        QStringLiteral("Who runs the test (\"작업자\"): the box beside the device number at start, "
                       "named in the report, the run record and the status page; with --report, "
                       "the report's operator."),
        QStringLiteral("NAME")};
    QCommandLineOption m_criteria;
    run::Criteria m_criteriaRead;
    QCommandLineOption m_report{
        QStringLiteral("report"),
        QStringLiteral("Write the report (PDF) and run record (JSON) of this move file and "
                       "exit, with no window: 0 passed, 1 failed, 2 a file could not be used (an "
                       "output refused or not written included), 3 no verdict (no criteria, nothing "
                       "judged, or a limit not judged)."),
        QStringLiteral("FILE.csv")};
    QCommandLineOption m_compare{
        QStringLiteral("compare"),
        QStringLiteral("With --report: lay this earlier move file beside the report's."),
        QStringLiteral("OTHER.csv")};
    QCommandLineOption m_output{
        QStringList{QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("With --report: the PDF to write; the record goes beside it (.json)."),
        QStringLiteral("OUT.pdf")};
    QCommandLineOption m_run{
        QStringLiteral("run"),
        QStringLiteral("With --report: which run of a move file that holds several (a log name used "
                       "again): its number from 1, or all for a report and verdict of each (OUT-1.pdf, "
                       "OUT-2.pdf...; the worst decides the exit status). The last run unless given."),
        QStringLiteral("N|all")};
    run::RunChoice m_runChoice;
    QCommandLineOption m_stats;
    QCommandLineOption m_duration{
        QStringLiteral("duration"),
        QStringLiteral("Choose \"시험 시간\": a self test or repeat test stops by itself after this long "
                       "(45s, 90m, 72h, 7d), not counting time paused while its port was away."),
        QStringLiteral("DURATION")};
    qint64 m_durationS = 0;
    QCommandLineOption m_history{
        QStringLiteral("history"),
        QStringLiteral("Open \"지난 실행\": every run record in DIR (or the log folder), newest first; with "
                       "--device-id only that unit's runs; with --csv write their trend table and exit, "
                       "with no window.")};
    QCommandLineOption m_csv{
        QStringLiteral("csv"),
        QStringLiteral("With --history: write the trend table (each row's median and p99 "
                       "per run) to this file and exit."),
        QStringLiteral("OUT.csv")};
    QCommandLineOption m_force{
        QStringLiteral("force"),
        QStringLiteral("With --report or --history --csv: replace an existing output file even when it "
                       "is not this run's own report or record (never an input, never through a "
                       "symbolic link).")};
};

// `--history DIR --csv OUT.csv`: the trend table of the runs in DIR (of the device number when
// given), written without a window.
int writeHistoryCsv(const QString &dir, const QString &deviceId, const QString &out, bool force) {
    if (dir.isEmpty()) {
        usageError(QStringLiteral("--history with --csv needs the folder: --history DIR --csv OUT.csv"));
        return 2;
    }
    if (!QFileInfo(dir).isDir()) {
        fail(QStringLiteral("no such folder: %1").arg(dir));
        return 2;
    }
    const std::vector<history::RunEntry> entries = history::ofDevice(history::scanFolder(dir), deviceId);
    // Every record left out of the table is named with why, one line each.
    for (const QString &line : history::unusedLines(entries))
        fail(line);
    // A record whose times carry no offset is read as this machine's wall clock, and said so.
    for (const history::RunEntry &e : entries) {
        if (e.readable && !e.duplicate && e.startedMs && !e.utcOffsetS)
            print(run::readerZoneLine(e.path, rundata::ClockZone{{}, true}, e.startedMs) + QLatin1Char('\n'));
    }
    const QByteArray csv = history::trendCsv(entries);
    // A trend table is no run's report: an existing file is replaced only with --force.
    QString error;
    if (!run::writeOutputBytes(out, csv, run::OutputRule{QString(), force}, &error)) {
        fail(error);
        return 2;
    }
    return 0;
}

// `--stats FILE.csv`: the statistics window alone on a move file, judged by the criteria of
// `--criteria` when given. A file that cannot be used is refused on the terminal, with the
// reason, before any window opens.
int runStatsOnly(const QString &path, const run::Criteria &criteria, const QString &criteriaPath) {
    stats::StatsWindow window;
    window.setFont(TFmMain::koreanFont(window.font()));
    attachPastRunFeatures(window, criteria, criteriaPath);
    QString error;
    if (!window.openFile(path, &error)) {
        fail(error);
        return 2;
    }
    if (const QString zone = run::readerZoneLine(path, window.table().zone(), window.table().originMs());
        !zone.isEmpty())
        print(zone + QLatin1Char('\n'));
    window.show();
    return QApplication::exec();
}

// --self-test: the self test's first start button, pressed as the operator would once the
// start-up search has connected and the button is there to press (looked at four times a second).
void startSelfTestWhenConnected(TFmMain &window) {
    auto *poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll] {
        if (!window.snapshot().connected || !window.Bt_SelfStr1->isEnabled())
            return;
        poll->stop();
        poll->deleteLater();
        window.Bt_SelfStr1Click(window.Bt_SelfStr1);
    });
    poll->start(250);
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
        if (cl.reportMode())
            return writeReport(cl.reportCommand(), argc, argv);
        if (cl.historyMode() && !cl.historyCsv().isEmpty())
            return writeHistoryCsv(cl.historyDir(), cl.deviceId(), cl.historyCsv(), cl.force());
    } else if (args.filter(QRegularExpression(QStringLiteral("^--report(=|$)"))).size() > 0) {
        usageError(cl.errorText());
        return 2;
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

    if (!cl.statsFile().isEmpty())
        return runStatsOnly(cl.statsFile(), cl.criteria(), cl.criteriaPath());
    if (cl.historyMode()) {
        history::HistoryWindow list;
        attachHistoryFeatures(list);
        list.openFolder(cl.historyDir().isEmpty() ? _LOG_DIR : cl.historyDir());
        list.setDevice(cl.deviceId());
        list.show();
        return QApplication::exec();
    }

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
    // The features beyond the window's design attach to it here, through its signals and faces.
    FeatureOptions options;
    options.reconnect = cl.reconnect();
    options.criteria = cl.criteria();
    options.deviceId = cl.deviceId();
    options.operatorName = cl.operatorName();
    const Features features = attachFeatures(window, options);
    if (demo)
        followWindowVariant(window, demo->device());
    if (cl.servePort() != 0) {
        remote::RemoteView *remoteView = features.remote;
        remoteView->server().setKeptToken(cl.serveToken());
        remoteView->server().setHostNames(cl.serveHosts());
        if (!cl.serveCert().isEmpty()) {
            QString error;
            if (!remoteView->server().setTls(cl.serveCert(), cl.serveKey(), &error)) {
                fail(error);
                return 2;
            }
        }
        if (!remoteView->serve(cl.serveAddress(), cl.servePort())) {
            fail(QStringLiteral("cannot serve the status page on %1:%2")
                     .arg(cl.serveAddress())
                     .arg(cl.servePort()));
            return 1;
        }
        print(remoteView->server().announcement(cl.serveTokenFile()));
        // The token crosses the network readable by anyone on the way.
        if (!remoteView->server().secure() && !remoteView->server().address().isLoopback())
            fail(QStringLiteral("warning: the status page is served over plain HTTP on %1; anyone on the "
                                "network can read its token (--serve-cert and --serve-key serve HTTPS)")
                     .arg(cl.serveAddress()));
    }
    if (cl.selfTest())
        startSelfTestWhenConnected(window);
    if (cl.durationSeconds() > 0)
        features.planner->setPlannedSeconds(cl.durationSeconds());
    // Inside the screen's free area, at the designed size where it fits; once more when shown,
    // now that the desktop's frame round it is known.
    windowfit::fitToScreen(window);
    window.show();
    fitJournalWidth(window);
    windowfit::fitToScreen(window);
    return QApplication::exec();
}
