// One client's connection to the status page: its socket, the request being read, the file being
// sent and its deadlines. It reads requests one after another (pipelined ones in order), hands
// each complete one to whoever answers (the server), and sends what it is given: an answer, or a
// file a chunk at a time as the client takes it, each chunk read on the page's worker while the
// one before it goes out. Closes and deletes itself; says so once.
#pragma once

#include "remote/filechunks.h"
#include "remote/http.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace remote {

class Connection final : public QObject {
public:
    struct Limits {
        // No whole request this long after opening (or after the last answer), or an answer that
        // has not moved on this long: closed.
        int idleMs = 10 * 1000;
        // A file's reader that takes less than slowBytes in any slowMs while it is sent: closed,
        // so that slow readers cannot hold every slot.
        int slowMs = 30 * 1000;
        qint64 slowBytes = 16 * 1024;
    };
    // A connection reads at most this much at a time, and a file is written on while less than
    // this waits to go out, so that neither a client that sends without end nor one that never
    // reads makes the program hold more.
    static constexpr qint64 kChunk = 64 * 1024;

    // Takes the socket (made its child). answer is called for every complete request, in order;
    // closed once when the connection ends, before it is deleted.
    Connection(QTcpSocket *socket, quint64 order, const Limits &limits,
               std::function<void(Connection &)> answer, std::function<void(Connection *)> closed);

    QTcpSocket &socket() { return *m_socket; }
    const Request &request() const { return m_parser.request(); }
    // Waiting for a request (not answering one): such a connection may be closed for a newcomer.
    bool waiting() const { return !m_file && !m_closing && !m_deferred; }
    quint64 order() const { return m_order; }

    // Sends an answer; closes after it when close is set or the request asked for it.
    void send(const QByteArray &bytes, bool close);
    // Sends the head, then the file's first size bytes, a chunk at a time as the client takes them.
    void stream(std::shared_ptr<FileChunks> file, qint64 size, const QByteArray &head);
    // The same with each chunk turned into other bytes (another encoding) on the way, to the
    // file's end: the length is not known before, so either the body goes in chunks (chunked, the
    // head saying so) and the connection goes on to the next request, or the head has none and
    // the connection closes after the file.
    void stream(std::shared_ptr<FileChunks> file, const QByteArray &head,
                std::function<QByteArray(const QByteArray &)> transform, bool chunked);
    // The answer to the request comes later (a file being opened on the worker): nothing more is
    // read or answered until resume(), called once the answer was sent or its file given.
    void defer() { m_deferred = true; }
    void resume();
    // Ends the connection now.
    void drop();

private:
    // Neither closing, nor sending a file, nor holding answers that the client has not taken.
    bool ready() const;
    void read();
    void process();
    void written(qint64 bytes);
    // Writes what was read ahead of the file and asks for the next chunk; true once all of it
    // has gone into the socket.
    bool pump();
    void chunkRead(const QByteArray &chunk);
    // Goes on after a file's chunk went out or came in: the next request once the file is sent.
    void goOn();
    // Writes on the file being sent, if any; true when none is left to send and the connection
    // goes on to the next request.
    bool fileDone();
    void paceCheck();
    void closeAfterWrite();

    QTcpSocket *m_socket;
    quint64 m_order;
    Limits m_limits;
    std::function<void(Connection &)> m_answer;
    std::function<void(Connection *)> m_closed;
    RequestParser m_parser;
    QTimer m_idle;
    QTimer m_pace;
    std::shared_ptr<FileChunks> m_file;
    qint64 m_remaining = 0;
    // The chunk read ahead and not yet written, and whether the next is being read.
    QByteArray m_ahead;
    bool m_reading = false;
    bool m_deferred = false;
    std::function<QByteArray(const QByteArray &)> m_transform;
    bool m_chunked = false;
    qint64 m_takenInPace = 0;
    bool m_closing = false;
    bool m_dropped = false;
};

} // namespace remote
