// The lab's view end to end, as a lab sets it up from docs/lab/: two morvik programs run self
// tests on simulated controllers and serve their pages over HTTPS with certificates from the lab's
// own CA (tools/lab-certs.sh) and a token kept in a file; a real Prometheus, started here on
// 127.0.0.1 with storage of its own, scrapes them with the shipped configuration and evaluates
// the shipped alert rules; a real Alertmanager with the shipped configuration delivers to a
// webhook this test listens on; and Prometheus serves the lab's console page, read in headless
// Chromium. The test's copies change only what bounds the time: intervals of a second or two,
// each rule's "for" cut to a second, and the addresses of this machine. Everything started here
// is ended here; every wait is bounded.
#include "sim/ptycontroller.h"
#include "support/httpclient.h"
#include "support/missingtool.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

// Named, not anonymous: TestLab holds these as members.
namespace labsetup {

QString programPath() {
    return qEnvironmentVariable("MORVIK_BINARY_DIR") + QStringLiteral("/morvik");
}

QString sourcePath(const QString &relative) {
    return qEnvironmentVariable("MORVIK_SOURCE_DIR") + QLatin1Char('/') + relative;
}

// A port of 127.0.0.1 that was free a moment ago.
quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Ends a process, politely first.
void end(QProcess &p) {
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// text with every "from" replaced by "to"; false when from is not in it (the shipped file
// changed under the test).
bool replaceIn(QByteArray &text, const QByteArray &from, const QByteArray &to) {
    if (!text.contains(from))
        return false;
    text.replace(from, to);
    return true;
}

// One bench: a simulated controller on a pseudo-terminal and a copy of morvik in a folder of its
// own (its log goes beside it) that serves its page over HTTPS and starts the self test by itself.
struct Bench {
    sim::PtyController plate;
    QTemporaryDir dir;
    QProcess morvik;
    quint16 port = 0;
    bool start(const QString &name, const QString &lab, QString *error) {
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
        morvik.start(program,
                     {QStringLiteral("--port"), plate.path(), QStringLiteral("--serve"), target(),
                      QStringLiteral("--serve-token-file"), lab + QStringLiteral("/morvik.token"),
                      QStringLiteral("--serve-cert"), lab + QLatin1Char('/') + name + QStringLiteral(".crt"),
                      QStringLiteral("--serve-key"), lab + QLatin1Char('/') + name + QStringLiteral(".key"),
                      QStringLiteral("--device-id"), QStringLiteral("D-") + name,
                      QStringLiteral("--operator"), QStringLiteral("작업자 ") + name,
                      QStringLiteral("--self-test")});
        if (!morvik.waitForStarted(10000)) {
            *error = morvik.errorString();
            return false;
        }
        return true;
    }
    QString target() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
};

// The lab's webhook: every alert Alertmanager's messages tell, as a chat bridge would take them.
class Webhook : public QObject {
public:
    Webhook() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { take(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    // An alert with this name and status whose labels hold every one of labels was told.
    bool told(const QString &name, const QHash<QString, QString> &labels,
              const QString &status = QStringLiteral("firing")) const {
        for (const QJsonObject &a : m_alerts) {
            const QJsonObject l = a[QStringLiteral("labels")].toObject();
            bool all = l[QStringLiteral("alertname")].toString() == name &&
                       a[QStringLiteral("status")].toString() == status;
            for (auto it = labels.cbegin(); all && it != labels.cend(); ++it)
                all = l[it.key()].toString() == it.value();
            if (all)
                return true;
        }
        return false;
    }
    QByteArray said() const {
        QByteArray out;
        for (const QJsonObject &a : m_alerts)
            out += QJsonDocument(a[QStringLiteral("labels")].toObject()).toJson(QJsonDocument::Compact) +
                   ' ' + a[QStringLiteral("status")].toString().toUtf8() + '\n';
        return out;
    }

private:
    // Alertmanager posts one message a group, whole, with its Content-Length.
    void take(QTcpSocket *s) {
        QByteArray &buffer = m_buffers[s];
        buffer += s->readAll();
        for (;;) {
            const qsizetype head = buffer.indexOf("\r\n\r\n");
            if (head < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : buffer.left(head).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer.size() < head + 4 + length)
                return;
            const QJsonObject message = QJsonDocument::fromJson(buffer.mid(head + 4, length)).object();
            buffer.remove(0, head + 4 + length);
            for (const QJsonValue &a : message[QStringLiteral("alerts")].toArray())
                m_alerts.append(a.toObject());
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QJsonObject> m_alerts;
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

// Headless Chromium on a page of this machine: its DOM after loading (dumpDom), or a screenshot.
bool chromium(const QString &url, QByteArray *dom, const QString &screenshot = QString()) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (program.isEmpty())
        return false;
    QTemporaryDir profile;
    QStringList args{QStringLiteral("--headless"),
                     QStringLiteral("--no-sandbox"),
                     QStringLiteral("--disable-gpu"),
                     QStringLiteral("--disable-quic"),
                     QStringLiteral("--no-first-run"),
                     QStringLiteral("--disable-background-networking"),
                     QStringLiteral("--disable-component-update"),
                     QStringLiteral("--disable-sync"),
                     QStringLiteral("--user-data-dir=") + profile.path(),
                     QStringLiteral("--window-size=1400,420")};
    if (screenshot.isEmpty())
        args << QStringLiteral("--dump-dom");
    else
        args << QStringLiteral("--virtual-time-budget=5000") << QStringLiteral("--screenshot=") + screenshot;
    args << url;
    QProcess browser;
    browser.start(program, args);
    const bool ended = spinUntil([&] { return browser.state() == QProcess::NotRunning; }, 60000);
    if (!ended)
        end(browser);
    if (dom)
        *dom = browser.readAllStandardOutput();
    return ended && browser.exitCode() == 0;
}

// The visible text of the console's row of one bench, cells apart by " | ", and its link.
struct ConsoleRow {
    QString text;
    QString link;
};
ConsoleRow consoleRow(const QByteArray &dom, const QString &instance) {
    const QString html = QString::fromUtf8(dom);
    const qsizetype at = html.indexOf(QStringLiteral("data-instance=\"") + instance + QLatin1Char('"'));
    if (at < 0)
        return {};
    const QString row = html.mid(at, html.indexOf(QStringLiteral("</tr>"), at) - at);
    ConsoleRow out;
    const QRegularExpressionMatch link = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(row);
    out.link = link.captured(1);
    QString text = row;
    text.replace(QRegularExpression(QStringLiteral("</td>")), QStringLiteral(" | "));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>|^[^>]*>")));
    out.text = text.simplified();
    return out;
}

} // namespace labsetup

using namespace labsetup;

class TestLab : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void prometheusScrapesBothBenchesOverHttpsWithTheLabsCa();
    void anAlarmAndASilentControllerReachTheWebhook();
    void theLabsConsoleListsEveryBenchWithItsOwnPage();
    void aLostPortReachesTheWebhook();
    void cleanupTestCase();

private:
    QString said() { return QString::fromUtf8(m_prometheus.readAll().right(3000)); }
    // The webhook was told of the alert firing for the bench at instance, waiting up to waitMs.
    bool firedFor(const QString &alert, const QString &instance, int waitMs = 0,
                  const QHash<QString, QString> &more = {}) {
        QHash<QString, QString> labels = more;
        labels.insert(QStringLiteral("instance"), instance);
        return spinUntil([&] { return m_webhook.told(alert, labels); }, waitMs);
    }
    QTemporaryDir m_lab;
    std::array<std::unique_ptr<Bench>, 2> m_benches;
    Webhook m_webhook;
    QProcess m_prometheus, m_alertmanager;
    quint16 m_prometheusPort = 0;
};

void TestLab::initTestCase() {
    const QString prometheusProgram = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
    const QString alertmanagerProgram =
        QStandardPaths::findExecutable(QStringLiteral("prometheus-alertmanager"));
    if (prometheusProgram.isEmpty() || alertmanagerProgram.isEmpty())
        SKIP_WITHOUT_TOOL("prometheus and prometheus-alertmanager",
                          "Debian packages not installed; tools/deps.sh installs them");
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        SKIP_WITHOUT_TOOL("openssl", "it is not installed; tools/deps.sh installs it");
    if (!QFile::exists(programPath()))
        SKIP_WITHOUT_TOOL("morvik", "the program is not built");
    QVERIFY(m_lab.isValid());
    const QString lab = m_lab.path();

    // The lab as the guide sets it up: one token file for every bench and Prometheus, and the
    // lab's CA with a certificate for each bench (both benches are reached at 127.0.0.1).
    {
        QFile f(m_lab.filePath(QStringLiteral("morvik.token")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        f.write("0f1e2d3c4b5a69788796a5b4c3d2e1f0\n");
    }
    QProcess certs;
    certs.setProcessChannelMode(QProcess::MergedChannels);
    certs.start(QStringLiteral("sh"),
                {sourcePath(QStringLiteral("tools/lab-certs.sh")), lab, QStringLiteral("bench-a=127.0.0.1"),
                 QStringLiteral("bench-b=127.0.0.1")});
    QVERIFY(certs.waitForFinished(60000));
    QVERIFY2(certs.exitCode() == 0, certs.readAll().constData());

    const char *names[] = {"bench-a", "bench-b"};
    for (int i = 0; i < 2; ++i) {
        m_benches[std::size_t(i)] = std::make_unique<Bench>();
        QString error;
        if (!m_benches[std::size_t(i)]->start(QLatin1String(names[i]), lab, &error)) {
            if (!m_benches[std::size_t(i)]->plate.isServing())
                QSKIP(qPrintable(QStringLiteral("no pseudo-terminals here: ") + error));
            QFAIL(qPrintable(error));
        }
    }

    // The webhook and the shipped Alertmanager configuration pointed at it, with its waits cut.
    QVERIFY(m_webhook.listen());
    QByteArray am = readFile(sourcePath(QStringLiteral("docs/lab/alertmanager.yml")));
    QVERIFY(replaceIn(am, "http://127.0.0.1:5001/morvik",
                      QStringLiteral("http://127.0.0.1:%1/morvik").arg(m_webhook.port()).toUtf8()));
    QVERIFY(replaceIn(am, "group_wait: 30s", "group_wait: 1s"));
    QVERIFY(replaceIn(am, "group_interval: 5m", "group_interval: 1s"));
    QVERIFY(writeFile(m_lab.filePath(QStringLiteral("alertmanager.yml")), am));
    const quint16 alertmanagerPort = freePort();
    m_alertmanager.setProcessChannelMode(QProcess::MergedChannels);
    m_alertmanager.start(
        alertmanagerProgram,
        {QStringLiteral("--config.file=") + m_lab.filePath(QStringLiteral("alertmanager.yml")),
         QStringLiteral("--storage.path=") + m_lab.filePath(QStringLiteral("alertmanager")),
         QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(alertmanagerPort),
         QStringLiteral("--cluster.listen-address=")});
    QVERIFY(m_alertmanager.waitForStarted(10000));

    // The benches as a lab lists them, and the shipped Prometheus configuration and rules with
    // their intervals and waits cut.
    QVERIFY(QDir(lab).mkdir(QStringLiteral("benches")));
    QVERIFY(writeFile(m_lab.filePath(QStringLiteral("benches/lab.yml")),
                      QStringLiteral("- targets: ['%1', '%2']\n  labels: {room: test}\n")
                          .arg(m_benches[0]->target(), m_benches[1]->target())
                          .toUtf8()));
    QByteArray config = readFile(sourcePath(QStringLiteral("docs/lab/prometheus.yml")));
    QVERIFY(replaceIn(config, "scrape_interval: 15s", "scrape_interval: 2s\n  scrape_timeout: 2s"));
    QVERIFY(replaceIn(config, "evaluation_interval: 15s", "evaluation_interval: 1s"));
    QVERIFY(replaceIn(config, "refresh_interval: 1m", "refresh_interval: 1s"));
    QVERIFY(replaceIn(config, "'127.0.0.1:9093'",
                      QStringLiteral("'127.0.0.1:%1'").arg(alertmanagerPort).toUtf8()));
    QVERIFY(writeFile(m_lab.filePath(QStringLiteral("prometheus.yml")), config));
    QByteArray rules = readFile(sourcePath(QStringLiteral("docs/lab/morvik-alerts.yml")));
    rules = QString::fromUtf8(rules)
                .replace(QRegularExpression(QStringLiteral("for: [0-9]+m")), QStringLiteral("for: 1s"))
                .toUtf8();
    QVERIFY(rules.count("for: 1s") >= 4);
    QVERIFY(writeFile(m_lab.filePath(QStringLiteral("morvik-alerts.yml")), rules));

    m_prometheusPort = freePort();
    m_prometheus.setWorkingDirectory(lab);
    m_prometheus.setProcessChannelMode(QProcess::MergedChannels);
    m_prometheus.start(
        prometheusProgram,
        {QStringLiteral("--config.file=") + m_lab.filePath(QStringLiteral("prometheus.yml")),
         QStringLiteral("--storage.tsdb.path=") + m_lab.filePath(QStringLiteral("data")),
         QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(m_prometheusPort),
         QStringLiteral("--web.console.templates=") + sourcePath(QStringLiteral("docs/lab/consoles")),
         QStringLiteral("--web.console.libraries=") + sourcePath(QStringLiteral("docs/lab/consoles"))});
    QVERIFY(m_prometheus.waitForStarted(10000));
}

void TestLab::prometheusScrapesBothBenchesOverHttpsWithTheLabsCa() {
    const QString a = m_benches[0]->target(), b = m_benches[1]->target();
    // Both benches are up over HTTPS, and their moves rise between two looks.
    const QByteArray moves = "sum by (instance) (morvik_moves_total)";
    QHash<QString, double> first;
    QVERIFY2(spinUntil(
                 [&] {
                     first = query(m_prometheusPort, moves, "instance");
                     return first.value(a) > 0 && first.value(b) > 0;
                 },
                 90000),
             qPrintable(said()));
    QHash<QString, double> later;
    QVERIFY2(spinUntil(
                 [&] {
                     later = query(m_prometheusPort, moves, "instance");
                     return later.value(a) > first.value(a) && later.value(b) > first.value(b);
                 },
                 60000),
             qPrintable(said()));
    const QHash<QString, double> up = query(m_prometheusPort, "up", "instance");
    QCOMPARE(up.value(a), 1.0);
    QCOMPARE(up.value(b), 1.0);
    QCOMPARE(query(m_prometheusPort, "morvik_connected", "scheme").value(QStringLiteral("https")), 1.0);
    // Every code of the alarm table is there at 0 before any alarm.
    QCOMPARE(query(m_prometheusPort, "morvik_alarms_total{code=\"55\"}", "instance").value(b, -1), 0.0);

    // For the guide: Prometheus' graph of the two benches, when asked for.
    const QString shot = qEnvironmentVariable("MORVIK_LAB_SCREENSHOT");
    if (!shot.isEmpty()) {
        spinUntil([] { return false; }, 30000); // a little more of the run on the graph
        QVERIFY(chromium(QStringLiteral("http://127.0.0.1:%1/graph?g0.expr=%2&g0.tab=0&g0.range_input=1m")
                             .arg(m_prometheusPort)
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(moves)))),
                         nullptr, shot));
    }
}

void TestLab::anAlarmAndASilentControllerReachTheWebhook() {
    const QString a = m_benches[0]->target(), b = m_benches[1]->target();
    // Bench b's controller answers its next command with alarm 55, which ends its test; bench a's
    // falls silent with its port open while its test runs on.
    m_benches[1]->plate.device().alarm(55);
    m_benches[0]->plate.device().setSilent(true);
    QVERIFY2(
        firedFor(QStringLiteral("MorvikAlarm"), b, 60000, {{QStringLiteral("code"), QStringLiteral("55")}}),
        m_webhook.said().constData());
    QVERIFY(!firedFor(QStringLiteral("MorvikAlarm"), a));
    // A minute of silence in the run phase, then the rule's own wait.
    QVERIFY2(firedFor(QStringLiteral("MorvikControllerSilent"), a, 180000), m_webhook.said().constData());
    QVERIFY(!firedFor(QStringLiteral("MorvikControllerSilent"), b));
    QVERIFY(!firedFor(QStringLiteral("MorvikDisconnected"), a));
    QCOMPARE(query(m_prometheusPort, "morvik_connected", "instance").value(a), 1.0);
}

void TestLab::theLabsConsoleListsEveryBenchWithItsOwnPage() {
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        SKIP_WITHOUT_TOOL("chromium", "it is not installed; tools/deps.sh installs it");
    const QString url = QStringLiteral("http://127.0.0.1:%1/consoles/morvik.html").arg(m_prometheusPort);
    // Moves an hour need two of the console's 15 s steps with moves between them; on a slow
    // machine the silent bench's moves come only as its time-outs expire.
    QVERIFY(spinUntil(
        [this] {
            return query(m_prometheusPort, "increase(sum by (instance) (morvik_moves_total)[1h:15s]) > 0",
                         "instance")
                       .size() == 2;
        },
        120000));
    QByteArray dom;
    QVERIFY(chromium(url, &dom));
    QVERIFY2(dom.contains("Morvik 실험실"), dom.left(2000).constData());
    QVERIFY2(QString::fromUtf8(dom).contains(QStringLiteral("벤치 2대")), dom.left(2000).constData());
    const ConsoleRow a = consoleRow(dom, m_benches[0]->target());
    const ConsoleRow b = consoleRow(dom, m_benches[1]->target());
    // Each bench's device, operator and phase as Prometheus has them (bench a runs on with its
    // silent controller), and a link to its own page over HTTPS.
    QCOMPARE(a.link, QStringLiteral("https://%1/").arg(m_benches[0]->target()));
    QCOMPARE(b.link, QStringLiteral("https://%1/").arg(m_benches[1]->target()));
    const QHash<QString, double> phases = query(m_prometheusPort, "morvik_test_phase == 1", "instance");
    const char *names[] = {"bench-a", "bench-b"};
    for (int i = 0; i < 2; ++i) {
        const QString instance = m_benches[std::size_t(i)]->target();
        const QString name = QLatin1String(names[i]);
        const QString phase =
            query(m_prometheusPort,
                  QStringLiteral("morvik_test_phase{instance=\"%1\"} == 1").arg(instance).toUtf8(), "phase")
                .keys()
                .value(0);
        const QString text = (i == 0 ? a : b).text;
        QVERIFY2(text.startsWith(QStringLiteral("%1 | D-%2 | 작업자 %2 | %3 |").arg(instance, name, phase)),
                 qPrintable(text + QStringLiteral(" / ") + phase));
    }
    QVERIFY(phases.size() == 2);
    // The last alarm's code on b only; moves an hour on both.
    QVERIFY2(b.text.contains(QStringLiteral("| 55 (")), qPrintable(b.text));
    QVERIFY2(!a.text.contains(QStringLiteral("| 55 (")), qPrintable(a.text));
    const QRegularExpression movesAnHour(QStringLiteral("\\| (\\d+) \\|[^|]*\\|$"));
    QVERIFY2(movesAnHour.match(a.text).captured(1).toInt() > 0, qPrintable(a.text));
    QVERIFY2(movesAnHour.match(b.text).captured(1).toInt() > 0, qPrintable(b.text));

    // For the guide: the console, when asked for.
    const QString shot = qEnvironmentVariable("MORVIK_LAB_CONSOLE_SCREENSHOT");
    if (!shot.isEmpty())
        QVERIFY(chromium(url, nullptr, shot));
}

void TestLab::aLostPortReachesTheWebhook() {
    const QString a = m_benches[0]->target();
    // Bench a's device vanishes: the program closes its port.
    m_benches[0]->plate.device().vanish();
    QVERIFY2(firedFor(QStringLiteral("MorvikDisconnected"), a, 60000), m_webhook.said().constData());
    QVERIFY(!firedFor(QStringLiteral("MorvikDisconnected"), m_benches[1]->target()));
}

void TestLab::cleanupTestCase() {
    end(m_prometheus);
    end(m_alertmanager);
    for (auto &b : m_benches)
        if (b)
            end(b->morvik);
}

QTEST_MAIN(TestLab)
#include "tst_lab.moc"
