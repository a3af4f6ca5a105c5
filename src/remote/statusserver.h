// The read-only status page of a running window, served over HTTP/1.1 (or HTTPS when given a
// certificate) to a browser at another desk, and its /metrics to the lab's Prometheus. It reads
// the run only through the window's snapshot and signals, and nothing it serves can reach the
// device, change a setting or write a file. Every request needs the token made at start (or kept
// in a file); the limits (connections, header size, idle time, slow readers, no body, GET and HEAD
// only) hold whatever a client sends. Runs on the event loop of the window's thread, no threads
// of its own.
#pragma once

#include "remote/access.h"
#include "remote/connection.h"
#include "remote/http.h"
#include "remote/pagedata.h"
#include "remote/scrape.h"
#include "stats/movestats.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <vector>

class TFmMain;
struct MoveRecord;

namespace remote {

class StatusServer final : public QObject {
    Q_OBJECT
public:
    struct Limits : Connection::Limits {
        int maxConnections = 16;
    };
    // Lines of each journal list kept for the page.
    static constexpr std::size_t kKeptLines = 1000;
    // Lines the page gets at most in one answer.
    static constexpr std::size_t kPageLines = 200;

    // Follows the window's journal and moves from now on; listens only once started.
    explicit StatusServer(TFmMain &window, QObject *parent = nullptr);
    ~StatusServer() override;

    // The token of every start from now on (one kept in a file); empty: a new one each start.
    void setKeptToken(const QByteArray &token) { m_keptToken = token; }
    // Serves over TLS from the next start with this certificate and key (PEM files); false with
    // error set, naming the file, when they cannot be used.
    bool setTls(const QString &certificatePath, const QString &keyPath, QString *error);
    bool secure() const { return !m_tls.isNull(); }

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

    void setLimits(const Limits &l) { m_limits = l; }
    const Limits &limits() const { return m_limits; }
    int connectionCount() const { return int(m_connections.size()); }
    // Where the criteria that judge the rows come from (the statistics window's); without it, or
    // while none are loaded, rows and run have no verdict.
    void setCriteriaSource(std::function<report::Criteria()> source) { m_criteria = std::move(source); }
    // The encoding the log file is written in, when it is not UTF-8 (Windows writes it in the ANSI
    // code page): the page gets it as UTF-8 all the same. Empty: served as it is.
    void setLogEncoding(std::function<std::unique_ptr<QStringDecoder>()> decoder) {
        m_logDecoder = std::move(decoder);
    }
    // Where the device number comes from (the one typed for the report).
    void setDeviceIdSource(std::function<QString()> source) { m_deviceId = std::move(source); }

    // What the page shows: the facts gathered so far and the answers of the routes.
    RunFacts facts();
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
    void accept();
    void closed(Connection *c);
    void journal(int list, const QString &line);
    void moved(const MoveRecord &r);
    // The running test as the snapshot says; its time counts from when it was first seen.
    void noteTest(const RunSnapshot &s);
    std::vector<RowVerdict> judged(QString *runWord);
    qint64 nowMs() const;
    // The answer to one complete request; streams a file through the connection when one is asked.
    void answer(Connection &c);

    TFmMain &m_w;
    std::unique_ptr<QTcpServer> m_tcp;
    QSslConfiguration m_tls;
    QByteArray m_token;
    QByteArray m_keptToken;
    Limits m_limits;
    Blocklist m_blocklist;
    std::vector<Connection *> m_connections;
    quint64 m_accepted = 0;

    stats::MoveTable m_table;
    TravelCounts m_travelCounts;
    RecentLines m_lines[2] = {RecentLines(kKeptLines), RecentLines(kKeptLines)};
    QString m_previousStatus;
    RunFacts m_facts;
    int m_testKind = 0;
    bool m_testEnded = false;
    qint64 m_testSinceMs = 0;
    QByteArray m_plot;
    quint64 m_plotMoves = ~quint64(0);
    QByteArray m_page;
    std::function<report::Criteria()> m_criteria;
    std::function<QString()> m_deviceId;
    std::function<std::unique_ptr<QStringDecoder>()> m_logDecoder;
};

} // namespace remote
