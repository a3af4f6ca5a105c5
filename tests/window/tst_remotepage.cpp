// The status page as a browser shows it: a real headless Chromium loads the page of a window
// that runs a self test, and its rendered document is read back (Korean texts, the test, the
// live statistics table, the journal lines, the page refreshing itself). Skipped where Chromium
// is not installed. MORVIK_PAGE_SCREENSHOT=FILE also writes a picture of the page there.
#include "run/criteria.h"
#include "sim/fakeportcontroller.h"
#include "stats/statswindow.h"
#include "support/httpclient.h"
#include "support/windowfixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

// Runs Chromium headless on url with the given output options, keeping the window's event loop
// going (the server answers on it); returns what Chromium printed, empty when it failed.
QByteArray chromium(const QString &program, const QString &profile, const QString &url,
                    const QStringList &output) {
    QProcess p;
    QStringList args = {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                        QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                        QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                        QStringLiteral("--user-data-dir=") + profile,
                        // The page's own timers run on Chromium's virtual time: three refreshes at 2 s.
                        QStringLiteral("--virtual-time-budget=5000")};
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

} // namespace

class TestRemotePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theBrowserShowsTheRunningSelfTestAndFollowsIt();
};

void TestRemotePage::theBrowserShowsTheRunningSelfTestAndFollowsIt() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (program.isEmpty())
        QSKIP("Chromium is not installed (tools/deps.sh installs it)");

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
    report::Criteria criteria;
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
        const QString png = f.dir.filePath(QStringLiteral("page.png"));
        chromium(program, profile, server.link(),
                 {QStringLiteral("--screenshot=") + png, QStringLiteral("--window-size=1100,1500"),
                  QStringLiteral("--hide-scrollbars")});
        QVERIFY(QFile::exists(png));
        QFile::remove(shot);
        QVERIFY(QFile::copy(png, shot));
    }
}

QTEST_MAIN(TestRemotePage)
#include "tst_remotepage.moc"
