#include "remote/statusserver.h"

#include "main/fmmain.h"
#include "run/liverun.h"
#include "run/runrecord.h"
#include "stats/csvline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace remote {

namespace {
// A connection reads at most this much at a time, and a file is written on while less than this
// waits to go out, so that neither a client that sends without end nor one that never reads
// makes the program hold more.
constexpr qint64 kChunk = 64 * 1024;
constexpr int kPlotWidth = 900, kPlotHeight = 320;

const QByteArray kJson = "application/json; charset=utf-8";
} // namespace

// One client's connection: its socket, the request being read, the file being sent and the idle
// deadline. Owned by the server; closes and deletes itself.
class Connection final : public QObject {
public:
    Connection(StatusServer &server, QTcpSocket *socket, quint64 order)
        : m_server(server), m_socket(socket), m_order(order) {
        m_socket->setParent(this);
        m_socket->setReadBufferSize(kChunk);
        m_idle.setSingleShot(true);
        QObject::connect(&m_idle, &QTimer::timeout, this, [this] { drop(); });
        QObject::connect(m_socket, &QTcpSocket::readyRead, this, [this] { read(); });
        QObject::connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { written(); });
        QObject::connect(m_socket, &QTcpSocket::disconnected, this, [this] { drop(); });
        m_idle.start(m_server.limits().idleMs);
    }

    QTcpSocket &socket() { return *m_socket; }
    const Request &request() const { return m_parser.request(); }
    // Waiting for a request (not answering one): such a connection may be closed for a newcomer.
    bool waiting() const { return !m_file && !m_closing; }
    quint64 order() const { return m_order; }

    void send(const QByteArray &bytes, bool close) {
        m_socket->write(bytes);
        if (close || !m_parser.request().keepAlive)
            closeAfterWrite();
    }

    // Sends the head, then the file's first size bytes, a chunk at a time as the client takes them.
    void stream(std::unique_ptr<QFile> file, qint64 size, const QByteArray &head) {
        m_socket->write(head);
        m_file = std::move(file);
        m_remaining = size;
        m_idle.start(m_server.limits().idleMs);
        pump();
    }

    void drop() {
        if (m_dropped)
            return;
        m_dropped = true;
        m_idle.stop();
        m_socket->disconnect(this);
        m_socket->abort();
        m_server.closed(this);
        deleteLater();
    }

    // Reads what has come, a chunk at a time, and answers every whole request in it. A chunk is
    // read only while no request waits to be answered, so the parser holds at most its limit and
    // one chunk; the socket holds at most one more, and the client waits for the rest.
    void read() {
        for (int i = 0; i < 256 && ready() && m_parser.state() == RequestParser::State::Incomplete &&
                        m_socket->bytesAvailable() > 0;
             ++i) {
            m_parser.feed(m_socket->read(kChunk));
            process();
        }
        if (ready() && m_socket->bytesAvailable() > 0)
            QTimer::singleShot(0, this, [this] { read(); });
    }

private:
    // Neither closing, nor sending a file, nor holding answers that the client has not taken.
    bool ready() const { return !m_closing && !m_file && !m_dropped && m_socket->bytesToWrite() <= kChunk; }

    // Answers every complete request that has come, in order, until one needs a file sent or the
    // answers wait for the client to take them.
    void process() {
        while (ready()) {
            if (m_parser.state() == RequestParser::State::Failed) {
                send(response(m_parser.status(), QByteArray(), QByteArray(), false, {}, true), true);
                return;
            }
            if (m_parser.state() != RequestParser::State::Complete)
                return;
            m_server.answer(*this);
            if (!m_dropped && !m_closing && !m_file)
                m_idle.start(m_server.limits().idleMs);
            if (!m_file && !m_closing && !m_dropped)
                m_parser.next();
        }
    }

    void written() {
        if (m_dropped)
            return;
        m_idle.start(m_server.limits().idleMs);
        if (m_file) {
            pump();
            return;
        }
        process();
        read();
    }

    void pump() {
        while (m_remaining > 0 && m_socket->bytesToWrite() < kChunk) {
            const QByteArray chunk = m_file->read(qMin(kChunk, m_remaining));
            if (chunk.isEmpty()) { // the file shrank under us: the length sent cannot be kept
                drop();
                return;
            }
            m_socket->write(chunk);
            m_remaining -= chunk.size();
        }
        if (m_remaining > 0)
            return;
        m_file.reset();
        if (!m_parser.request().keepAlive) {
            closeAfterWrite();
            return;
        }
        m_parser.next();
        process();
        read();
    }

    void closeAfterWrite() {
        m_closing = true;
        m_socket->disconnectFromHost();
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            drop();
    }

    StatusServer &m_server;
    QTcpSocket *m_socket;
    quint64 m_order;
    RequestParser m_parser;
    QTimer m_idle;
    std::unique_ptr<QFile> m_file;
    qint64 m_remaining = 0;
    bool m_closing = false;
    bool m_dropped = false;
};

StatusServer::StatusServer(TFmMain &window, run::LiveRun &run, QObject *parent)
    : QObject(parent), m_w(window), m_run(run) {
    QObject::connect(&m_tcp, &QTcpServer::newConnection, this, [this] { accept(); });
    QObject::connect(&m_w, &TFmMain::journalLine, this,
                     [this](int list, const QString &line) { journal(list, line); });
}

StatusServer::~StatusServer() {
    // The window's controls that follow the server may be gone already.
    blockSignals(true);
    stop();
}

bool StatusServer::start(const QHostAddress &address, quint16 port, QString *error) {
    stop();
    if (!m_tcp.listen(address, port)) {
        *error = m_tcp.errorString();
        return false;
    }
    m_token = makeToken();
    emit listeningChanged(true);
    return true;
}

void StatusServer::stop() {
    const bool was = m_tcp.isListening();
    m_tcp.close();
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
    return QStringLiteral("http://%1:%2/").arg(h).arg(port());
}

QString StatusServer::link() const {
    return listening() ? url() + QStringLiteral("?token=") + QString::fromLatin1(m_token) : QString();
}

qint64 StatusServer::nowMs() const {
    return m_w.clock().counterMs();
}

void StatusServer::accept() {
    while (QTcpSocket *s = m_tcp.nextPendingConnection()) {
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
                continue;
            }
            oldest->drop();
        }
        m_connections.push_back(new Connection(*this, s, ++m_accepted));
        m_connections.back()->setParent(this);
    }
}

void StatusServer::closed(Connection *c) {
    m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), c), m_connections.end());
}

void StatusServer::journal(int list, const QString &line) {
    if (list == 0 || list == 1)
        m_lines[list].add(line);
}

PageFacts StatusServer::facts() {
    return factsAfter(m_w.snapshot());
}

PageFacts StatusServer::factsAfter(const RunSnapshot &s) {
    m_run.look(s);
    PageFacts f = pageFacts(m_run.state(), nowMs());
    f.haveMoves = QFileInfo::exists(movesPath());
    f.haveLog = QFileInfo::exists(logPath());
    f.haveReport = QFileInfo::exists(reportPath());
    return f;
}

QByteArray StatusServer::statusBytes() {
    const RunSnapshot s = m_w.snapshot();
    return statusJson(s, factsAfter(s));
}

QByteArray StatusServer::rowsBytes() {
    return rowsJson(m_run.judged(), m_run.moves());
}

QByteArray StatusServer::plotBytes() {
    const stats::MoveTable &table = m_run.table();
    if (m_plotMoves != table.moves()) {
        m_plot = plotSvg(table, kPlotWidth, kPlotHeight);
        m_plotMoves = table.moves();
    }
    return m_plot;
}

QByteArray StatusServer::journalBytes(int list, quint64 since) const {
    return journalJson(list == 0 ? QStringLiteral("status") : QStringLiteral("time"), m_lines[list], since,
                       kPageLines);
}

QString StatusServer::logPath() const {
    return m_w.logFilePath();
}

QString StatusServer::movesPath() const {
    return stats::csvPathForLog(logPath());
}

QString StatusServer::reportPath() const {
    return report::reportPathsForLog(logPath()).pdf;
}

void StatusServer::answer(Connection &c) {
    const Request &r = c.request();
    const bool head = r.method == "HEAD";
    const QString peer = c.socket().peerAddress().toString();
    const qint64 now = nowMs();
    const auto reply = [&](int status, const QByteArray &type, const QByteArray &body, HeaderList extra = {},
                           bool close = false) {
        c.send(response(status, type, body, head, extra, close), close);
    };

    if (m_blocklist.blocked(peer, now)) {
        reply(429, QByteArray(), QByteArray(), {}, true);
        return;
    }
    QByteArray given = queryValue(r.query, "token");
    const bool fromQuery = !given.isEmpty();
    if (given.isEmpty())
        given = bearerToken(r.authorization);
    if (given.isEmpty())
        given = cookieValue(r.cookie, kTokenCookie);
    if (given.isEmpty()) {
        reply(401, QByteArray(), QByteArray(), {{"WWW-Authenticate", "Bearer"}});
        return;
    }
    if (!tokenEquals(given, m_token)) {
        // A wrong token ends the connection, so that guesses cost a new connection each.
        const bool nowBlocked = m_blocklist.wrong(peer, now);
        reply(nowBlocked ? 429 : 401, QByteArray(), QByteArray(), {}, true);
        return;
    }
    HeaderList extra;
    if (fromQuery)
        extra.append(qMakePair(QByteArray("Set-Cookie"), QByteArray(kTokenCookie) + '=' + m_token +
                                                             "; HttpOnly; SameSite=Strict; Path=/"));
    if (r.method != "GET" && !head) {
        extra.append(qMakePair(QByteArray("Allow"), QByteArray("GET, HEAD")));
        reply(405, QByteArray(), QByteArray(), extra);
        return;
    }

    const auto file = [&](const QString &path, const QByteArray &type) {
        auto f = std::make_unique<QFile>(path);
        if (!f->open(QIODevice::ReadOnly)) {
            reply(404, QByteArray(), QByteArray(), extra);
            return;
        }
        const qint64 size = f->size();
        HeaderList h = extra;
        h.append(
            qMakePair(QByteArray("Content-Disposition"),
                      "inline; filename=\"" + QFileInfo(path).fileName().toUtf8().replace('"', "") + '"'));
        const QByteArray headBytes = responseHead(200, type, size, h, !r.keepAlive);
        if (head)
            c.send(headBytes, false);
        else
            c.stream(std::move(f), size, headBytes);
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
    case Route::MovesFile:
        file(movesPath(), "text/csv; charset=utf-8");
        return;
    case Route::LogFile:
        file(logPath(), "text/plain; charset=utf-8");
        return;
    case Route::ReportFile:
        file(reportPath(), "application/pdf");
        return;
    case Route::NotFound:
        break;
    }
    reply(404, QByteArray(), QByteArray(), extra);
}

} // namespace remote
