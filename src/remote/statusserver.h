// The read-only status page of a running window, served over HTTP/1.1 to a browser at another
// desk. It reads the run (the live run's moves, facts and judged rows) and the window's snapshot,
// keeps only the journal's last lines for the page, and nothing it serves
// can reach the device, change a setting or write a file. Every request needs the token made at
// start; the limits (connections, header size, idle time, no body, GET and HEAD only) hold
// whatever a client sends. Runs on the event loop of the window's thread, no threads of its own.
#pragma once

#include "remote/access.h"
#include "remote/http.h"
#include "remote/pagedata.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <vector>

class TFmMain;
namespace run {
class LiveRun;
}

namespace remote {

class Connection;

class StatusServer final : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int maxConnections = 16;
        // A connection that has not sent a whole request this long after it opened (or after its
        // last answer), or whose answer has not moved on this long, is closed.
        int idleMs = 10 * 1000;
    };
    // Lines of each journal list kept for the page.
    static constexpr std::size_t kKeptLines = 1000;
    // Lines the page gets at most in one answer.
    static constexpr std::size_t kPageLines = 200;

    // Follows the window's journal from now on and reads the run; listens only once started.
    StatusServer(TFmMain &window, run::LiveRun &run, QObject *parent = nullptr);
    ~StatusServer() override;

    // Listens on address:port with a new token; false with error set when it cannot.
    bool start(const QHostAddress &address, quint16 port, QString *error);
    void stop();
    bool listening() const { return m_tcp.isListening(); }
    QHostAddress address() const { return m_tcp.serverAddress(); }
    quint16 port() const { return m_tcp.serverPort(); }
    // The page's address without the token, and the link that carries it (empty when not
    // listening). An address that stands for every interface is shown as one of this PC's.
    QString url() const;
    QString link() const;
    QByteArray token() const { return m_token; }

    void setLimits(const Limits &l) { m_limits = l; }
    const Limits &limits() const { return m_limits; }
    int connectionCount() const { return int(m_connections.size()); }

    // What the page shows: the run's facts as of now and the answers of the routes. Rows and run
    // are judged by the run's criteria (no verdict while none are loaded).
    PageFacts facts();
    QByteArray statusBytes();
    QByteArray rowsBytes();
    QByteArray plotBytes();
    // The plot is drawn again at the next ask even when no move came (for the benchmark).
    void invalidatePlot() { m_plotMoves = ~quint64(0); }
    QByteArray journalBytes(int list, quint64 since) const;
    // The run's files the page offers.
    QString movesPath() const;
    QString logPath() const;
    QString reportPath() const;

signals:
    void listeningChanged(bool listening);

private:
    friend class Connection;
    void accept();
    void closed(Connection *c);
    void journal(int list, const QString &line);
    PageFacts factsAfter(const RunSnapshot &s);
    qint64 nowMs() const;
    // The answer to one complete request; streams a file through the connection when one is asked.
    void answer(Connection &c);

    TFmMain &m_w;
    run::LiveRun &m_run;
    QTcpServer m_tcp;
    QByteArray m_token;
    Limits m_limits;
    Blocklist m_blocklist;
    std::vector<Connection *> m_connections;
    quint64 m_accepted = 0;

    RecentLines m_lines[2] = {RecentLines(kKeptLines), RecentLines(kKeptLines)};
    QByteArray m_plot;
    quint64 m_plotMoves = ~quint64(0);
    QByteArray m_page;
};

} // namespace remote
