/*
 * Exchanges one request and answer over a TCP socket while the event loop of the calling thread
 * keeps running. httpExchange() collects the bytes in a condition that spinUntil() asks again and
 * again, and splits them at the first blank line into head and body. The body's end is found from
 * the headers, so the head has to be stored before header() is asked.
 */
#include "support/httpclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <functional>

QByteArray HttpReply::header(const QByteArray &name) const {
    // The status line has no colon and is passed over; trimming removes the '\r' left by the
    // split.
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition met in the last pass still counts after the time is up.
    return done();
}

bool httpDechunk(const QByteArray &raw, QByteArray *body, qsizetype *used) {
    body->clear();
    qsizetype at = 0;
    while (true) {
        const qsizetype eol = raw.indexOf("\r\n", at);
        // False stands for incomplete as well as malformed, and body may then hold part of the
        // data.
        if (eol < 0)
            return false;
        bool ok = false;
        const qsizetype size = raw.mid(at, eol - at).toLongLong(&ok, 16);
        // For "5\r\nhello\r\n" eol is 1, so 1 + 2 + 5 + 2 = 10 bytes must be there, and the next
        // chunk starts at 10.
        if (!ok || size < 0 || raw.size() < eol + 2 + size + 2 || raw.mid(eol + 2 + size, 2) != "\r\n")
            return false;
        body->append(raw.mid(eol + 2, size));
        at = eol + 2 + size + 2;
        if (size == 0) {
            if (used)
                *used = at;
            return true;
        }
    }
}

QByteArray httpRequest(const QByteArray &method, const QByteArray &target, const QByteArray &headerLines) {
    return method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headerLines + "\r\n";
}

HttpReply httpExchange(quint16 port, const QByteArray &request, int timeoutMs, bool headOnly,
                       const QHostAddress &from) {
    HttpReply reply;
    QTcpSocket s;
    if (!from.isNull())
        s.bind(from);
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!spinUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }, timeoutMs))
        return reply;
    s.write(request);
    QByteArray raw;
    const auto whole = [&] {
        raw += s.readAll();
        const qsizetype end = raw.indexOf("\r\n\r\n");
        if (end < 0)
            return s.state() == QAbstractSocket::UnconnectedState;
        reply.head = raw.left(end);
        reply.body = raw.mid(end + 4);
        const QByteArray length = reply.header("Content-Length");
        if (headOnly || (!length.isEmpty() && reply.body.size() >= length.toLongLong()))
            return true;
        QByteArray dechunked;
        if (reply.header("Transfer-Encoding") == "chunked" && httpDechunk(reply.body, &dechunked))
            return true;
        // Without a length or chunks, only the server's close marks the end.
        return s.state() == QAbstractSocket::UnconnectedState;
    };
    spinUntil(whole, timeoutMs);
    // A close that the answer announces is waited for.
    if (reply.header("Connection") == "close")
        spinUntil([&] { return s.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    // Picks up what arrived after the last check, then splits everything anew.
    raw += s.readAll();
    reply.closed = s.state() == QAbstractSocket::UnconnectedState;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end >= 0) {
        reply.head = raw.left(end);
        reply.body = raw.mid(end + 4);
        QByteArray dechunked;
        if (!headOnly && reply.header("Transfer-Encoding") == "chunked" &&
            httpDechunk(reply.body, &dechunked))
            reply.body = dechunked;
    }
    const QList<QByteArray> status = reply.head.split('\n').value(0).split(' ');
    if (status.size() >= 2 && status.at(0).startsWith("HTTP/1."))
        reply.status = status.at(1).toInt();
    return reply;
}
