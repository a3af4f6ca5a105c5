// The status page as a browser shows it: a real headless Chromium loads the page of a window
// that runs a self test, and its rendered document is read back (Korean texts, the test, the
// live statistics table, the journal lines, the page refreshing itself). Skipped where Chromium
// is not installed. MORVIK_PAGE_SCREENSHOT=FILE also writes a picture of the page there.
#include "run/criteria.h"
#include "sim/fakeportcontroller.h"
#include "stats/statswindow.h"
#include "support/httpclient.h"
#include "support/missingtool.h"
#include "support/windowfixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Runs Chromium headless on url with the given output options, keeping the window's event loop
// going (the server answers on it); returns what Chromium printed, empty when it failed.
QByteArray chromium(const QString &program, const QString &profile, const QString &url,
                    const QStringList &output, int virtualMs = 5000) {
    QProcess p;
    QStringList args = {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                        QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                        QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                        QStringLiteral("--user-data-dir=") + profile,
                        // The page's own timers run on Chromium's virtual time (three refreshes at
                        // 2 s in 5 s).
                        QStringLiteral("--virtual-time-budget=") + QString::number(virtualMs)};
    args << output << url;
    p.start(program, args);
    if (!spinUntil([&] { return p.state() == QProcess::NotRunning; }, 60000)) {
        p.kill();
        p.waitForFinished(5000);
        return QByteArray();
    }
    return p.readAllStandardOutput();
}

// The text of the element with this id in a dumped document.
QString elementText(const QString &dom, const QString &id) {
    const QRegularExpression re(QStringLiteral("id=\"%1\"[^>]*>([^<]*)<").arg(id));
    return re.match(dom).captured(1);
}

// Serves the status page and canned answers to its questions, refusing or dropping the first
// `failing` asks for /api/status as told: the page's script alone decides what it shows and when
// it asks again. Every answer closes its connection.
class ScriptedServer : public QObject {
public:
    enum class Failure { Blocked, Dropped, StaleCookie };
    ScriptedServer(QByteArray status, QByteArray rows, Failure failure, int failing)
        : m_status(std::move(status)), m_rows(std::move(rows)), m_failure(failure), m_failing(failing) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { take(s); });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    int statusAsks() const { return m_statusAsks; }

private:
    void take(QTcpSocket *s) {
        QByteArray &buffer = m_pending[s];
        buffer += s->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray path = buffer.split(' ').value(1);
        m_pending.remove(s);
        if (path == "/") {
            QFile page(QStringLiteral(":/remote/index.html"));
            QVERIFY(page.open(QIODevice::ReadOnly));
            answer(s, "200 OK", "text/html; charset=utf-8", page.readAll());
        } else if (path.startsWith("/api/status")) {
            if (++m_statusAsks > m_failing)
                answer(s, "200 OK", "application/json", m_status);
            else if (m_failure == Failure::Dropped)
                s->abort();
            else if (m_failure == Failure::StaleCookie)
                answer(s, "401 Unauthorized", "text/plain", "");
            else
                answer(s, "429 Too Many Requests\r\nRetry-After: 1", "text/plain", "");
        } else if (path.startsWith("/api/rows")) {
            answer(s, "200 OK", "application/json", m_rows);
        } else if (path.startsWith("/api/journal")) {
            answer(s, "200 OK", "application/json", R"({"lines":[],"last":0})");
        } else {
            answer(s, "404 Not Found", "text/plain", "");
        }
    }
    static void answer(QTcpSocket *s, const QByteArray &status, const QByteArray &type,
                       const QByteArray &body) {
        s->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                 "\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    const QByteArray m_status;
    const QByteArray m_rows;
    const Failure m_failure;
    const int m_failing;
    int m_statusAsks = 0;
};

QString chromiumProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

} // namespace

class TestRemotePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theBrowserShowsTheRunningSelfTestAndFollowsIt();
    void thePageAsksAgainAfterARefusalOrALostServer_data();
    void thePageAsksAgainAfterARefusalOrALostServer();
};

void TestRemotePage::theBrowserShowsTheRunningSelfTestAndFollowsIt() {
    const QString program = chromiumProgram();
    if (program.isEmpty())
        SKIP_WITHOUT_TOOL("Chromium", "it is not installed (tools/deps.sh installs it)");

    WindowFixture f;
    sim::FakePortController device(*f.port, *f.clock, QStringLiteral("COM1"));
    TFmMain *w = f.w.get();
    w->Tmr_MRun->setEnabled(true);
    w->AutoCommOpen();
    QVERIFY(f.port->Active());
    w->Bt_SelfStr1Click(w->Bt_SelfStr1);
    f.advance(90 * 1000);
    remote::StatusServer &server = f.remote->server();
    QString error;
    QVERIFY2(server.start(QHostAddress::LocalHost, 0, &error), qPrintable(error));

    // Without the token the browser gets nothing of the page: only where the right link is.
    const QByteArray locked = chromium(program, f.dir.filePath(QStringLiteral("profile-locked")),
                                       server.url(), {QStringLiteral("--dump-dom")});
    QVERIFY(!locked.contains("원격 보기"));
    QVERIFY(!locked.contains("COM1"));
    QVERIFY2(QString::fromUtf8(locked).contains(QStringLiteral("이 주소는 Morvik 창에 표시된 링크로 여세요")),
             locked.constData());

    const QString profile = f.dir.filePath(QStringLiteral("profile"));
    QString dom =
        QString::fromUtf8(chromium(program, profile, server.link(), {QStringLiteral("--dump-dom")}));
    QVERIFY2(dom.contains(QStringLiteral("<h1>Morvik 원격 보기</h1>")), qPrintable(dom.left(400)));
    for (const QString &heading :
         {QStringLiteral("연결"), QStringLiteral("테스트"), QStringLiteral("이동 통계"),
          QStringLiteral("상태(알람)"), QStringLiteral("이동 소요시간")})
        QVERIFY2(dom.contains(QStringLiteral("<h2>") + heading + QStringLiteral("</h2>")),
                 qPrintable(heading));
    // Filled in by the page's script from the server, as the window shows them.
    QCOMPARE(elementText(dom, QStringLiteral("connected")), QStringLiteral("연결됨"));
    QCOMPARE(elementText(dom, QStringLiteral("port")), QStringLiteral("COM1"));
    QCOMPARE(elementText(dom, QStringLiteral("variant")), QStringLiteral("한손형"));
    QCOMPARE(elementText(dom, QStringLiteral("test")), QStringLiteral("Self 테스트"));
    QCOMPARE(elementText(dom, QStringLiteral("phase")), w->Panel(1));
    QCOMPARE(elementText(dom, QStringLiteral("phase_word")), QStringLiteral("run"));
    QCOMPARE(elementText(dom, QStringLiteral("planned")), QStringLiteral("-"));
    QCOMPARE(elementText(dom, QStringLiteral("cycles")), QString::number(w->_Loop_Cnt));
    const int movesFirst = elementText(dom, QStringLiteral("moves")).toInt();
    QVERIFY(movesFirst > 10);
    // The live table: one line a statistics row, named as the server names them.
    const QJsonArray rows =
        QJsonDocument::fromJson(server.rowsBytes()).object()[QStringLiteral("rows")].toArray();
    QVERIFY(rows.size() > 3);
    for (const QJsonValue &r : rows) {
        const QString name = r.toObject()[QStringLiteral("name")].toString();
        QVERIFY2(
            dom.contains(QStringLiteral("<tr><td>") + name.toHtmlEscaped() + QStringLiteral("</td><td>")),
            qPrintable(name));
    }
    QVERIFY(dom.contains(f.timeLines().last().toHtmlEscaped()));
    // It refreshed itself (no reload: the same document counts its refreshes).
    QVERIFY2(dom.contains(QRegularExpression(QStringLiteral("<body data-updates=\"[2-9]\""))),
             qPrintable(dom.left(200)));

    // Its refreshes asked with the cookie alone (the token is only in the page's own address).
    // The run goes on; the page, opened again, follows.
    // A row that fails its criteria: its verdict cell tells why when pointed at, in words.
    run::Criteria criteria;
    criteria.given = true;
    criteria.moves[rows.at(0).toObject()[QStringLiteral("name")].toString()].medianMaxS = 0.001;
    f.stats->setCriteria(criteria);
    f.advance(60 * 1000);
    dom = QString::fromUtf8(chromium(program, profile, server.link(), {QStringLiteral("--dump-dom")}));
    QVERIFY(elementText(dom, QStringLiteral("moves")).toInt() > movesFirst);
    QCOMPARE(elementText(dom, QStringLiteral("cycles")), QString::number(w->_Loop_Cnt));
    const QString why =
        QJsonDocument::fromJson(server.rowsBytes())
            .object()[QStringLiteral("rows")][0][QStringLiteral("reasons")][0][QStringLiteral("text")]
            .toString();
    QVERIFY(why.startsWith(QStringLiteral("중앙값 ")));
    QVERIFY2(dom.contains(QStringLiteral("class=\"fail\" title=\"") + why.toHtmlEscaped() + QLatin1Char('"')),
             qPrintable(why));

    const QString shot = qEnvironmentVariable("MORVIK_PAGE_SCREENSHOT");
    if (!shot.isEmpty()) {
        // The guide's picture: limits on every row, as a bench's criteria file gives them.
        run::Criteria limits;
        limits.given = true;
        limits.defaults.medianMaxS = 1.6;
        limits.defaults.p99MaxS = 2.0;
        f.stats->setCriteria(limits);
        f.advance(2000);
        const QString png = f.dir.filePath(QStringLiteral("page.png"));
        chromium(program, profile, server.link(),
                 {QStringLiteral("--screenshot=") + png, QStringLiteral("--window-size=1100,1500"),
                  QStringLiteral("--hide-scrollbars")});
        QVERIFY(QFile::exists(png));
        QFile::remove(shot);
        QVERIFY(QFile::copy(png, shot));
    }
}

void TestRemotePage::thePageAsksAgainAfterARefusalOrALostServer_data() {
    using F = ScriptedServer::Failure;
    QTest::addColumn<F>("failure");
    QTest::addColumn<int>("failing"); // how many asks for the status fail before it is answered
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("retries"); // the page's count of failures in a row when it was read
    // 10 s of the page's time: blocked asks again after Retry-After (1 s); a lost server after
    // 2, 4, 8 s (asked at 0, 2, 6 s).
    QTest::newRow("blocked, then served") << F::Blocked << 3 << QString() << 3;
    QTest::newRow("blocked all along")
        << F::Blocked << 1000
        << QStringLiteral("잘못된 토큰이 너무 많아 잠시 막혔습니다. 1초 뒤에 다시 시도합니다.") << -1;
    QTest::newRow("server lost, then back") << F::Dropped << 2 << QString() << 2;
    QTest::newRow("server lost all along")
        << F::Dropped << 1000 << QStringLiteral("Morvik에 닿지 않습니다. 8초 뒤에 다시 시도합니다.") << 3;
    // A cookie no longer valid (Morvik started again with a new token) will never be: it stops.
    QTest::newRow("stale cookie") << F::StaleCookie << 1000
                                  << QStringLiteral("페이지 연결이 끊겼습니다. 새 링크로 다시 여십시오.")
                                  << 0;
}

void TestRemotePage::thePageAsksAgainAfterARefusalOrALostServer() {
    QFETCH(ScriptedServer::Failure, failure);
    QFETCH(int, failing);
    QFETCH(QString, notice);
    QFETCH(int, retries);
    const QString program = chromiumProgram();
    if (program.isEmpty())
        SKIP_WITHOUT_TOOL("Chromium", "it is not installed (tools/deps.sh installs it)");

    // What a real window's server says of a connected bench, served by a script.
    WindowFixture f;
    sim::FakePortController device(*f.port, *f.clock, QStringLiteral("COM1"));
    f.w->AutoCommOpen();
    f.advance(1000);
    remote::StatusServer &real = f.remote->server();
    ScriptedServer server(real.statusBytes(), real.rowsBytes(), failure, failing);
    QVERIFY(server.listen());

    const QString dom = QString::fromUtf8(chromium(program, f.dir.filePath(QStringLiteral("profile")),
                                                   server.url(), {QStringLiteral("--dump-dom")}, 10000));
    QVERIFY2(dom.contains(QStringLiteral("<h1>Morvik 원격 보기</h1>")), qPrintable(dom.left(400)));
    const QString shown = elementText(dom, QStringLiteral("notice"));
    const QRegularExpression counters(QStringLiteral("<body((?: data-\\w+=\"\\d+\")*)>"));
    const QString body = counters.match(dom).captured(1);
    const auto counter = [&body](const char *name) {
        const QRegularExpression re(QStringLiteral("data-%1=\"(\\d+)\"").arg(QLatin1String(name)));
        const QRegularExpressionMatch m = re.match(body);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    QCOMPARE(shown, notice);
    if (notice.isEmpty()) {
        // It came back by itself and goes on refreshing.
        QVERIFY2(counter("updates") >= 1, qPrintable(body));
        QCOMPARE(elementText(dom, QStringLiteral("port")), QStringLiteral("COM1"));
        // A browser may ask once more by itself over a connection that was reset, so a dropped
        // ask is not always one the page saw.
        if (failure == ScriptedServer::Failure::Dropped)
            QVERIFY2(counter("retries") >= 1 && counter("retries") <= retries, qPrintable(body));
        else
            QCOMPARE(counter("retries"), retries);
    } else if (retries >= 0) {
        QCOMPARE(counter("updates"), 0);
        QCOMPARE(counter("retries"), retries);
    } else {
        // Asked again every second while blocked, not given up.
        QVERIFY2(server.statusAsks() >= 5, qPrintable(QString::number(server.statusAsks())));
    }
    if (failure == ScriptedServer::Failure::StaleCookie)
        QCOMPARE(server.statusAsks(), 1);
}

QTEST_MAIN(TestRemotePage)
#include "tst_remotepage.moc"
