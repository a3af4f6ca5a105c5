#include "remote/statusserver.h"

#include "main/fmmain.h"
#include "platform/worker.h"
#include "remote/metrics.h"
#include "remote/remotetext.h"
#include "run/liverun.h"
#include "run/runrecord.h"
#include "rundata/csvline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <algorithm>

namespace remote {

namespace {
constexpr int kPlotWidth = 900, kPlotHeight = 320;

const QByteArray kJson = "application/json; charset=utf-8";
const QByteArray kHtml = "text/html; charset=utf-8";
// A report or record up to this size is read whole and sent from memory.
constexpr qint64 kReadWholeLimit = 16 * 1024 * 1024;

// A listener that hands every connection over as it comes, with no queue of its own: a queue of
// waiting connections (QTcpServer's, or QSslServer's of unfinished handshakes) that is full
// stops accepting, so that idle strangers would shut everyone else out.
class Listener final : public QTcpServer {
public:
    explicit Listener(std::function<void(qintptr)> take) : m_take(std::move(take)) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_take(descriptor); }

private:
    std::function<void(qintptr)> m_take;
};

#if QT_CONFIG(ssl)
// Whether the key belongs to the certificate: a server-side TLS socket on a connection to itself
// refuses to start with a key that does not.
bool keyFitsCertificate(const QSslConfiguration &tls) {
    qintptr descriptor = -1;
    Listener self([&descriptor](qintptr d) { descriptor = d; });
    if (!self.listen(QHostAddress::LocalHost, 0) && !self.listen(QHostAddress::LocalHostIPv6, 0))
        return true; // no loopback to try it on: the first handshake will tell
    QTcpSocket client;
    client.connectToHost(self.serverAddress(), self.serverPort());
    if (!self.waitForNewConnection(5000) || descriptor < 0)
        return true;
    QSslSocket server;
    if (!server.setSocketDescriptor(descriptor))
        return true;
    server.setSslConfiguration(tls);
    server.startServerEncryption();
    return server.error() != QAbstractSocket::SslInternalError;
}
#endif
} // namespace

StatusServer::StatusServer(TFmMain &window, run::LiveRun &run, QObject *parent)
    : QObject(parent), m_w(window), m_run(run) {
    m_files = new platform::Worker(this);
    m_files->setObjectName(QStringLiteral("PageFileWorker"));
#if defined(Q_OS_WIN)
    // The log is written in the ANSI code page there; the page reads UTF-8.
    m_logDecoder = [] { return std::make_unique<QStringDecoder>(QStringDecoder::System); };
#endif
    QObject::connect(&m_w, &TFmMain::journalLine, this,
                     [this](int list, const QString &line) { journal(list, line); });
}

StatusServer::~StatusServer() {
    // The window's controls that follow the server may be gone already.
    blockSignals(true);
    stop();
}

bool StatusServer::setTls(const QString &certificatePath, const QString &keyPath, QString *error) {
#if QT_CONFIG(ssl)
    const auto read = [error](const QString &path, QByteArray *bytes) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
            return false;
        }
        *bytes = f.readAll();
        return true;
    };
    QByteArray certificateBytes, keyBytes;
    if (!read(certificatePath, &certificateBytes) || !read(keyPath, &keyBytes))
        return false;
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateBytes, QSsl::Pem);
    if (chain.isEmpty()) {
        *error = QStringLiteral("no PEM certificate in %1").arg(certificatePath);
        return false;
    }
    QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
    if (key.isNull()) {
        *error = QStringLiteral("no unencrypted PEM key (RSA or EC) in %1").arg(keyPath);
        return false;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (!keyFitsCertificate(tls)) {
        *error = QStringLiteral("the key in %1 does not belong to the certificate in %2")
                     .arg(keyPath, certificatePath);
        return false;
    }
    m_tls = tls;
    return true;
#else
    Q_UNUSED(certificatePath);
    Q_UNUSED(keyPath);
    *error = QStringLiteral("this build of Qt has no TLS");
    return false;
#endif
}

bool StatusServer::start(const QHostAddress &address, quint16 port, QString *error) {
    stop();
    m_tcp = std::make_unique<Listener>([this](qintptr descriptor) { incoming(descriptor); });
    if (!m_tcp->listen(address, port)) {
        *error = m_tcp->errorString();
        m_tcp.reset();
        return false;
    }
    m_token = m_keptToken.isEmpty() ? makeToken() : m_keptToken;
    // The names a request may give for this bench.
    const QHostAddress bound = m_tcp->serverAddress();
    const bool all =
        bound == QHostAddress::Any || bound == QHostAddress::AnyIPv4 || bound == QHostAddress::AnyIPv6;
    QStringList addresses;
    if (all) {
        for (QHostAddress a : QNetworkInterface::allAddresses()) {
            a.setScopeId(QString());
            addresses << a.toString();
        }
    }
    m_hostNames = benchHostNames(bound.toString(), all, bound.isLoopback(), QHostInfo::localHostName(),
                                 QHostInfo::localDomainName(), addresses, m_givenHosts);
    emit listeningChanged(true);
    return true;
}

void StatusServer::stop() {
    const bool was = listening();
    if (m_tcp)
        m_tcp->close();
    while (!m_handshakes.empty())
        dropHandshake(m_handshakes.back().socket);
    // Dropping a connection takes it out of the list.
    while (!m_connections.empty())
        m_connections.back()->drop();
    m_token.clear();
    if (was)
        emit listeningChanged(false);
}

QString StatusServer::url() const {
    if (!listening())
        return QString();
    QHostAddress host = address();
    if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6) {
        host = QHostAddress::LocalHost;
        for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal()) {
                host = a;
                break;
            }
        }
    }
    const QString h = host.protocol() == QAbstractSocket::IPv6Protocol
                          ? QStringLiteral("[%1]").arg(host.toString())
                          : host.toString();
    return QStringLiteral("%1://%2:%3/")
        .arg(secure() ? QStringLiteral("https") : QStringLiteral("http"), h)
        .arg(port());
}

QString StatusServer::link() const {
    return listening() ? url() + QStringLiteral("?token=") + QString::fromLatin1(m_token) : QString();
}

QString StatusServer::announcement(const QString &tokenFile) const {
    const QString where =
        tokenFile.isEmpty()
            ? QStringLiteral("the link with its token is in the window")
            : QStringLiteral("its token is in %1").arg(QFileInfo(tokenFile).absoluteFilePath());
    return QStringLiteral("status page: %1 (%2)\n").arg(url(), where);
}

qint64 StatusServer::nowMs() const {
    return m_w.clock().counterMs();
}

void StatusServer::incoming(qintptr descriptor) {
#if QT_CONFIG(ssl)
    if (secure()) {
        handshake(descriptor);
        return;
    }
#endif
    auto *s = new QTcpSocket(this);
    if (!s->setSocketDescriptor(descriptor)) {
        delete s;
        return;
    }
    admit(s);
}

void StatusServer::handshake(qintptr descriptor) {
#if QT_CONFIG(ssl)
    auto *s = new QSslSocket(this);
    if (!s->setSocketDescriptor(descriptor)) {
        delete s;
        return;
    }
    const QHostAddress peer = s->peerAddress();
    const auto oldestFrom = [this, &peer] {
        int n = 0;
        QTcpSocket *oldest = nullptr;
        for (const Handshake &h : m_handshakes) {
            if (h.peer == peer) {
                oldest = oldest ? oldest : h.socket;
                ++n;
            }
        }
        return n >= m_limits.handshakesPerAddress ? oldest : nullptr;
    };
    if (QTcpSocket *oldest = oldestFrom())
        dropHandshake(oldest);
    if (!m_handshakes.empty() && int(m_handshakes.size()) >= m_limits.maxHandshakes)
        dropHandshake(m_handshakes.front().socket);
    m_handshakes.push_back({s, peer});
    s->setSslConfiguration(m_tls);
    QObject::connect(s, &QSslSocket::encrypted, this, [this, s] {
        if (!forgetHandshake(s))
            return;
        s->disconnect(this);
        admit(s);
    });
    QObject::connect(s, &QAbstractSocket::disconnected, this, [this, s] { dropHandshake(s); });
    QObject::connect(s, &QAbstractSocket::errorOccurred, this, [this, s] { dropHandshake(s); });
    // Counted from the connection's start, so that a client that sends its hello a byte at a
    // time gains nothing.
    QTimer::singleShot(m_limits.handshakeMs, s, [this, s] { dropHandshake(s); });
    s->startServerEncryption();
#else
    Q_UNUSED(descriptor);
#endif
}

bool StatusServer::forgetHandshake(QTcpSocket *socket) {
    const auto it = std::find_if(m_handshakes.begin(), m_handshakes.end(),
                                 [socket](const Handshake &h) { return h.socket == socket; });
    if (it == m_handshakes.end())
        return false;
    m_handshakes.erase(it);
    return true;
}

void StatusServer::dropHandshake(QTcpSocket *socket) {
    if (!forgetHandshake(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void StatusServer::admit(QTcpSocket *s) {
    if (int(m_connections.size()) >= m_limits.maxConnections) {
        // Full: the connection that has waited longest without a whole request gives way, so
        // that clients that open connections and say nothing cannot shut out a viewer. When
        // every connection is being answered, the newcomer is refused.
        Connection *oldest = nullptr;
        for (Connection *c : m_connections)
            if (c->waiting() && (!oldest || c->order() < oldest->order()))
                oldest = c;
        if (!oldest) {
            s->abort();
            s->deleteLater();
            return;
        }
        oldest->drop();
    }
    m_connections.push_back(new Connection(
        s, ++m_accepted, m_limits, [this](Connection &c) { answer(c); },
        [this](Connection *c) { closed(c); }));
    m_connections.back()->setParent(this);
}

void StatusServer::closed(Connection *c) {
    m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), c), m_connections.end());
}

void StatusServer::journal(int list, const QString &line) {
    if (list == 0 || list == 1)
        m_lines[list].add(line);
}

PageFacts StatusServer::facts() const {
    PageFacts f = pageFacts(m_run.state(), nowMs());
    if (const std::optional<qint64> planned = m_run.plannedSeconds(); planned && f.elapsedSeconds >= 0)
        f.plannedSeconds = double(*planned);
    f.haveMoves = QFileInfo::exists(movesPath());
    f.haveLog = QFileInfo::exists(logPath());
    f.haveReport = QFileInfo::exists(reportPath());
    f.haveReportJson = QFileInfo::exists(recordPath());
    return f;
}

QByteArray StatusServer::statusBytes() {
    const RunSnapshot s = m_w.snapshot();
    return statusJson(s, facts());
}

QByteArray StatusServer::rowsBytes() {
    return rowsJson(m_run.judged(), m_run.moves());
}

QByteArray StatusServer::plotBytes() {
    const rundata::MoveTable &table = m_run.table();
    if (m_plotMoves != table.moves()) {
        m_plot = plotSvg(table, kPlotWidth, kPlotHeight);
        m_plotMoves = table.moves();
    }
    return m_plot;
}

QByteArray StatusServer::metricsBytes() {
    const RunSnapshot s = m_w.snapshot();
    ScrapeInfo info;
    info.version = QStringLiteral(MORVIK_VERSION);
    info.forecastCrossingSecs = forecastCrossings(m_run.judged());
    return scrapeBytes(s, facts(), info, m_run.table(), m_travelCounts, m_run.criteria());
}

QByteArray StatusServer::journalBytes(int list, quint64 since) const {
    return journalJson(list == 0 ? QStringLiteral("status") : QStringLiteral("time"), m_lines[list], since,
                       kPageLines);
}

QString StatusServer::logPath() const {
    return m_w.logFilePath();
}

QString StatusServer::movesPath() const {
    return rundata::csvPathForLog(logPath());
}

QString StatusServer::reportPath() const {
    return run::reportPathsForLog(logPath()).pdf;
}

QString StatusServer::recordPath() const {
    return run::reportPathsForLog(logPath()).json;
}

void StatusServer::answer(Connection &c) {
    const Request &r = c.request();
    const bool head = r.method == "HEAD";
    const QString peer = c.socket().peerAddress().toString();
    const qint64 now = nowMs();
    const auto reply = [&](int status, const QByteArray &type, const QByteArray &body, HeaderList extra = {},
                           bool close = false) {
        close = close || !r.keepAlive;
        c.send(response(status, type, body, head, extra, close), close);
    };

    // A request must name this bench (its address, its host name, or a name given for it): a page
    // elsewhere that points its own name at the bench (DNS rebinding) gets nothing, not even the
    // token's questions.
    if (!hostIsOneOf(r.host, m_hostNames, port())) {
        reply(421, QByteArray(), QByteArray(), {}, true);
        return;
    }

    // Every credential presented is tried; a valid one is served whatever else came with it, even
    // from a blocked address. A request with no valid one is counted as a guess, whether it
    // brought a wrong token or none, so that a flood without a token is refused like guessing.
    const QByteArray cookieName = tokenCookieName(port());
    const QByteArray fromQuery = queryValue(r.query, "token");
    const QByteArray presented[] = {fromQuery, bearerToken(r.authorization),
                                    cookieValue(r.cookie, cookieName)};
    bool valid = false, any = false;
    for (const QByteArray &given : presented) {
        any = any || !given.isEmpty();
        valid = tokenEquals(given, m_token) || valid;
    }
    if (!valid) {
        qint64 blockedMs = m_blocklist.blockedForMs(peer, now);
        if (blockedMs == 0 && m_blocklist.wrong(peer, now))
            blockedMs = m_blocklist.blockedForMs(peer, now);
        if (blockedMs > 0) {
            const qint64 seconds = (blockedMs + 999) / 1000;
            reply(429, kHtml, tooManyRequestsPage(seconds).toUtf8(),
                  {{"Retry-After", QByteArray::number(seconds)}}, true);
            return;
        }
        // A wrong token ends the connection, so that guesses cost a new connection each.
        reply(401, kHtml, unauthorizedPage().toUtf8(), {{"WWW-Authenticate", "Bearer"}}, any);
        return;
    }
    HeaderList extra;
    const bool readOnly = r.method == "GET" || head;
    if (tokenEquals(fromQuery, m_token)) {
        extra.append(qMakePair(QByteArray("Set-Cookie"), cookieName + '=' + m_token +
                                                             "; HttpOnly; SameSite=Strict; Path=/" +
                                                             (secure() ? "; Secure" : "")));
        // The token leaves the address bar, the history and bookmarks: the same address without it.
        if (readOnly) {
            extra.append(qMakePair(QByteArray("Location"), targetWithout(r.path, r.query, "token")));
            reply(303, QByteArray(), QByteArray(), extra);
            return;
        }
    }
    if (!readOnly) {
        extra.append(qMakePair(QByteArray("Allow"), QByteArray("GET, HEAD")));
        reply(405, QByteArray(), QByteArray(), extra);
        return;
    }

    // A file of the run, opened and read on the page's worker; one whose encoding is given is
    // turned into UTF-8 on its way out. A file the program replaces whole (the report and its
    // record) is read at once and let go, so that a slow download holds no handle that would stop
    // the new one taking its place (Windows refuses to replace a file another handle holds open).
    enum class Hold { WhileSent, No };
    const auto file = [&](const QString &path, const QByteArray &type,
                          const std::function<std::unique_ptr<QStringDecoder>()> &decoder = {},
                          Hold hold = Hold::WhileSent) {
        HeaderList h = extra;
        h.append(
            qMakePair(QByteArray("Content-Disposition"),
                      "inline; filename=\"" + QFileInfo(path).fileName().toUtf8().replace('"', "") + '"'));
        const bool keepAlive = r.keepAlive;
        // A decoded file's length is known only at its end: HTTP/1.1 takes it in chunks, so that
        // requests behind it on the connection are answered; HTTP/1.0 takes it up to the close.
        const qint64 decodedLength = r.http11 ? kChunkedLength : -1;
        const qint64 whole = hold == Hold::No && !head ? kReadWholeLimit : -1;
        c.defer();
        FileChunks::open(
            *m_files, path, QFileInfo(logPath()).absolutePath(), whole,
            [conn = QPointer<Connection>(&c), h, extra, type, decoder, head, keepAlive, hold,
             decodedLength](std::shared_ptr<FileChunks> f, const FileChunks::Opened &o) {
                if (!conn)
                    return;
                Connection &c = *conn;
                const qint64 size = decoder ? decodedLength : o.size;
                if (!o.ok) {
                    c.send(response(404, QByteArray(), QByteArray(), head, extra, !keepAlive), !keepAlive);
                } else if (o.haveWhole) {
                    c.send(response(200, type, o.whole, false, h, !keepAlive), false);
                } else if (head && hold == Hold::No && size <= kReadWholeLimit) {
                    c.send(responseHead(200, type, size, h, !keepAlive), false);
                } else {
                    const QByteArray headBytes = responseHead(200, type, size, h, !keepAlive);
                    if (head) {
                        c.send(headBytes, size == -1);
                    } else if (decoder) {
                        // One decoder for the whole file, so that a character split between chunks
                        // is whole.
                        std::shared_ptr<QStringDecoder> d = decoder();
                        c.stream(
                            std::move(f), headBytes,
                            [d](const QByteArray &chunk) { return QString(d->decode(chunk)).toUtf8(); },
                            size == kChunkedLength);
                    } else {
                        c.stream(std::move(f), size, headBytes);
                    }
                }
                c.resume();
            });
    };

    switch (routeFor(r.path)) {
    case Route::Page:
        if (m_page.isEmpty()) {
            QFile page(QStringLiteral(":/remote/index.html"));
            if (page.open(QIODevice::ReadOnly))
                m_page = page.readAll();
        }
        reply(m_page.isEmpty() ? 500 : 200, "text/html; charset=utf-8", m_page, extra);
        return;
    case Route::Status:
        reply(200, kJson, statusBytes(), extra);
        return;
    case Route::Rows:
        reply(200, kJson, rowsBytes(), extra);
        return;
    case Route::Journal: {
        const QByteArray list = queryValue(r.query, "list");
        bool ok = true;
        const QByteArray sinceText = queryValue(r.query, "since");
        const quint64 since = sinceText.isEmpty() ? 0 : sinceText.toULongLong(&ok);
        if ((list != "status" && list != "time") || !ok) {
            reply(400, QByteArray(), QByteArray(), extra);
            return;
        }
        reply(200, kJson, journalBytes(list == "status" ? 0 : 1, since), extra);
        return;
    }
    case Route::Plot:
        reply(200, "image/svg+xml", plotBytes(), extra);
        return;
    case Route::Metrics:
        reply(200, metrics::kContentType, metricsBytes(), extra);
        return;
    case Route::MovesFile:
        file(movesPath(), "text/csv; charset=utf-8");
        return;
    case Route::LogFile:
        file(logPath(), "text/plain; charset=utf-8", m_logDecoder);
        return;
    case Route::ReportFile:
        file(reportPath(), "application/pdf", {}, Hold::No);
        return;
    case Route::RecordFile:
        file(recordPath(), kJson, {}, Hold::No);
        return;
    case Route::NotFound:
        break;
    }
    reply(404, QByteArray(), QByteArray(), extra);
}

} // namespace remote
