// The lab's view end to end: a real Prometheus, started here on 127.0.0.1 with storage of its own
// and a scrape every second, reads two morvik programs that run self tests on simulated
// controllers, each serving its page with a token kept in a file. Prometheus' own HTTP API must
// show both benches' moves rising and the alarm one controller sends. Everything started here is
// ended here; every wait is bounded.
#include "sim/ptycontroller.h"
#include "support/httpclient.h"
#include "support/missingtool.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

namespace {

QString programPath() {
    return qEnvironmentVariable("MORVIK_BINARY_DIR") + QStringLiteral("/morvik");
}

// A port of 127.0.0.1 that was free a moment ago.
quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Ends a process it was given, politely first.
struct Ended {
    QProcess &p;
    ~Ended() {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

// One bench: a simulated controller on a pseudo-terminal and a copy of morvik in a folder of its
// own (its log goes beside it) that serves its page and starts the self test by itself.
struct Bench {
    sim::PtyController plate;
    QTemporaryDir dir;
    QProcess morvik;
    quint16 port = 0;
    bool start(const QString &tokenFile, QString *error) {
        if (!plate.start(error))
            return false;
        const QString program = dir.filePath(QStringLiteral("morvik"));
        if (!QFile::copy(programPath(), program)) {
            *error = QStringLiteral("cannot copy the program");
            return false;
        }
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        port = freePort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        morvik.setProcessEnvironment(env);
        morvik.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        morvik.start(program, {QStringLiteral("--port"), plate.path(), QStringLiteral("--serve"),
                               QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--serve-token-file"),
                               tokenFile, QStringLiteral("--self-test")});
        if (!morvik.waitForStarted(10000)) {
            *error = morvik.errorString();
            return false;
        }
        return true;
    }
    QString target() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
};

// The result of an instant query as value by the given label.
QHash<QString, double> query(quint16 prometheus, const QByteArray &promql, const char *label) {
    QHash<QString, double> out;
    const HttpReply r = httpExchange(
        prometheus,
        httpRequest("GET", "/api/v1/query?query=" + QUrl::toPercentEncoding(QString::fromUtf8(promql))),
        5000);
    if (r.status != 200)
        return out;
    const QJsonArray result = QJsonDocument::fromJson(r.body)
                                  .object()[QStringLiteral("data")]
                                  .toObject()[QStringLiteral("result")]
                                  .toArray();
    for (const QJsonValue &v : result) {
        const QJsonObject o = v.toObject();
        out.insert(o[QStringLiteral("metric")].toObject()[QLatin1String(label)].toString(),
                   o[QStringLiteral("value")].toArray().at(1).toString().toDouble());
    }
    return out;
}

} // namespace

class TestLab : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prometheusSeesBothBenchesMoveAndOneAlarm();
};

void TestLab::prometheusSeesBothBenchesMoveAndOneAlarm() {
    const QString prometheusProgram = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
    if (prometheusProgram.isEmpty())
        SKIP_WITHOUT_TOOL("prometheus",
                          "Debian package prometheus is not installed; tools/deps.sh installs it");
    if (!QFile::exists(programPath()))
        SKIP_WITHOUT_TOOL("morvik", "the program is not built");

    // One token for the lab, kept in a file that both benches and Prometheus read.
    QTemporaryDir lab;
    const QString tokenFile = lab.filePath(QStringLiteral("morvik.token"));
    {
        QFile f(tokenFile);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        f.write("0f1e2d3c4b5a69788796a5b4c3d2e1f0\n");
    }

    std::array<std::unique_ptr<Bench>, 2> benches;
    for (auto &b : benches) {
        b = std::make_unique<Bench>();
        QString error;
        if (!b->start(tokenFile, &error)) {
            if (!b->plate.isServing())
                QSKIP(qPrintable(QStringLiteral("no pseudo-terminals here: ") + error));
            QFAIL(qPrintable(error));
        }
    }
    Ended endA{benches[0]->morvik}, endB{benches[1]->morvik};

    // The benches as a lab lists them, in a file Prometheus watches.
    QFile list(lab.filePath(QStringLiteral("benches.yml")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(QStringLiteral("- targets: ['%1', '%2']\n  labels: {room: test}\n")
                   .arg(benches[0]->target(), benches[1]->target())
                   .toUtf8());
    list.close();
    QFile config(lab.filePath(QStringLiteral("prometheus.yml")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                 "scrape_configs:\n  - job_name: morvik\n"
                 "    authorization:\n      credentials_file: morvik.token\n"
                 "    file_sd_configs:\n      - files: [benches.yml]\n        refresh_interval: 1s\n");
    config.close();
    const quint16 prometheusPort = freePort();
    QProcess prometheus;
    prometheus.setWorkingDirectory(lab.path());
    prometheus.setProcessChannelMode(QProcess::MergedChannels);
    prometheus.start(prometheusProgram,
                     {QStringLiteral("--config.file=") + config.fileName(),
                      QStringLiteral("--storage.tsdb.path=") + lab.filePath(QStringLiteral("data")),
                      QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(prometheusPort)});
    QVERIFY(prometheus.waitForStarted(10000));
    Ended endPrometheus{prometheus};
    const auto said = [&] { return QString::fromUtf8(prometheus.readAll().right(2000)); };

    // Both benches are up, and their moves rise between two looks.
    const QByteArray moves = "sum by (instance) (morvik_moves_total)";
    QHash<QString, double> first;
    const bool seen = spinUntil(
        [&] {
            first = query(prometheusPort, moves, "instance");
            return first.value(benches[0]->target()) > 0 && first.value(benches[1]->target()) > 0;
        },
        90000);
    QVERIFY2(seen, qPrintable(said()));
    QHash<QString, double> later;
    const bool rose = spinUntil(
        [&] {
            later = query(prometheusPort, moves, "instance");
            return later.value(benches[0]->target()) > first.value(benches[0]->target()) &&
                   later.value(benches[1]->target()) > first.value(benches[1]->target());
        },
        60000);
    QVERIFY2(rose, qPrintable(said()));
    const QHash<QString, double> up = query(prometheusPort, "up", "instance");
    QCOMPARE(up.value(benches[0]->target()), 1.0);
    QCOMPARE(up.value(benches[1]->target()), 1.0);

    // The second controller answers its next command with alarm 55: counted on that bench only.
    benches[1]->plate.device().alarm(55);
    QHash<QString, double> alarms;
    const bool alarmed = spinUntil(
        [&] {
            alarms = query(prometheusPort, "morvik_alarms_total{code=\"55\"}", "instance");
            return alarms.value(benches[1]->target()) >= 1;
        },
        60000);
    QVERIFY2(alarmed, qPrintable(said()));
    QVERIFY(!alarms.contains(benches[0]->target()));

    // For the guide: Prometheus' graph of the two benches, when asked for.
    const QString shot = qEnvironmentVariable("MORVIK_LAB_SCREENSHOT");
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (!shot.isEmpty() && !chromium.isEmpty()) {
        spinUntil([] { return false; }, 30000); // a little more of the run on the graph
        QTemporaryDir profile;
        QProcess browser;
        browser.start(
            chromium,
            {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
             QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
             QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
             QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + profile.path(),
             QStringLiteral("--window-size=1200,900"), QStringLiteral("--virtual-time-budget=15000"),
             QStringLiteral("--screenshot=") + shot,
             QStringLiteral("http://127.0.0.1:%1/graph?g0.expr=%2&g0.tab=0&g0.range_input=1m")
                 .arg(prometheusPort)
                 .arg(QString::fromLatin1(
                     QUrl::toPercentEncoding(QStringLiteral("sum by (instance) (morvik_moves_total)"))))});
        QVERIFY(spinUntil([&] { return browser.state() == QProcess::NotRunning; }, 60000));
        QVERIFY(QFile::exists(shot));
    }
}

QTEST_MAIN(TestLab)
#include "tst_lab.moc"
