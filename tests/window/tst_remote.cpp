// The read-only status page of a real window, over real sockets on 127.0.0.1: the routes and
// the token rules, what the page's data says about a running self test, and clients that try
// to break the limits, after which a viewer is still answered and the window still works.
#include "link/protocol.h"
#include "remote/access.h"
#include "remote/remotetext.h"
#include "run/criteria.h"
#include "sim/fakeportcontroller.h"
#include "stats/statswindow.h"
#include "support/httpclient.h"
#include "support/windowfixture.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSpinBox>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// A window with its page served on a free port of 127.0.0.1.
struct Served {
    Served() {
        server().setLimits(limits);
        QString error;
        started = server().start(QHostAddress::LocalHost, 0, &error);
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

    WindowFixture f;
    remote::StatusServer::Limits limits;
    bool started = false;
};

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
    if (status != 200)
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

    const HttpReply page = s.get("/?token=" + token);
    QCOMPARE(page.status, 200);
    QCOMPARE(page.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
    QCOMPARE(page.header("Set-Cookie"), "morvik_token=" + token + "; HttpOnly; SameSite=Strict; Path=/");
    QVERIFY(page.body.contains("<title>Morvik 원격 보기</title>"));
    QVERIFY(!page.body.contains("http://") && !page.body.contains("https://")); // nothing from elsewhere

    QCOMPARE(s.get("/api/status", "Cookie: a=b; morvik_token=" + token + "\r\n").status, 200);
    QCOMPARE(s.get("/api/status", "Cookie: morvik_token=" + token.left(31) + "\r\n").status, 401);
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
    // Four in the last 40 s and a fifth now: blocked, the right token too.
    QCOMPARE(s.get("/api/status", wrong).status, 429);
    QCOMPARE(s.get("/api/status", s.bearer()).status, 429);
    // Another address is not blocked.
    const HttpReply other = httpExchange(s.port(), httpRequest("GET", "/api/status", s.bearer()), 5000, false,
                                         QHostAddress(QStringLiteral("127.0.0.2")));
    QCOMPARE(other.status, 200);
    s.f.advance(59 * 1000);
    QCOMPARE(s.get("/api/status", s.bearer()).status, 429);
    s.f.advance(1000);
    QCOMPARE(s.get("/api/status", s.bearer()).status, 200);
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
}

void TestRemote::theDataFollowsARunningSelfTest() {
    Served s;
    QVERIFY(s.started);
    sim::DeviceConfig cfg;
    cfg.alarmEvery = 7;
    cfg.alarmCode = 55;
    sim::FakePortController device(*s.f.port, *s.f.clock, QStringLiteral("COM1"), cfg);
    TFmMain *w = s.f.w.get();
    w->Tmr_MRun->setEnabled(true);
    w->AutoCommOpen();
    QVERIFY(s.f.port->Active());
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
        for (const char *key : {"name", "count", "min_s", "median_s", "p99_s", "max_s", "mean_s", "stdev_s",
                                "timeouts", "alarms", "drift_pct", "verdict", "reasons"})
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
    report::Criteria criteria;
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
    QCOMPARE(s.f.port->writes.last(), link::versionFrame());
    QVERIFY(s.server().connectionCount() <= 16);
}

QTEST_MAIN(TestRemote)
#include "tst_remote.moc"
