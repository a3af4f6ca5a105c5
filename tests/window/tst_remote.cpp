// The read-only status page of a real window, over real sockets on 127.0.0.1: the routes and
// the token rules, what the page's data says about a running self test, and clients that try
// to break the limits, after which a viewer is still answered and the window still works.
#include "link/protocol.h"
#include "plan/planner.h"
#include "reconnect/reconnector.h"
#include "remote/access.h"
#include "remote/connection.h"
#include "remote/remotetext.h"
#include "run/criteria.h"
#include "sim/fakeportcontroller.h"
#include "stats/statswindow.h"
#include "support/certificate.h"
#include "support/httpclient.h"
#include "support/missingtool.h"
#include "support/windowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A window with its page served on a free port of 127.0.0.1.
struct Served {
    explicit Served(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost)) {
        server().setLimits(limits);
        QString error;
        started = server().start(address, 0, &error);
        if (!started)
            qWarning("cannot listen: %s", qPrintable(error));
    }
    remote::StatusServer &server() { return f.remote->server(); }
    quint16 port() { return server().port(); }
    QByteArray bearer() { return "Authorization: Bearer " + server().token() + "\r\n"; }
    HttpReply get(const QByteArray &target, const QByteArray &headers = {}) {
        return httpExchange(port(), httpRequest("GET", target, headers));
    }
    QJsonObject json(const QByteArray &target) {
        const HttpReply r = get(target, bearer());
        return QJsonDocument::fromJson(r.body).object();
    }

    // The simulated controller on the window's port, answering every 7th command with alarm 55,
    // and the window connected to it.
    std::unique_ptr<sim::FakePortController> connectAlarming() {
        sim::DeviceConfig cfg;
        cfg.alarmEvery = 7;
        cfg.alarmCode = 55;
        auto device =
            std::make_unique<sim::FakePortController>(*f.port, *f.clock, QStringLiteral("COM1"), cfg);
        f.w->Tmr_MRun->setEnabled(true);
        f.w->AutoCommOpen();
        return device;
    }

    WindowFixture f;
    remote::StatusServer::Limits limits;
    bool started = false;
};

// A client of the page over TLS that trusts the certificate at cert.
void connectEncrypted(QSslSocket &c, const QString &cert, quint16 port) {
    QSslConfiguration config = c.sslConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(cert));
    c.setSslConfiguration(config);
    c.setPeerVerifyName(QStringLiteral("localhost"));
    c.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
}

// Everything the server sends on c until it closes, or timeoutMs pass; each turn of the wait
// also runs meanwhile.
QByteArray readToClose(QTcpSocket &c, int timeoutMs, const std::function<void()> &meanwhile = {}) {
    QByteArray got;
    spinUntil(
        [&] {
            if (meanwhile)
                meanwhile();
            got += c.readAll();
            return c.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
    return got + c.readAll();
}

} // namespace

class TestRemote : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void routesAnswerOnlyWithTheToken_data();
    void routesAnswerOnlyWithTheToken();
    void aTokenInTheLinkSetsAStrictHttpOnlyCookie();
    void fiveWrongTokensInAMinuteBlockTheAddressForAMinute();
    void theRunsFilesAreServedAndNothingElse();
    void theDataFollowsARunningSelfTest();
    void theBoxListensLocallyAndSaysWhereInTheWindowAndTheJournal();
    void aPortInUseIsSaidAndTheBoxStaysUnticked();
    void hostileClientsLeaveTheServerAnsweringAndTheWindowWorking();
    void aValidCredentialWinsAndOnlyGuessesAreCounted_data();
    void aValidCredentialWinsAndOnlyGuessesAreCounted();
    void aTokenInAnyAddressIsTakenOutOfIt();
    void aForeignHostIsRefusedOnThisPcOnly_data();
    void aForeignHostIsRefusedOnThisPcOnly();
    void aClosingAnswerSaysSo();
    void pipelinedRequestsAfterAFileAreAnsweredInOrder();
    void aSlowFileReaderIsClosed();
    void metricsFollowTheRunPassPromtoolAndNeverGoBack();
    void aControllerFallingSilentLeavesItsLastReplyBehindWhileThePortStaysOpen();
    void thePhaseIsAWordAndAPlannedTestTellsItsTimeLeft();
    void httpsServesThePageWithItsOwnCertificate();
    void aLogInAnotherEncodingIsServedAsUtf8();
    void aReportBeingDownloadedHoldsNoHandleOnIt();
    void aFloodWithoutATokenIsRefusedWithItsWait();
    void theTokenInTheLinkNeverSendsTheBrowserElsewhere_data();
    void theTokenInTheLinkNeverSendsTheBrowserElsewhere();
    void linksInTheLogFolderToOtherFilesAreNotFollowed();
    void boundToEveryAddressTheBenchAnswersToItsOwnNames_data();
    void boundToEveryAddressTheBenchAnswersToItsOwnNames();
    void aDecodedLogLeavesTheConnectionToTheRequestsBehindIt();
    void httpsAnswersTheTokenWhileStrangersHoldHandshakes();
    void anIdleHandshakeIsDroppedSoonAndAnAddressHoldsFew();
    void aKeyOfAnotherCertificateIsRefused();
    void theTerminalIsToldTheAddressAndWhereTheTokenIsKeptNeverTheToken();
};

void TestRemote::routesAnswerOnlyWithTheToken_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("credentials"); // 0 none, 1 the token, 2 a wrong token
    QTest::addColumn<int>("status");

    const QByteArray routes[] = {"/",
                                 "/api/status",
                                 "/api/rows",
                                 "/api/journal?list=status&since=0",
                                 "/api/journal?list=time",
                                 "/api/plot.svg",
                                 "/files/log.txt"};
    for (const QByteArray &r : routes) {
        QTest::addRow("%s without a token is 401", r.constData()) << QByteArray("GET") << r << 0 << 401;
        QTest::addRow("%s with the token is 200", r.constData()) << QByteArray("GET") << r << 1 << 200;
        QTest::addRow("%s with a wrong token is 401", r.constData()) << QByteArray("GET") << r << 2 << 401;
    }
    QTest::newRow("HEAD with the token is 200")
        << QByteArray("HEAD") << QByteArray("/api/status") << 1 << 200;
    QTest::newRow("POST with the token is 405") << QByteArray("POST") << QByteArray("/") << 1 << 405;
    QTest::newRow("DELETE with the token is 405")
        << QByteArray("DELETE") << QByteArray("/api/rows") << 1 << 405;
    QTest::newRow("POST without a token is 401") << QByteArray("POST") << QByteArray("/") << 0 << 401;
    QTest::newRow("an unknown path without a token is 401")
        << QByteArray("GET") << QByteArray("/x") << 0 << 401;
    QTest::newRow("an unknown path is 404") << QByteArray("GET") << QByteArray("/index.html") << 1 << 404;
    QTest::newRow("a path with dot segments is 404")
        << QByteArray("GET") << QByteArray("/files/../files/log.txt") << 1 << 404;
    QTest::newRow("an encoded dot segment is 404")
        << QByteArray("GET") << QByteArray("/files/%2e%2e/log.txt") << 1 << 404;
    QTest::newRow("a route with a trailing slash is 404")
        << QByteArray("GET") << QByteArray("/api/status/") << 1 << 404;
    QTest::newRow("a doubled slash is 404") << QByteArray("GET") << QByteArray("//api/status") << 1 << 404;
    QTest::newRow("an unknown journal list is 400")
        << QByteArray("GET") << QByteArray("/api/journal?list=x") << 1 << 400;
    QTest::newRow("a report not yet written is 404")
        << QByteArray("GET") << QByteArray("/files/report.pdf") << 1 << 404;
}

void TestRemote::routesAnswerOnlyWithTheToken() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(int, credentials);
    QFETCH(int, status);
    Served s;
    QVERIFY(s.started);
    s.f.w->addStatusLine(QStringLiteral("a line so that the log exists"));
    QByteArray headers;
    if (credentials == 1)
        headers = s.bearer();
    else if (credentials == 2)
        headers = "Authorization: Bearer " + remote::makeToken() + "\r\n";
    const HttpReply r = httpExchange(s.port(), httpRequest(method, target, headers), 5000, method == "HEAD");
    QCOMPARE(r.status, status);
    // Only a refusal for want of a token says, in a small page, where the right link is.
    if (status == 401)
        QVERIFY2(QString::fromUtf8(r.body).contains(
                     QStringLiteral("이 주소는 Morvik 창에 표시된 링크로 여세요")) ||
                     method == "HEAD",
                 r.body.constData());
    else if (status != 200)
        QVERIFY2(r.body.isEmpty(), r.body.constData());
    if (status == 405)
        QCOMPARE(r.header("Allow"), QByteArray("GET, HEAD"));
    if (method == "HEAD")
        QVERIFY(r.body.isEmpty() && r.header("Content-Length").toInt() > 0);
    if (credentials == 2)
        QVERIFY(r.closed);
}

void TestRemote::aTokenInTheLinkSetsAStrictHttpOnlyCookie() {
    Served s;
    QVERIFY(s.started);
    const QString link = s.server().link();
    QVERIFY(link.startsWith(QStringLiteral("http://127.0.0.1:%1/?token=").arg(s.port())));
    const QByteArray token = s.server().token();
    QCOMPARE(token.size(), 32); // 128 bits in hex
    QVERIFY(link.endsWith(QString::fromLatin1(token)));

    // The link sets the cookie, named after the port so that two benches served from one PC keep
    // theirs apart, and sends the browser on to the same address without the token.
    const QByteArray cookie = "morvik_token_" + QByteArray::number(s.port());
    const HttpReply visit = s.get("/?token=" + token);
    QCOMPARE(visit.status, 303);
    QCOMPARE(visit.header("Location"), QByteArray("/"));
    QCOMPARE(visit.header("Set-Cookie"), cookie + '=' + token + "; HttpOnly; SameSite=Strict; Path=/");
    const HttpReply page = s.get("/", "Cookie: " + cookie + '=' + token + "\r\n");
    QCOMPARE(page.status, 200);
    QCOMPARE(page.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
    QVERIFY(page.body.contains("<title>Morvik 원격 보기</title>"));
    QVERIFY(!page.body.contains("http://") && !page.body.contains("https://")); // nothing from elsewhere

    QCOMPARE(s.get("/api/status", "Cookie: a=b; " + cookie + '=' + token + "\r\n").status, 200);
    QCOMPARE(s.get("/api/status", "Cookie: " + cookie + '=' + token.left(31) + "\r\n").status, 401);
    // Another bench's cookie, or the name without the port, is not this bench's.
    QCOMPARE(s.get("/api/status", "Cookie: morvik_token=" + token + "\r\n").status, 401);
    // A new start makes a new token; the old one opens nothing.
    QString error;
    QVERIFY(s.server().start(QHostAddress::LocalHost, 0, &error));
    QVERIFY(s.server().token() != token);
    QCOMPARE(s.get("/api/status", "Authorization: Bearer " + token + "\r\n").status, 401);
}

void TestRemote::fiveWrongTokensInAMinuteBlockTheAddressForAMinute() {
    Served s;
    QVERIFY(s.started);
    const QByteArray wrong = "Authorization: Bearer " + remote::makeToken() + "\r\n";
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(s.get("/api/status", wrong).status, 401);
        s.f.advance(10 * 1000);
    }
    QCOMPARE(s.get("/api/status", s.bearer()).status, 200);
    // Four in the last 40 s and a fifth now: blocked for guesses, with the time to wait; the
    // right token is still served, so that a viewer behind the same address is not locked out.
    QCOMPARE(s.get("/api/status", wrong).status, 429);
    const HttpReply refused = s.get("/api/status", wrong);
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.header("Retry-After"), QByteArray("60"));
    QCOMPARE(s.get("/api/status").status, 429);
    QCOMPARE(s.get("/api/status", s.bearer()).status, 200);
    // Another address is not blocked.
    const HttpReply other = httpExchange(s.port(), httpRequest("GET", "/api/status", s.bearer()), 5000, false,
                                         QHostAddress(QStringLiteral("127.0.0.2")));
    QCOMPARE(other.status, 200);
    s.f.advance(59 * 1000);
    QCOMPARE(s.get("/api/status", wrong).header("Retry-After"), QByteArray("1"));
    s.f.advance(1000);
    QCOMPARE(s.get("/api/status").status, 401);
    s.f.advance(16 * 1000);
    // Five wrong tokens spread over more than a minute block nothing.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(s.get("/api/status", wrong).status, 401);
        s.f.advance(16 * 1000);
    }
    QCOMPARE(s.get("/api/status", s.bearer()).status, 200);
}

void TestRemote::theRunsFilesAreServedAndNothingElse() {
    Served s;
    QVERIFY(s.started);
    s.f.w->addStatusLine(QStringLiteral("2026-12-16 10:00:00 한 줄"));
    const HttpReply log = s.get("/files/log.txt", s.bearer());
    QCOMPARE(log.status, 200);
    QCOMPARE(log.body, s.f.logBytes());
    QCOMPARE(s.get("/files/moves.csv", s.bearer()).status, 404); // no move yet, no move file

    // A report beside the log is served once it exists, in full, also when larger than a chunk.
    const QString pdf = s.server().reportPath();
    QVERIFY(pdf.endsWith(QFileInfo(s.f.w->logFilePath()).completeBaseName() + QStringLiteral(".pdf")));
    QByteArray bytes;
    for (int i = 0; i < 50000; ++i)
        bytes += QByteArray::number(i) + ' ';
    QFile out(pdf);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    const HttpReply report = s.get("/files/report.pdf", s.bearer());
    QCOMPARE(report.status, 200);
    QCOMPARE(report.header("Content-Type"), QByteArray("application/pdf"));
    QCOMPARE(report.body, bytes);
    QVERIFY(s.json("/api/status")[QStringLiteral("files")].toObject()[QStringLiteral("report")].toBool());

    // The run record beside the report, for machines.
    QCOMPARE(s.get("/files/report.json", s.bearer()).status, 404);
    QVERIFY(
        !s.json("/api/status")[QStringLiteral("files")].toObject()[QStringLiteral("report_json")].toBool());
    QFile record(s.server().recordPath());
    QVERIFY(record.open(QIODevice::WriteOnly));
    record.write("{\"verdict\": \"pass\"}\n");
    record.close();
    const HttpReply json = s.get("/files/report.json", s.bearer());
    QCOMPARE(json.status, 200);
    QCOMPARE(json.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(json.body, QByteArray("{\"verdict\": \"pass\"}\n"));
    QVERIFY(
        s.json("/api/status")[QStringLiteral("files")].toObject()[QStringLiteral("report_json")].toBool());
}

void TestRemote::theDataFollowsARunningSelfTest() {
    Served s;
    QVERIFY(s.started);
    const auto device = s.connectAlarming();
    QVERIFY(s.f.port->Active());
    TFmMain *w = s.f.w.get();
    w->Bt_SelfStr1Click(w->Bt_SelfStr1);
    s.f.advance(120 * 1000);

    const QJsonObject status = s.json("/api/status");
    QCOMPARE(status[QStringLiteral("connected")].toBool(), true);
    QCOMPARE(status[QStringLiteral("port")].toString(), QStringLiteral("COM1"));
    QCOMPARE(status[QStringLiteral("variant")].toString(), QStringLiteral("한손형"));
    QCOMPARE(status[QStringLiteral("test")].toString(), QStringLiteral("self"));
    QCOMPARE(status[QStringLiteral("phase")].toString(), w->Panel(1));
    QCOMPARE(status[QStringLiteral("cycles")].toInt(), w->_Loop_Cnt);
    QVERIFY(w->_Loop_Cnt > 10);
    // The test's time counts from its start (whole seconds; the start is seen a moment after the click).
    QVERIFY(qAbs(status[QStringLiteral("elapsed_s")].toInt() - 120) <= 1);
    QCOMPARE(status[QStringLiteral("sp_state")].toString(), w->Ed_SPState->text());
    QVERIFY(status[QStringLiteral("alarms")].toInt() > 0);
    QVERIFY2(status[QStringLiteral("last_alarm")].toString().contains(QStringLiteral("(55 = ")),
             qPrintable(status[QStringLiteral("last_alarm")].toString()));
    QCOMPARE(status[QStringLiteral("verdict")].toString(), QStringLiteral("none"));

    const QJsonObject rows = s.json("/api/rows");
    const QJsonArray list = rows[QStringLiteral("rows")].toArray();
    QVERIFY(list.size() > 3);
    qint64 counted = 0;
    for (const QJsonValue &v : list) {
        const QJsonObject r = v.toObject();
        counted += r[QStringLiteral("count")].toInteger();
        for (const char *key : {"name", "count", "done", "min_s", "median_s", "p99_s", "max_s", "mean_s",
                                "stdev_s", "timeouts", "alarms", "drift_pct", "verdict", "reasons"})
            QVERIFY2(r.contains(QLatin1String(key)), key);
    }
    QCOMPARE(counted, rows[QStringLiteral("moves")].toInteger());
    QCOMPARE(rows[QStringLiteral("moves")].toInteger(), status[QStringLiteral("moves")].toInteger());

    // The journal: lines after N, numbered, the same as the lists show.
    const QStringList times = s.f.timeLines();
    const QJsonObject tail = s.json("/api/journal?list=time&since=" + QByteArray::number(times.size() - 3));
    QCOMPARE(tail[QStringLiteral("last")].toInteger(), times.size());
    const QJsonArray lines = tail[QStringLiteral("lines")].toArray();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(2).toObject()[QStringLiteral("text")].toString(), times.last());
    QCOMPARE(lines.at(0).toObject()[QStringLiteral("n")].toInteger(), times.size() - 2);
    const QJsonObject all = s.json("/api/journal?list=status");
    QCOMPARE(all[QStringLiteral("lines")].toArray().size(), qMin<qsizetype>(200, s.f.statusLines().size()));

    // The criteria of the statistics window judge the rows and the run.
    auto *statsWindow = w->findChild<stats::StatsWindow *>();
    QVERIFY(statsWindow);
    run::Criteria criteria;
    criteria.given = true;
    criteria.defaults.medianMaxS = 100.0;
    statsWindow->setCriteria(criteria);
    QCOMPARE(s.json("/api/status")[QStringLiteral("verdict")].toString(), QStringLiteral("pass"));
    const QString first = list.at(0).toObject()[QStringLiteral("name")].toString();
    criteria.moves[first].medianMaxS = 0.001;
    statsWindow->setCriteria(criteria);
    const QJsonObject judged = s.json("/api/rows")[QStringLiteral("rows")].toArray().at(0).toObject();
    QCOMPARE(judged[QStringLiteral("verdict")].toString(), QStringLiteral("fail"));
    QCOMPARE(judged[QStringLiteral("reasons")].toArray().size(), 1);
    // A reason a quality system can read: which limit, its value, the row's value and the text.
    const QJsonObject reason = judged[QStringLiteral("reasons")][0].toObject();
    QCOMPARE(reason[QStringLiteral("key")].toString(), QStringLiteral("median_max_s"));
    QCOMPARE(reason[QStringLiteral("limit")].toDouble(), 0.001);
    QCOMPARE(reason[QStringLiteral("value")].toDouble(), judged[QStringLiteral("median_s")].toDouble());
    QVERIFY2(reason[QStringLiteral("text")].toString().startsWith(QStringLiteral("중앙값 ")),
             qPrintable(reason[QStringLiteral("text")].toString()));
    QCOMPARE(s.json("/api/rows")[QStringLiteral("rows")]
                 .toArray()
                 .at(1)
                 .toObject()[QStringLiteral("verdict")]
                 .toString(),
             QStringLiteral("pass"));
    QCOMPARE(s.json("/api/status")[QStringLiteral("verdict")].toString(), QStringLiteral("fail"));

    const HttpReply plot = s.get("/api/plot.svg", s.bearer());
    QCOMPARE(plot.header("Content-Type"), QByteArray("image/svg+xml"));
    QVERIFY(plot.body.startsWith("<svg ") && plot.body.endsWith("</svg>"));

    w->Bt_SelfStopClick(w->Bt_SelfStop);
    const QJsonObject stopped = s.json("/api/status");
    QCOMPARE(stopped[QStringLiteral("test")].type(), QJsonValue::Null);
    QCOMPARE(stopped[QStringLiteral("elapsed_s")].type(), QJsonValue::Null);
}

void TestRemote::theBoxListensLocallyAndSaysWhereInTheWindowAndTheJournal() {
    WindowFixture f;
    remote::RemoteView &v = *f.remote;
    QVERIFY(!v.checkBox()->isChecked());
    QVERIFY(!v.server().listening());
    QVERIFY(!v.linkBox()->isVisibleTo(f.w.get()));
    QCOMPARE(v.checkBox()->text(), QStringLiteral("원격 보기"));
    QCOMPARE(v.portBox()->value(), 8080);

    QTcpServer probe; // a free port, known to be free a moment ago
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    v.portBox()->setValue(port);
    v.checkBox()->setChecked(true);
    QVERIFY(v.server().listening());
    QCOMPARE(v.server().address(), QHostAddress(QHostAddress::LocalHost));
    QVERIFY(v.linkBox()->isVisibleTo(f.w.get()));
    QVERIFY(v.linkBox()->isReadOnly());
    QCOMPARE(v.linkBox()->text(), v.server().link());
    QVERIFY(!v.portBox()->isEnabled());
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    QVERIFY(f.statusLines().last().endsWith(QStringLiteral("원격 보기 시작 : ") + url));
    // The token is never written to the journal or the log.
    QVERIFY(!f.logBytes().contains(v.server().token()));

    v.checkBox()->setChecked(false);
    QVERIFY(!v.server().listening());
    QVERIFY(!v.linkBox()->isVisibleTo(f.w.get()));
    QVERIFY(f.statusLines().last().endsWith(QStringLiteral("원격 보기 끝")));
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(spinUntil([&] { return s.state() == QAbstractSocket::UnconnectedState; }, 5000));
}

void TestRemote::aPortInUseIsSaidAndTheBoxStaysUnticked() {
    WindowFixture f;
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    QVERIFY(!f.remote->serve(QStringLiteral("127.0.0.1"), taken.serverPort()));
    QVERIFY(!f.remote->checkBox()->isChecked());
    QVERIFY(f.statusLines().last().contains(
        QStringLiteral("원격 보기 실패 : 127.0.0.1:%1 (").arg(taken.serverPort())));
    QVERIFY(!f.remote->serve(QStringLiteral("not-an-address"), 8080));
}

void TestRemote::hostileClientsLeaveTheServerAnsweringAndTheWindowWorking() {
    Served s;
    s.limits.idleMs = 400; // what a slow client is allowed, short so that the test is
    s.server().setLimits(s.limits);
    QVERIFY(s.started);
    const quint16 port = s.port();
    const QByteArray bearer = s.bearer();
    int most = 0;
    const auto watch = [&] { most = qMax(most, s.server().connectionCount()); };

    // Oversize headers: refused with 431 and closed, also when they come a piece at a time.
    const QByteArray big =
        httpRequest("GET", "/api/status", bearer + "X-Pad: " + QByteArray(9000, 'a') + "\r\n");
    HttpReply r = httpExchange(port, big);
    QCOMPARE(r.status, 431);
    QVERIFY(r.closed);
    QCOMPARE(httpExchange(port, httpRequest("GET", "/?q=" + QByteArray(9000, 'x'), bearer)).status, 431);
    // A long query under the limit is an ordinary request.
    QCOMPARE(httpExchange(port, httpRequest("GET", "/api/status?q=" + QByteArray(7000, 'x'), bearer)).status,
             200);
    // A body, wrong methods, request lines that are not HTTP.
    QCOMPARE(httpExchange(port, httpRequest("GET", "/", bearer + "Content-Length: 5\r\n") + "hello").status,
             413);
    QCOMPARE(httpExchange(port, httpRequest("GET", "/", bearer + "Transfer-Encoding: chunked\r\n")).status,
             413);
    QCOMPARE(httpExchange(port, httpRequest("PUT", "/api/status", bearer)).status, 405);
    QCOMPARE(httpExchange(port, httpRequest("CONNECT", "/", bearer)).status, 405);
    QCOMPARE(httpExchange(port, "GET http://127.0.0.1/ HTTP/1.1\r\n" + bearer + "\r\n").status, 400);
    QCOMPARE(
        httpExchange(port, QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15)).status,
        400);
    QCOMPARE(httpExchange(port, "GET / HTTP/2.0\r\n\r\n").status, 505);
    QCOMPARE(httpExchange(port, httpRequest("GET", "/%2e%2e/%2e%2e/etc/passwd", bearer)).status, 404);
    QCOMPARE(httpExchange(port, httpRequest("GET", "/../../etc/passwd", bearer)).status, 404);

    // Slow headers: a client that sends a byte now and then is closed when its time is up.
    {
        QTcpSocket slow;
        slow.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(spinUntil([&] { return slow.state() == QAbstractSocket::ConnectedState; }, 5000));
        const QByteArray request = httpRequest("GET", "/api/status", bearer);
        qsizetype sent = 0;
        const bool closed = spinUntil(
            [&] {
                if (sent < request.size() - 1)
                    slow.write(request.mid(sent++, 1));
                QTest::qSleep(20);
                return slow.state() == QAbstractSocket::UnconnectedState;
            },
            10000);
        QVERIFY(closed);
        QVERIFY(sent < request.size() - 1);
        QVERIFY(!slow.readAll().startsWith("HTTP/1.1 200"));
    }

    // 500 connections opened and left idle: never more than 16 held at once.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 500; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, port);
        if (i % 50 == 49)
            spinUntil(
                [&] {
                    watch();
                    return false;
                },
                50);
    }
    spinUntil(
        [&] {
            watch();
            return false;
        },
        300);
    QVERIFY2(most <= 16, qPrintable(QString::number(most)));
    // A viewer still gets in while they hang on.
    r = httpExchange(port, httpRequest("GET", "/api/status", bearer));
    QCOMPARE(r.status, 200);
    watch();
    QVERIFY(most <= 16);

    // A flood of wrong tokens from another address blocks that address only.
    for (int i = 0; i < 50; ++i) {
        const HttpReply bad = httpExchange(
            port, httpRequest("GET", "/api/status", "Authorization: Bearer " + remote::makeToken() + "\r\n"),
            5000, false, QHostAddress(QStringLiteral("127.0.0.2")));
        QCOMPARE(bad.status, i < 4 ? 401 : 429);
    }
    idle.clear();

    // Afterwards: a valid request is answered and the window still does its work.
    r = httpExchange(port, httpRequest("GET", "/api/status", bearer));
    QCOMPARE(r.status, 200);
    QCOMPARE(QJsonDocument::fromJson(r.body).object()[QStringLiteral("connected")].toBool(), false);
    s.f.connect();
    s.f.w->Bt_VerClick(s.f.w->Bt_Ver);
    QCOMPARE(s.f.port->writes.last(), wire::versionFrame());
    QVERIFY(s.server().connectionCount() <= 16);
}

void TestRemote::aValidCredentialWinsAndOnlyGuessesAreCounted_data() {
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("cookie"); // 0 none, 1 the token, 2 a stale token
    QTest::addColumn<int>("bearer"); // the same
    QTest::addColumn<int>("status");
    QTest::newRow("the cookie with a stale token in the address") << QByteArray("stale") << 1 << 0 << 200;
    QTest::newRow("the bearer with a stale cookie") << QByteArray() << 2 << 1 << 200;
    QTest::newRow("the cookie with a stale bearer") << QByteArray() << 1 << 2 << 200;
    QTest::newRow("every one stale") << QByteArray("stale") << 2 << 2 << 401;
    QTest::newRow("a stale cookie alone") << QByteArray() << 2 << 0 << 401;
}

void TestRemote::aValidCredentialWinsAndOnlyGuessesAreCounted() {
    QFETCH(QByteArray, query);
    QFETCH(int, cookie);
    QFETCH(int, bearer);
    QFETCH(int, status);
    Served s;
    QVERIFY(s.started);
    const QByteArray stale = remote::makeToken();
    const auto value = [&](int which) { return which == 1 ? s.server().token() : stale; };
    QByteArray headers;
    if (cookie != 0)
        headers += "Cookie: morvik_token_" + QByteArray::number(s.port()) + '=' + value(cookie) + "\r\n";
    if (bearer != 0)
        headers += "Authorization: Bearer " + value(bearer) + "\r\n";
    const QByteArray target = query.isEmpty() ? QByteArray("/api/status") : "/api/status?token=" + stale;
    // Ten times: a request with a valid credential is never a guess, so nothing gets blocked.
    for (int i = 0; i < 10; ++i)
        QCOMPARE(s.get(target, headers).status,
                 i >= remote::Blocklist::kWrongLimit - 1 && status != 200 ? 429 : status);
    if (status == 200)
        QCOMPARE(s.get("/api/status", s.bearer()).status, 200);
}

void TestRemote::aTokenInAnyAddressIsTakenOutOfIt() {
    Served s;
    QVERIFY(s.started);
    const QByteArray token = s.server().token();
    const HttpReply r = s.get("/api/journal?list=status&token=" + token + "&since=3");
    QCOMPARE(r.status, 303);
    QCOMPARE(r.header("Location"), QByteArray("/api/journal?list=status&since=3"));
    QVERIFY(r.header("Set-Cookie").startsWith("morvik_token_" + QByteArray::number(s.port()) + '=' + token));
    QVERIFY(r.body.isEmpty());
    // The address it names is served with the cookie it set.
    const HttpReply next =
        s.get(r.header("Location"), "Cookie: " + r.header("Set-Cookie").split(';').first() + "\r\n");
    QCOMPARE(next.status, 200);
    QCOMPARE(QJsonDocument::fromJson(next.body).object()[QStringLiteral("list")].toString(),
             QStringLiteral("status"));
}

void TestRemote::aForeignHostIsRefusedOnThisPcOnly_data() {
    QTest::addColumn<QByteArray>("host"); // %1 stands for the port
    QTest::addColumn<int>("status");
    QTest::newRow("the bound address with the port") << QByteArray("127.0.0.1:%1") << 200;
    QTest::newRow("localhost with the port") << QByteArray("localhost:%1") << 200;
    QTest::newRow("localhost in capitals") << QByteArray("LOCALHOST:%1") << 200;
    QTest::newRow("the address without a port (a tool)") << QByteArray("127.0.0.1") << 200;
    QTest::newRow("a name pointed at this PC") << QByteArray("rebind.example:%1") << 421;
    QTest::newRow("a name that starts like the address") << QByteArray("127.0.0.1.rebind.example:%1") << 421;
    QTest::newRow("another port") << QByteArray("127.0.0.1:1") << 421;
    QTest::newRow("another loopback address") << QByteArray("127.0.0.2:%1") << 421;
}

void TestRemote::aForeignHostIsRefusedOnThisPcOnly() {
    QFETCH(QByteArray, host);
    QFETCH(int, status);
    Served s;
    QVERIFY(s.started);
    const QByteArray request =
        "GET /api/status HTTP/1.1\r\nHost: " + QByteArray(host).replace("%1", QByteArray::number(s.port())) +
        "\r\n" + s.bearer() + "\r\n";
    const HttpReply r = httpExchange(s.port(), request);
    QCOMPARE(r.status, status);
    if (status == 421)
        QVERIFY(r.body.isEmpty() && r.closed);
}

void TestRemote::aClosingAnswerSaysSo() {
    Served s;
    QVERIFY(s.started);
    const QByteArray asks[] = {"GET /api/status HTTP/1.0\r\n" + s.bearer() + "\r\n",
                               httpRequest("GET", "/api/status", s.bearer() + "Connection: close\r\n"),
                               httpRequest("GET", "/nothing", s.bearer() + "Connection: close\r\n"),
                               "GET /files/log.txt HTTP/1.0\r\n" + s.bearer() + "\r\n"};
    s.f.w->addStatusLine(QStringLiteral("a line so that the log exists"));
    for (const QByteArray &ask : asks) {
        const HttpReply r = httpExchange(s.port(), ask);
        QVERIFY2(r.status != 0, ask.constData());
        QVERIFY2(r.closed, ask.constData());
        QVERIFY2(r.header("Connection") == "close", ask.constData());
    }
}

void TestRemote::pipelinedRequestsAfterAFileAreAnsweredInOrder() {
    Served s;
    QVERIFY(s.started);
    for (int i = 0; i < 50; ++i)
        s.f.w->addStatusLine(QStringLiteral("2026-12-16 10:00:00 줄 %1").arg(i));
    // The log file, then 240 requests for the two lists by turns, all sent at once.
    QByteArray all = httpRequest("GET", "/files/log.txt", s.bearer());
    constexpr int kAsks = 240;
    const auto listOf = [](int i) { return i % 3 == 0 ? QByteArray("time") : QByteArray("status"); };
    for (int i = 0; i < kAsks; ++i)
        all += httpRequest("GET", "/api/journal?list=" + listOf(i), s.bearer());
    QTcpSocket c;
    c.connectToHost(QHostAddress::LocalHost, s.port());
    QVERIFY(spinUntil([&] { return c.state() == QAbstractSocket::ConnectedState; }, 5000));
    c.write(all);
    QByteArray got;
    QList<QByteArray> bodies;
    const auto split = [&] {
        got += c.readAll();
        bodies.clear();
        qsizetype at = 0;
        while (true) {
            const qsizetype end = got.indexOf("\r\n\r\n", at);
            if (end < 0)
                break;
            const QByteArray head = got.mid(at, end - at);
            const qsizetype l = head.toLower().indexOf("content-length: ");
            const qint64 length = head.mid(l + 16, head.indexOf('\r', l) - l - 16).toLongLong();
            if (got.size() < end + 4 + length)
                break;
            bodies.append(got.mid(end + 4, length));
            at = end + 4 + length;
        }
        return bodies.size() >= kAsks + 1;
    };
    QVERIFY2(spinUntil(split, 20000), qPrintable(QString::number(bodies.size())));
    QCOMPARE(bodies.size(), kAsks + 1);
    QCOMPARE(bodies.first(), s.f.logBytes());
    // Each answer in its place: the list it names is the one asked for at that place.
    for (int i = 0; i < kAsks; ++i) {
        const QJsonObject o = QJsonDocument::fromJson(bodies.at(i + 1)).object();
        QVERIFY2(o[QStringLiteral("list")].toString() == QString::fromLatin1(listOf(i)),
                 qPrintable(QStringLiteral("answer %1: %2")
                                .arg(i + 1)
                                .arg(QString::fromUtf8(bodies.at(i + 1).left(80)))));
    }
}

void TestRemote::aSlowFileReaderIsClosed() {
    Served s;
    s.limits.idleMs = 60 * 1000; // not the idle time: the pace of the reader closes it
    s.limits.slowMs = 300;
    s.limits.slowBytes = 16 * 1024;
    s.server().setLimits(s.limits);
    QVERIFY(s.started);
    // A log larger than what the sockets' buffers hold between the two ends.
    const QString line = QString(200, QLatin1Char('x'));
    for (int i = 0; i < 60000; ++i)
        s.f.w->addStatusLine(line);
    QTcpSocket c;
    c.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    c.setReadBufferSize(4096);
    c.connectToHost(QHostAddress::LocalHost, s.port());
    QVERIFY(spinUntil([&] { return c.state() == QAbstractSocket::ConnectedState; }, 5000));
    c.write(httpRequest("GET", "/files/log.txt", s.bearer()));
    // The client reads nothing: the server closes the connection once a window passes with
    // less than 16 KiB taken, and frees its slot.
    QVERIFY(spinUntil([&] { return s.server().connectionCount() == 0; }, 10000));
}

void TestRemote::metricsFollowTheRunPassPromtoolAndNeverGoBack() {
    Served s;
    QVERIFY(s.started);
    const auto device = s.connectAlarming();
    TFmMain *w = s.f.w.get();
    QCOMPARE(s.get("/metrics").status, 401);
    w->Bt_SelfStr1Click(w->Bt_SelfStr1);
    s.f.advance(120 * 1000);

    const HttpReply first = s.get("/metrics", s.bearer());
    QCOMPARE(first.status, 200);
    QCOMPARE(first.header("Content-Type"), QByteArray("text/plain; version=0.0.4; charset=utf-8"));
    const auto samples = [](const QByteArray &scrape) {
        QHash<QByteArray, double> out;
        for (const QByteArray &line : scrape.split('\n'))
            if (!line.isEmpty() && !line.startsWith('#'))
                out.insert(line.left(line.lastIndexOf(' ')), line.mid(line.lastIndexOf(' ') + 1).toDouble());
        return out;
    };
    const QHash<QByteArray, double> before = samples(first.body);
    QCOMPARE(before.value("morvik_connected"), 1.0);
    QCOMPARE(before.value("morvik_test_running{test=\"self\"}"), 1.0);
    QCOMPARE(before.value("morvik_test_phase{phase=\"run\"}"), 1.0);
    QVERIFY(qAbs(before.value("morvik_test_elapsed_seconds") - 120) <= 1);
    QVERIFY(before.value("morvik_alarms_total{code=\"55\"}") > 0);
    double moves = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (it.key().startsWith("morvik_moves_total{"))
            moves += it.value();
    QCOMPARE(moves, double(s.json("/api/status")[QStringLiteral("moves")].toInteger()));
    QVERIFY(moves > 10);

    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (!promtool.isEmpty()) {
        QProcess p;
        p.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        QVERIFY(p.waitForStarted(10000));
        p.write(first.body);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        const QByteArray said = p.readAllStandardOutput() + p.readAllStandardError();
        QVERIFY2(p.exitCode() == 0 && said.trimmed().isEmpty(), said.constData());
    } else {
        qWarning("promtool (Debian package prometheus) is not installed: the scrape's format is not checked");
    }

    // "초기화" of the statistics window starts its counts again; the counters go on.
    s.f.stats->resetCounts();
    s.f.advance(30 * 1000);
    const QHash<QByteArray, double> after = samples(s.get("/metrics", s.bearer()).body);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (it.key().contains("_total") || it.key().contains("_bucket") || it.key().contains("_count"))
            QVERIFY2(after.value(it.key(), -1) >= it.value(), it.key().constData());

    w->Bt_SelfStopClick(w->Bt_SelfStop);
    const QHash<QByteArray, double> ended = samples(s.get("/metrics", s.bearer()).body);
    QCOMPARE(ended.value("morvik_test_phase{phase=\"ended\"}"), 1.0);
    QVERIFY(!ended.contains("morvik_test_elapsed_seconds"));
}

// The samples of a scrape by name and labels.
static QHash<QByteArray, double> scrapeSamples(const QByteArray &scrape) {
    QHash<QByteArray, double> out;
    for (const QByteArray &line : scrape.split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            out.insert(line.left(line.lastIndexOf(' ')), line.mid(line.lastIndexOf(' ') + 1).toDouble());
    return out;
}

void TestRemote::aControllerFallingSilentLeavesItsLastReplyBehindWhileThePortStaysOpen() {
    Served s;
    QVERIFY(s.started);
    sim::FakePortController device(*s.f.port, *s.f.clock, QStringLiteral("COM1"));
    TFmMain *w = s.f.w.get();
    w->Tmr_MRun->setEnabled(true);
    w->AutoCommOpen();
    s.f.advance(500);
    w->Bt_SelfStr1Click(w->Bt_SelfStr1);
    s.f.advance(30 * 1000);
    // The times are the wall clock's, which runs on its own beside the test's virtual one.
    const double startedS = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const QHash<QByteArray, double> answering = scrapeSamples(s.get("/metrics", s.bearer()).body);
    QVERIFY(answering.value("morvik_controller_last_reply_timestamp_seconds") > startedS - 600);
    QVERIFY(answering.value("morvik_last_move_done_timestamp_seconds") > startedS - 600);
    // A completion is its write's wall-clock time plus its travel time, which here is virtual: it
    // may lie a move's travel (at most a time-out) past the wall clock.
    QVERIFY(answering.value("morvik_last_move_done_timestamp_seconds") <= startedS + 60);

    // The controller stops answering: the move just sent waits, then times out, and the test
    // runs on with its port open and nothing completing.
    device.device().setSilent(true);
    // Replies on their way already arrive; then the next move waits for one that never comes.
    s.f.advance(10 * 1000);
    QHash<QByteArray, double> silent;
    for (int second = 0; second < 30 && silent.value("morvik_moves_in_flight") != 1.0; ++second) {
        s.f.advance(1000);
        silent = scrapeSamples(s.get("/metrics", s.bearer()).body);
    }
    QCOMPARE(silent.value("morvik_moves_in_flight"), 1.0);
    QVERIFY(silent.value("morvik_move_in_flight_since_timestamp_seconds") >=
            silent.value("morvik_controller_last_reply_timestamp_seconds"));
    s.f.advance(120 * 1000);
    const QHash<QByteArray, double> later = scrapeSamples(s.get("/metrics", s.bearer()).body);
    QCOMPARE(later.value("morvik_connected"), 1.0);
    QCOMPARE(later.value("morvik_test_phase{phase=\"run\"}"), 1.0);
    QCOMPARE(later.value("morvik_controller_last_reply_timestamp_seconds"),
             silent.value("morvik_controller_last_reply_timestamp_seconds"));
    QCOMPARE(later.value("morvik_last_move_done_timestamp_seconds"),
             silent.value("morvik_last_move_done_timestamp_seconds"));
    // The self test goes on sending: each move times out in turn, so a move in flight now is a
    // later one than the one that waited before.
    if (later.value("morvik_moves_in_flight") == 1.0)
        QVERIFY(later.value("morvik_move_in_flight_since_timestamp_seconds") >=
                silent.value("morvik_move_in_flight_since_timestamp_seconds"));
    else
        QVERIFY(!later.contains("morvik_move_in_flight_since_timestamp_seconds"));
    double timeouts = 0;
    for (auto it = later.cbegin(); it != later.cend(); ++it)
        if (it.key().startsWith("morvik_moves_total{") && it.key().endsWith("outcome=\"timeout\"}"))
            timeouts += it.value();
    QVERIFY(timeouts >= 1);

    // It answers again: the next move completes and both times move on.
    device.device().setSilent(false);
    w->Bt_SelfStopClick(w->Bt_SelfStop);
    w->Bt_SelfStr1Click(w->Bt_SelfStr1);
    s.f.advance(10 * 1000);
    const QHash<QByteArray, double> back = scrapeSamples(s.get("/metrics", s.bearer()).body);
    QVERIFY(back.value("morvik_controller_last_reply_timestamp_seconds") >
            later.value("morvik_controller_last_reply_timestamp_seconds"));
    // A completion's time is its write's plus a virtual travel time here, so it is compared by
    // the moves done rather than by the clock.
    const auto done = [](const QHash<QByteArray, double> &scrape) {
        double n = 0;
        for (auto it = scrape.cbegin(); it != scrape.cend(); ++it)
            if (it.key().startsWith("morvik_moves_total{") && it.key().endsWith("outcome=\"done\"}"))
                n += it.value();
        return n;
    };
    QVERIFY(done(back) > done(later));
    QVERIFY(back.value("morvik_last_move_done_timestamp_seconds") > 0);
}

void TestRemote::thePhaseIsAWordAndAPlannedTestTellsItsTimeLeft() {
    Served s;
    QVERIFY(s.started);
    sim::FakePortController device(*s.f.port, *s.f.clock, QStringLiteral("COM1"));
    TFmMain *w = s.f.w.get();
    w->Tmr_MRun->setEnabled(true);
    w->AutoCommOpen();
    s.f.reconnector->checkBox()->setChecked(true);
    s.f.advance(500);
    // The word, the planned and elapsed seconds, the time left; and the same in the scrape.
    const auto check = [&](const char *word, double planned, double elapsed) {
        const QJsonObject status = s.json("/api/status");
        QCOMPARE(status[QStringLiteral("phase_word")].toString(), QLatin1String(word));
        QCOMPARE(status[QStringLiteral("phase")].toString(), w->Panel(1));
        const QHash<QByteArray, double> m = scrapeSamples(s.get("/metrics", s.bearer()).body);
        for (const char *other : {"run", "rest", "paused", "ended", "none"})
            QCOMPARE(m.value("morvik_test_phase{phase=\"" + QByteArray(other) + "\"}", -1),
                     qstrcmp(word, other) == 0 ? 1.0 : 0.0);
        if (planned < 0) {
            QCOMPARE(status[QStringLiteral("planned_s")].type(), QJsonValue::Null);
            QCOMPARE(status[QStringLiteral("remaining_s")].type(), QJsonValue::Null);
            QVERIFY(!m.contains("morvik_test_planned_seconds"));
        } else {
            QCOMPARE(status[QStringLiteral("planned_s")].toDouble(), planned);
            QCOMPARE(m.value("morvik_test_planned_seconds"), planned);
            QVERIFY2(qAbs(status[QStringLiteral("elapsed_s")].toDouble() - elapsed) <= 1,
                     qPrintable(QString::number(status[QStringLiteral("elapsed_s")].toDouble())));
            QCOMPARE(status[QStringLiteral("remaining_s")].toDouble(),
                     planned - status[QStringLiteral("elapsed_s")].toDouble());
            QCOMPARE(m.value("morvik_test_elapsed_seconds"), status[QStringLiteral("elapsed_s")].toDouble());
        }
    };
    check("none", -1, 0);

    s.f.planner->setPlannedSeconds(3600);
    w->Bt_SelfStr1Click(w->Bt_SelfStr1);
    s.f.advance(120 * 1000);
    check("run", 3600, 120);
    // The run period is 300 s, then the rest.
    s.f.advance(280 * 1000);
    QCOMPARE(w->_SelfTest_Run, 2);
    check("rest", 3600, 400);
    // Away from the port: paused, and the time away is not the test's.
    device.device().vanish();
    s.f.advance(60 * 1000);
    QVERIFY(w->testsPaused());
    check("paused", 3600, 400);
    device.comeBack();
    s.f.advance(1000);
    QVERIFY(!w->testsPaused());
    w->Bt_SelfStopClick(w->Bt_SelfStop);
    check("ended", -1, 0);
    s.f.advance(1000);

    // Without a plan a running test has none.
    s.f.planner->setPlannedSeconds(0);
    w->Bt_SelfStr1Click(w->Bt_SelfStr1);
    s.f.advance(10 * 1000);
    check("run", -1, 0);
}

void TestRemote::httpsServesThePageWithItsOwnCertificate() {
    if (!QSslSocket::supportsSsl())
        QSKIP("this Qt has no TLS backend");
    if (!haveOpenssl())
        SKIP_WITHOUT_TOOL("openssl", "it is not installed: no certificate to serve with");
    QTemporaryDir keys;
    const auto [cert, key] = makeCertificate(keys, QStringLiteral("cert"));
    QVERIFY(!cert.isEmpty());
    Served s;
    QString error;
    QVERIFY(!s.server().setTls(keys.filePath(QStringLiteral("none.pem")), key, &error));
    QVERIFY(error.contains(QStringLiteral("none.pem")));
    QVERIFY(!s.server().setTls(key, key, &error)); // a key is not a certificate
    QVERIFY2(s.server().setTls(cert, key, &error), qPrintable(error));
    QVERIFY(s.server().start(QHostAddress::LocalHost, 0, &error));
    QVERIFY(s.server().link().startsWith(QStringLiteral("https://127.0.0.1:")));

    QSslSocket c;
    connectEncrypted(c, cert, s.port());
    QVERIFY2(spinUntil([&] { return c.isEncrypted(); }, 20000), qPrintable(c.errorString()));
    c.write(httpRequest("GET", "/api/status", s.bearer() + "Connection: close\r\n"));
    const QByteArray got = readToClose(c, 20000);
    QVERIFY2(got.startsWith("HTTP/1.1 200 OK\r\n"), got.constData());
    QVERIFY(got.contains("\"connected\":"));
    // Plain HTTP on the TLS port gets no page.
    const HttpReply plain = httpExchange(s.port(), httpRequest("GET", "/api/status", s.bearer()), 3000);
    QCOMPARE(plain.status, 0);
}

void TestRemote::aLogInAnotherEncodingIsServedAsUtf8() {
    Served s;
    QVERIFY(s.started);
    // As Windows writes the log in its ANSI code page; here Latin-1 stands for it.
    s.server().setLogEncoding([] { return std::make_unique<QStringDecoder>(QStringDecoder::Latin1); });
    s.f.w->addStatusLine(QStringLiteral("first line"));
    QFile log(s.f.w->logFilePath());
    QVERIFY(log.open(QIODevice::Append));
    QByteArray latin1;
    for (int i = 0; i < 20000; ++i) // past one chunk, so that the decoder carries on between them
        latin1 += "caf\xe9 \xb0"
                  "C\r\n";
    log.write(latin1);
    log.close();
    const QByteArray expected = QString::fromLatin1(s.f.logBytes()).toUtf8();
    QVERIFY(expected.size() > s.f.logBytes().size());

    const HttpReply r = s.get("/files/log.txt", s.bearer());
    QCOMPARE(r.status, 200);
    QCOMPARE(r.header("Content-Type"), QByteArray("text/plain; charset=utf-8"));
    // Its length is known only at its end: it comes in chunks, and the connection stays.
    QVERIFY(r.header("Content-Length").isEmpty());
    QCOMPARE(r.header("Transfer-Encoding"), QByteArray("chunked"));
    QVERIFY(!r.closed);
    QCOMPARE(r.body, expected);
    const HttpReply h = httpExchange(s.port(), httpRequest("HEAD", "/files/log.txt", s.bearer()), 5000, true);
    QCOMPARE(h.status, 200);
    QVERIFY(h.header("Content-Length").isEmpty());
}

void TestRemote::aReportBeingDownloadedHoldsNoHandleOnIt() {
    const QDir fds(QStringLiteral("/proc/self/fd"));
    if (!fds.exists())
        QSKIP("no /proc/self/fd here to see the program's open files");
    Served s;
    QVERIFY(s.started);
    s.f.w->addStatusLine(QStringLiteral("a line so that the log exists"));
    const QString pdf = s.server().reportPath();
    const auto writeReport = [&](char fill) {
        QFile out(pdf);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(8 * 1024 * 1024, fill)); // more than the sockets hold between them
    };
    writeReport('a');
    const auto held = [&] {
        for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == QFileInfo(pdf).absoluteFilePath())
                return true;
        return false;
    };
    // A viewer that asks for the report and takes none of it yet.
    QTcpSocket slow;
    slow.setReadBufferSize(4096);
    slow.connectToHost(QHostAddress::LocalHost, s.port());
    QVERIFY(spinUntil([&] { return slow.state() == QAbstractSocket::ConnectedState; }, 5000));
    slow.write(httpRequest("GET", "/files/report.pdf", s.bearer()));
    QVERIFY(spinUntil([&] { return slow.bytesAvailable() > 0; }, 5000));
    spinUntil([] { return false; }, 200);
    // Windows would refuse to replace a file held open; here the handle is looked for directly.
    QVERIFY(!held());
    // The new report lands, and the slow viewer still gets the old one whole.
    writeReport('b');
    slow.setReadBufferSize(0);
    QByteArray got;
    QVERIFY(spinUntil(
        [&] {
            got += slow.readAll();
            return got.endsWith(QByteArray(1024, 'a')) && got.size() >= 8 * 1024 * 1024;
        },
        20000));
    QCOMPARE(s.get("/files/report.pdf", s.bearer()).body, QByteArray(8 * 1024 * 1024, 'b'));
}

void TestRemote::aFloodWithoutATokenIsRefusedWithItsWait() {
    Served s;
    QVERIFY(s.started);
    // Asking without a token counts as a guess: four are refused for want of it, then the
    // address waits, and is told so in a small page with the time to wait.
    for (int i = 0; i < remote::Blocklist::kWrongLimit - 1; ++i)
        QCOMPARE(s.get("/api/status").status, 401);
    s.f.advance(1500);
    for (int i = 0; i < 20; ++i) {
        const HttpReply r = s.get("/api/status");
        QCOMPARE(r.status, 429);
        QCOMPARE(r.header("Retry-After"), QByteArray("60"));
        QCOMPARE(r.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
        QVERIFY2(QString::fromUtf8(r.body).contains(QStringLiteral(
                     "토큰 없는 요청이 너무 많습니다. 60초 뒤에 Morvik 창에 표시된 링크로 여세요")),
                 r.body.constData());
    }
    s.f.advance(45 * 1000);
    QVERIFY(QString::fromUtf8(s.get("/api/status").body).contains(QStringLiteral(" 15초 뒤에 ")));
    // The right token is served all the while.
    QCOMPARE(s.get("/api/status", s.bearer()).status, 200);
}

void TestRemote::theTokenInTheLinkNeverSendsTheBrowserElsewhere_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("location");
    QTest::newRow("another site, protocol-relative")
        << QByteArray("//evil.example/x") << QByteArray("/evil.example/x");
    QTest::newRow("another site through a backslash")
        << QByteArray("/\\evil.example/x") << QByteArray("/evil.example/x");
    QTest::newRow("the page") << QByteArray("/") << QByteArray("/");
}

void TestRemote::theTokenInTheLinkNeverSendsTheBrowserElsewhere() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, location);
    Served s;
    QVERIFY(s.started);
    const HttpReply r = s.get(path + "?token=" + s.server().token());
    QCOMPARE(r.status, 303);
    QCOMPARE(r.header("Location"), location);
}

void TestRemote::linksInTheLogFolderToOtherFilesAreNotFollowed() {
    Served s;
    QVERIFY(s.started);
    s.f.w->addStatusLine(QStringLiteral("a line so that the log exists"));
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath(QStringLiteral("secret.txt"));
    QFile f(secret);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not the run's\n");
    f.close();
    // The move file a link to a file outside, the report a link to a folder, the record a link
    // to the log beside it.
    QVERIFY(QFile::link(secret, s.server().movesPath()));
    QVERIFY(QFile::link(elsewhere.path(), s.server().reportPath()));
    QVERIFY(QFile::link(s.server().logPath(), s.server().recordPath()));
    QCOMPARE(s.get("/files/moves.csv", s.bearer()).status, 404);
    QCOMPARE(s.get("/files/report.pdf", s.bearer()).status, 404);
    const HttpReply inside = s.get("/files/report.json", s.bearer());
    QCOMPARE(inside.status, 200);
    QCOMPARE(inside.body, s.f.logBytes());
    QCOMPARE(s.get("/files/log.txt", s.bearer()).body, s.f.logBytes());
}

void TestRemote::boundToEveryAddressTheBenchAnswersToItsOwnNames_data() {
    QTest::addColumn<QByteArray>("host"); // %1 stands for the port, %h for the PC's host name
    QTest::addColumn<int>("status");
    QTest::newRow("loopback with the port") << QByteArray("127.0.0.1:%1") << 200;
    QTest::newRow("localhost") << QByteArray("localhost:%1") << 200;
    QTest::newRow("the host name") << QByteArray("%h:%1") << 200;
    QTest::newRow("a name given for it") << QByteArray("Plate-Bench.lab.example:%1") << 200;
    QTest::newRow("another name given for it") << QByteArray("bench7") << 200;
    QTest::newRow("a name pointed at it") << QByteArray("rebind.example:%1") << 421;
    QTest::newRow("a given name's longer cousin") << QByteArray("plate-bench.lab.example.evil:%1") << 421;
    QTest::newRow("another port") << QByteArray("%h:1") << 421;
}

void TestRemote::boundToEveryAddressTheBenchAnswersToItsOwnNames() {
    QFETCH(QByteArray, host);
    QFETCH(int, status);
    // Bound to every address, asked through 127.0.0.1 with each name.
    WindowFixture f;
    remote::StatusServer &server = f.remote->server();
    server.setHostNames({QStringLiteral("plate-bench.lab.example"), QStringLiteral("bench7")});
    QString error;
    QVERIFY2(server.start(QHostAddress::AnyIPv4, 0, &error), qPrintable(error));
    const QByteArray named = QByteArray(host)
                                 .replace("%1", QByteArray::number(server.port()))
                                 .replace("%h", QHostInfo::localHostName().toUtf8());
    const QByteArray request = "GET /api/status HTTP/1.1\r\nHost: " + named + "\r\nAuthorization: Bearer " +
                               server.token() + "\r\n\r\n";
    const HttpReply r = httpExchange(server.port(), request);
    QCOMPARE(r.status, status);
    if (status == 421)
        QVERIFY(r.body.isEmpty() && r.closed);
}

void TestRemote::aDecodedLogLeavesTheConnectionToTheRequestsBehindIt() {
    QStringDecoder probe("CP949");
    if (!probe.isValid())
        QSKIP("this Qt has no CP949 decoder (built without ICU)");
    Served s;
    QVERIFY(s.started);
    // As a Korean Windows writes the log, in its ANSI code page (CP949).
    s.server().setLogEncoding([] { return std::make_unique<QStringDecoder>("CP949"); });
    s.f.w->addStatusLine(QStringLiteral("x"));
    QFile log(s.f.w->logFilePath());
    const qint64 start = QFileInfo(log).size();
    QVERIFY(log.open(QIODevice::Append));
    // "정지" in CP949 is C1 A4 C1 F6; the file's first chunk ends after the first byte of one.
    const QByteArray word("\xc1\xa4\xc1\xf6", 4);
    constexpr qint64 kChunk = remote::Connection::kChunk;
    QByteArray bytes = QByteArray(kChunk - 1 - start, 'a') + word + word + "\r\n";
    QCOMPARE(start + bytes.indexOf(word), kChunk - 1);
    log.write(bytes);
    log.close();
    QStringDecoder cp949("CP949");
    const QByteArray expected = QString(cp949.decode(s.f.logBytes())).toUtf8();
    QVERIFY(expected.contains(QStringLiteral("정지정지\r\n").toUtf8()));

    // The log, then the status, on one connection.
    QTcpSocket c;
    c.connectToHost(QHostAddress::LocalHost, s.port());
    QVERIFY(spinUntil([&] { return c.state() == QAbstractSocket::ConnectedState; }, 5000));
    c.write(httpRequest("GET", "/files/log.txt", s.bearer()) + httpRequest("GET", "/api/status", s.bearer()));
    QByteArray got, body;
    qsizetype used = 0;
    const auto both = [&] {
        got += c.readAll();
        const qsizetype headEnd = got.indexOf("\r\n\r\n");
        if (headEnd < 0 || !httpDechunk(got.mid(headEnd + 4), &body, &used))
            return false;
        const QByteArray second = got.mid(headEnd + 4 + used);
        const qsizetype secondEnd = second.indexOf("\r\n\r\n");
        const qsizetype l = second.indexOf("Content-Length: ");
        return secondEnd > l && l > 0 &&
               second.size() - secondEnd - 4 >=
                   second.mid(l + 16, second.indexOf('\r', l) - l - 16).toLongLong();
    };
    QVERIFY2(spinUntil(both, 10000), got.right(300).constData());
    QCOMPARE(c.state(), QAbstractSocket::ConnectedState);
    const QByteArray head = got.left(got.indexOf("\r\n\r\n"));
    QVERIFY(head.startsWith("HTTP/1.1 200 OK\r\n"));
    QVERIFY(head.contains("\r\nTransfer-Encoding: chunked"));
    QVERIFY(!head.contains("Connection: close"));
    // The log decoded whole, the character split between the file's chunks too.
    QCOMPARE(body, expected);
    const QByteArray second = got.mid(head.size() + 4 + used);
    QVERIFY2(second.startsWith("HTTP/1.1 200 OK\r\n"), second.left(100).constData());
    QVERIFY(second.contains("\"connected\":"));

    // HTTP/1.0 has no chunks: the close ends the log.
    const HttpReply old = httpExchange(s.port(), "GET /files/log.txt HTTP/1.0\r\n" + s.bearer() + "\r\n");
    QCOMPARE(old.status, 200);
    QVERIFY(old.closed);
    QCOMPARE(old.body, expected);
}

void TestRemote::httpsAnswersTheTokenWhileStrangersHoldHandshakes() {
    if (!QSslSocket::supportsSsl())
        QSKIP("this Qt has no TLS backend");
    if (!haveOpenssl())
        SKIP_WITHOUT_TOOL("openssl", "it is not installed: no certificate to serve with");
    QTemporaryDir keys;
    const auto [cert, key] = makeCertificate(keys, QStringLiteral("bench"));
    QVERIFY(!cert.isEmpty());
    Served s;
    QString error;
    QVERIFY2(s.server().setTls(cert, key, &error), qPrintable(error));
    // No stranger's handshake runs out of time during the test: the token is answered only if
    // handshakes do not wait behind them.
    s.limits.handshakeMs = 60 * 1000;
    s.server().setLimits(s.limits);
    QVERIFY(s.server().start(QHostAddress::LocalHost, 0, &error));

    // 200 connections from 50 other addresses of this PC: half say nothing, half send the start
    // of a TLS hello (one that announces 16 KiB) a byte at a time.
    const QByteArray hello =
        QByteArray::fromHex("1603014000") + QByteArray::fromHex("01003ffc0303") + QByteArray(200, 'r');
    std::vector<std::unique_ptr<QTcpSocket>> strangers;
    for (int i = 0; i < 200; ++i) {
        strangers.push_back(std::make_unique<QTcpSocket>());
        strangers.back()->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i % 50)));
        strangers.back()->connectToHost(QHostAddress::LocalHost, s.port());
    }
    QElapsedTimer sinceDrip;
    sinceDrip.start();
    int dripped = 0;
    const auto drip = [&] {
        if (sinceDrip.elapsed() < 100)
            return;
        sinceDrip.restart();
        for (std::size_t i = 1; i < strangers.size(); i += 2)
            if (strangers[i]->state() == QAbstractSocket::ConnectedState)
                strangers[i]->write(hello.mid(dripped % hello.size(), 1));
        ++dripped;
    };
    spinUntil(
        [&] {
            drip();
            return false;
        },
        500);

    // The right token over HTTPS is answered while they hang on.
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer answered;
        answered.start();
        QSslSocket c;
        connectEncrypted(c, cert, s.port());
        QVERIFY2(spinUntil(
                     [&] {
                         drip();
                         return c.isEncrypted();
                     },
                     5000),
                 qPrintable(c.errorString()));
        c.write(httpRequest("GET", "/api/status", s.bearer() + "Connection: close\r\n"));
        const QByteArray got = readToClose(c, 5000, drip);
        QVERIFY2(got.startsWith("HTTP/1.1 200 OK\r\n"), got.left(200).constData());
        qInfo("the token answered over HTTPS among strangers' handshakes in %lld ms", answered.elapsed());
        // More strangers come in the place of those closed.
        for (auto &t : strangers) {
            if (t->state() == QAbstractSocket::UnconnectedState) {
                t = std::make_unique<QTcpSocket>();
                t->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(60 + round)));
                t->connectToHost(QHostAddress::LocalHost, s.port());
            }
        }
    }
    QVERIFY(s.server().handshakeCount() <= s.limits.maxHandshakes);
}

void TestRemote::anIdleHandshakeIsDroppedSoonAndAnAddressHoldsFew() {
    if (!QSslSocket::supportsSsl())
        QSKIP("this Qt has no TLS backend");
    if (!haveOpenssl())
        SKIP_WITHOUT_TOOL("openssl", "it is not installed: no certificate to serve with");
    QTemporaryDir keys;
    const auto [cert, key] = makeCertificate(keys, QStringLiteral("bench"));
    QVERIFY(!cert.isEmpty());
    Served s;
    QString error;
    QVERIFY2(s.server().setTls(cert, key, &error), qPrintable(error));
    // Long enough that none runs out of time while they come.
    s.limits.handshakeMs = 60 * 1000;
    s.server().setLimits(s.limits);
    QVERIFY(s.server().start(QHostAddress::LocalHost, 0, &error));
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    const auto connectIdle = [&](int count, const QString &from) {
        idle.clear();
        for (int i = 0; i < count; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->bind(QHostAddress(from));
            idle.back()->connectToHost(QHostAddress::LocalHost, s.port());
        }
    };
    const auto open = [&] {
        return int(std::count_if(idle.begin(), idle.end(), [](const std::unique_ptr<QTcpSocket> &t) {
            return t->state() != QAbstractSocket::UnconnectedState;
        }));
    };
    // Twenty idle connections from one address: it holds a few handshakes, the older ones close.
    connectIdle(20, QStringLiteral("127.0.0.9"));
    QVERIFY2(spinUntil([&] { return open() == s.server().handshakeCount(); }, 5000),
             qPrintable(QStringLiteral("%1 open, %2 held").arg(open()).arg(s.server().handshakeCount())));
    QCOMPARE(s.server().handshakeCount(), s.limits.handshakesPerAddress);

    // With a short time for a handshake, idle ones are closed once it is up, long before the idle
    // time of a connection.
    s.limits.handshakeMs = 400;
    s.server().setLimits(s.limits);
    QVERIFY(s.server().start(QHostAddress::LocalHost, 0, &error));
    connectIdle(3, QStringLiteral("127.0.0.10"));
    QVERIFY(spinUntil([&] { return open() == 0; }, 5000));
    QCOMPARE(s.server().handshakeCount(), 0);
}

void TestRemote::aKeyOfAnotherCertificateIsRefused() {
    if (!QSslSocket::supportsSsl())
        QSKIP("this Qt has no TLS backend");
    if (!haveOpenssl())
        SKIP_WITHOUT_TOOL("openssl", "it is not installed: no certificate to serve with");
    QTemporaryDir keys;
    const auto [cert, key] = makeCertificate(keys, QStringLiteral("bench"));
    const auto [otherCert, otherKey] = makeCertificate(keys, QStringLiteral("other"));
    QVERIFY(!cert.isEmpty() && !otherCert.isEmpty());
    Served s;
    QString error;
    QVERIFY(!s.server().setTls(cert, otherKey, &error));
    QVERIFY2(error.contains(cert) && error.contains(otherKey), qPrintable(error));
    QVERIFY(!s.server().secure());
    QVERIFY2(s.server().setTls(otherCert, otherKey, &error), qPrintable(error));
}

void TestRemote::theTerminalIsToldTheAddressAndWhereTheTokenIsKeptNeverTheToken() {
    Served s;
    QVERIFY(s.started);
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(s.port());
    const QString told = s.server().announcement(QString());
    QCOMPARE(told, QStringLiteral("status page: %1 (the link with its token is in the window)\n").arg(url));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.token"));
    QCOMPARE(s.server().announcement(file),
             QStringLiteral("status page: %1 (its token is in %2)\n").arg(url, file));
    QVERIFY(!told.contains(QString::fromLatin1(s.server().token())));
    // The window's link still carries it.
    QVERIFY(s.server().link().endsWith(QString::fromLatin1(s.server().token())));
}

QTEST_MAIN(TestRemote)
#include "tst_remote.moc"
