#include "remote/connection.h"

#include <QPointer>
#include <QTcpSocket>

#include <limits>

namespace remote {

Connection::Connection(QTcpSocket *socket, quint64 order, const Limits &limits,
                       std::function<void(Connection &)> answer, std::function<void(Connection *)> closed)
    : m_socket(socket), m_order(order), m_limits(limits), m_answer(std::move(answer)),
      m_closed(std::move(closed)) {
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kChunk);
    m_idle.setSingleShot(true);
    QObject::connect(&m_idle, &QTimer::timeout, this, [this] { drop(); });
    QObject::connect(&m_pace, &QTimer::timeout, this, [this] { paceCheck(); });
    QObject::connect(m_socket, &QTcpSocket::readyRead, this, [this] { read(); });
    QObject::connect(m_socket, &QTcpSocket::bytesWritten, this, [this](qint64 n) { written(n); });
    QObject::connect(m_socket, &QTcpSocket::disconnected, this, [this] { drop(); });
    m_idle.start(m_limits.idleMs);
}

void Connection::send(const QByteArray &bytes, bool close) {
    m_socket->write(bytes);
    if (close || !m_parser.request().keepAlive)
        closeAfterWrite();
}

void Connection::stream(std::shared_ptr<FileChunks> file, qint64 size, const QByteArray &head) {
    // The file itself goes out from process(), which called the answer that called this, and then
    // as the client takes it; the request after it waits until it is all sent.
    m_socket->write(head);
    m_transform = {};
    m_chunked = false;
    m_file = std::move(file);
    m_remaining = size;
    m_ahead.clear();
    m_takenInPace = 0;
    m_pace.start(m_limits.slowMs);
    m_idle.start(m_limits.idleMs);
}

void Connection::stream(std::shared_ptr<FileChunks> file, const QByteArray &head,
                        std::function<QByteArray(const QByteArray &)> transform, bool chunked) {
    stream(std::move(file), std::numeric_limits<qint64>::max(), head);
    m_transform = std::move(transform);
    m_chunked = chunked;
}

void Connection::drop() {
    if (m_dropped)
        return;
    m_dropped = true;
    m_idle.stop();
    m_pace.stop();
    m_socket->disconnect(this);
    m_socket->abort();
    m_closed(this);
    deleteLater();
}

bool Connection::ready() const {
    return !m_closing && !m_file && !m_dropped && !m_deferred && m_socket->bytesToWrite() <= kChunk;
}

void Connection::resume() {
    m_deferred = false;
    if (m_dropped || m_closing || !fileDone())
        return;
    m_idle.start(m_limits.idleMs);
    m_parser.next();
    process();
    read();
}

// Reads what has come, a chunk at a time, and answers every whole request in it. A chunk is read
// only while no request waits to be answered, so the parser holds at most its limit and one
// chunk; the socket holds at most one more, and the client waits for the rest.
void Connection::read() {
    for (int i = 0; i < 256 && ready() && m_parser.state() == RequestParser::State::Incomplete &&
                    m_socket->bytesAvailable() > 0;
         ++i) {
        m_parser.feed(m_socket->read(kChunk));
        process();
    }
    if (ready() && m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this] { read(); });
}

// Answers every complete request that has come, in order, until one needs a file sent that the
// client has not yet taken, or the answers wait for the client to take them.
void Connection::process() {
    while (ready()) {
        if (m_parser.state() == RequestParser::State::Failed) {
            send(response(m_parser.status(), QByteArray(), QByteArray(), false, {}, true), true);
            return;
        }
        if (m_parser.state() != RequestParser::State::Complete)
            return;
        m_answer(*this);
        if (m_dropped || m_closing || m_deferred || !fileDone())
            return;
        m_idle.start(m_limits.idleMs);
        m_parser.next();
    }
}

void Connection::written(qint64 bytes) {
    if (m_dropped)
        return;
    m_idle.start(m_limits.idleMs);
    m_takenInPace += bytes;
    goOn();
}

void Connection::goOn() {
    if (m_deferred)
        return;
    if (m_file) {
        if (!fileDone())
            return;
        m_parser.next();
    }
    process();
    read();
}

bool Connection::pump() {
    while (m_remaining > 0 && !m_ahead.isEmpty() && m_socket->bytesToWrite() < kChunk) {
        const QByteArray out = m_transform ? m_transform(m_ahead) : m_ahead;
        m_socket->write(m_chunked ? bodyChunk(out) : out);
        m_remaining -= m_ahead.size();
        m_ahead.clear();
    }
    // The next chunk is read while this one goes out.
    if (m_remaining > 0 && m_ahead.isEmpty() && !m_reading) {
        m_reading = true;
        m_file->read(qMin(kChunk, m_remaining), [self = QPointer<Connection>(this)](const QByteArray &chunk) {
            if (self)
                self->chunkRead(chunk);
        });
    }
    return m_remaining == 0;
}

void Connection::chunkRead(const QByteArray &chunk) {
    m_reading = false;
    if (m_dropped || !m_file)
        return;
    if (chunk.isEmpty() && m_transform) { // its end: the last chunk, or the close, ends the body
        m_remaining = 0;
        const QByteArray rest = m_transform(QByteArray());
        m_socket->write(m_chunked ? bodyChunk(rest) + lastBodyChunk() : rest);
    } else if (chunk.isEmpty()) { // the file shrank under us: the length sent cannot be kept
        drop();
        return;
    } else {
        m_ahead = chunk;
    }
    goOn();
}

bool Connection::fileDone() {
    if (!m_file)
        return true;
    if (!pump())
        return false;
    m_file.reset();
    m_pace.stop();
    const bool close = !m_parser.request().keepAlive || (m_transform && !m_chunked);
    m_transform = {};
    m_chunked = false;
    if (close)
        closeAfterWrite();
    return !m_dropped && !m_closing;
}

void Connection::paceCheck() {
    if (m_file && m_takenInPace < m_limits.slowBytes) {
        drop();
        return;
    }
    m_takenInPace = 0;
}

void Connection::closeAfterWrite() {
    m_closing = true;
    m_socket->disconnectFromHost();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        drop();
}

} // namespace remote
