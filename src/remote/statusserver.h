// The read-only status page of a running window, served over HTTP/1.1 (or HTTPS when given a
// certificate) to a browser at another desk, and its /metrics to the lab's Prometheus. It reads
// the live run (its moves, facts and judged rows) and the window's snapshot, keeps only the
// journal's last lines and the scrape's bucket counts, and nothing it serves can reach the
// device, change a setting or write a file. Every request needs the token made at start (or kept
// in a file); the limits (connections, header size, idle time, slow readers, no body, GET and HEAD
// only) hold whatever a client sends. Runs on the event loop of the window's thread; the run's
// files it serves are opened and read on a worker of its own.
#pragma once

#include "remote/access.h"
#include "remote/connection.h"
#include "remote/http.h"
#include "remote/pagedata.h"
#include "remote/scrape.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QStringList>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <vector>

class TFmMain;
namespace platform {
class Worker;
}
namespace run {
class LiveRun;
}

namespace remote {

class StatusServer final : public QObject {
    Q_OBJECT
public:
    struct Limits : Connection::Limits {
        int maxConnections = 16;
        // A TLS handshake not done this long after its connection opened: closed.
        int handshakeMs = 3 * 1000;
        // TLS handshakes under way at once from one address, and in all. Each starts as its
        // connection comes, never queued behind others; past a bound, the oldest handshake (of
        // that address, or of all) gives way to the newcomer, which a real client finishes in
        // moments.
        int handshakesPerAddress = 4;
        int maxHandshakes = 64;
    };
    // Lines of each journal list kept for the page.
    static constexpr std::size_t kKeptLines = 1000;
    // Lines the page gets at most in one answer.
    static constexpr std::size_t kPageLines = 200;

    // Follows the window's journal from now on and reads the run; listens only once started.
    StatusServer(TFmMain &window, run::LiveRun &run, QObject *parent = nullptr);
    ~StatusServer() override;

    // The token of every start from now on (one kept in a file); empty: a new one each start.
    void setKeptToken(const QByteArray &token) { m_keptToken = token; }
    // Serves over TLS from the next start with this certificate and key (PEM files); false with
    // error set, naming the file, when they cannot be used.
    bool setTls(const QString &certificatePath, const QString &keyPath, QString *error);
    bool secure() const { return !m_tls.isNull(); }

    // Names the bench answers to besides its addresses and host name (--serve-host), from the
    // next start: a request naming anything else in its Host header is refused (421).
    void setHostNames(const QStringList &names) { m_givenHosts = names; }
    // Listens on address:port with its token; false with error set when it cannot.
    bool start(const QHostAddress &address, quint16 port, QString *error);
    void stop();
    bool listening() const { return m_tcp && m_tcp->isListening(); }
    QHostAddress address() const { return m_tcp ? m_tcp->serverAddress() : QHostAddress(); }
    quint16 port() const { return m_tcp ? m_tcp->serverPort() : 0; }
    // The page's address without the token, and the link that carries it (empty when not
    // listening). An address that stands for every interface is shown as one of this PC's.
    QString url() const;
    QString link() const;
    QByteArray token() const { return m_token; }
    // What the terminal is told at start: the page's address and where its token is kept (the
    // file of --serve-token-file, or else the window's link), never the token itself, which would
    // land in every log that keeps the program's output.
    QString announcement(const QString &tokenFile) const;

    void setLimits(const Limits &l) { m_limits = l; }
    const Limits &limits() const { return m_limits; }
    int connectionCount() const { return int(m_connections.size()); }
    int handshakeCount() const { return int(m_handshakes.size()); }
    // The encoding the log file is written in, when it is not UTF-8 (Windows writes it in the ANSI
    // code page): the page gets it as UTF-8 all the same. Empty: served as it is.
    void setLogEncoding(std::function<std::unique_ptr<QStringDecoder>()> decoder) {
        m_logDecoder = std::move(decoder);
    }
    // What the page shows: the run's facts as of now and the answers of the routes. Rows and run
    // are judged by the run's criteria (no verdict while none are loaded).
    PageFacts facts() const;
    QByteArray statusBytes();
    QByteArray rowsBytes();
    QByteArray plotBytes();
    // The scrape of /metrics.
    QByteArray metricsBytes();
    // The plot is drawn again at the next ask even when no move came (for the benchmark).
    void invalidatePlot() { m_plotMoves = ~quint64(0); }
    QByteArray journalBytes(int list, quint64 since) const;
    // The run's files the page offers.
    QString movesPath() const;
    QString logPath() const;
    QString reportPath() const;
    QString recordPath() const;

signals:
    void listeningChanged(bool listening);

private:
    // A connection that came: over TLS its handshake starts, then it is admitted.
    void incoming(qintptr descriptor);
    void handshake(qintptr descriptor);
    // Takes a socket out of the handshakes under way; false when it is not one of them.
    bool forgetHandshake(QTcpSocket *socket);
    void dropHandshake(QTcpSocket *socket);
    void admit(QTcpSocket *socket);
    void closed(Connection *c);
    void journal(int list, const QString &line);
    qint64 nowMs() const;
    // The answer to one complete request; streams a file through the connection when one is asked.
    void answer(Connection &c);

    TFmMain &m_w;
    run::LiveRun &m_run;
    std::unique_ptr<QTcpServer> m_tcp;
    QSslConfiguration m_tls;
    QByteArray m_token;
    QByteArray m_keptToken;
    Limits m_limits;
    QStringList m_givenHosts;
    QList<QByteArray> m_hostNames;
    Blocklist m_blocklist;
    struct Handshake {
        QTcpSocket *socket;
        QHostAddress peer;
    };
    // Oldest first.
    std::vector<Handshake> m_handshakes;
    std::vector<Connection *> m_connections;
    quint64 m_accepted = 0;

    TravelCounts m_travelCounts;
    RecentLines m_lines[2] = {RecentLines(kKeptLines), RecentLines(kKeptLines)};
    QByteArray m_plot;
    quint64 m_plotMoves = ~quint64(0);
    QByteArray m_page;
    std::function<std::unique_ptr<QStringDecoder>()> m_logDecoder;
    // Where the run's files are opened and read for the page.
    platform::Worker *m_files = nullptr;
};

} // namespace remote
