// The small part of HTTP/1.1 that the status page needs, as pure functions: a request parser fed
// with the bytes a connection receives, which refuses what the page never needs (bodies, long
// headers, absolute targets), and the bytes of a response. Values in, values out; the server
// that owns the sockets lives beside it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtGlobal>

namespace remote {

// Request line and headers together, terminating blank line included.
constexpr qsizetype kHeaderLimit = 8 * 1024;

struct Request {
    QByteArray method;        // as sent: "GET", "HEAD", anything else is answered 405
    QByteArray target;        // as sent: path and query
    QByteArray path;          // the target up to '?', not decoded
    QByteArray query;         // after '?', not decoded
    QByteArray cookie;        // the Cookie header ("" when none)
    QByteArray authorization; // the Authorization header ("" when none)
    QByteArray host;          // the Host header ("" when none)
    bool keepAlive = true;    // the connection may carry another request after this one
    bool http11 = false;      // HTTP/1.1: an answer's body may come in chunks
};

class RequestParser {
public:
    enum class State { Incomplete, Complete, Failed };

    // Takes the next bytes of the connection. Complete: request() holds the request, and bytes
    // after it stay for the next one (call next(); feed no more until then, as they are only
    // kept). Failed: status() is the answer (400, 413,
    // 431, 505) and the connection is to be closed after it.
    State feed(const QByteArray &bytes);
    // Starts on the next request with the bytes left after the last one.
    State next();

    State state() const { return m_state; }
    const Request &request() const { return m_request; }
    int status() const { return m_status; }
    // Bytes held and not yet part of a complete request.
    qsizetype buffered() const { return m_buffer.size(); }

private:
    State parse();
    State fail(int status);

    QByteArray m_buffer;
    Request m_request;
    State m_state = State::Incomplete;
    int m_status = 0;
};

// The value of key in a query string ("a=1&token=x"), percent-decoded; empty when absent.
QByteArray queryValue(const QByteArray &query, const QByteArray &key);
// The value of a cookie in a Cookie header ("a=1; morvik_token=x"); empty when absent.
QByteArray cookieValue(const QByteArray &header, const QByteArray &name);
// The credentials of an "Authorization: Bearer …" header; empty for another scheme.
QByteArray bearerToken(const QByteArray &header);

// The target with the key's pairs left out of its query ("/a?x=1&token=t" without "token" is
// "/a?x=1"; no '?' when nothing is left). It is always a path on this site: slashes (and the
// backslashes browsers take for them) at its start are one slash, as "//host/x" names another
// site to a browser.
QByteArray targetWithout(const QByteArray &path, const QByteArray &query, const QByteArray &key);

// The reason phrase of the statuses the server gives.
QByteArray reasonPhrase(int status);

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// The length of a head whose body comes in chunks (Transfer-Encoding: chunked, HTTP/1.1 only),
// so that the connection can go on after a body whose length is not known before.
constexpr qint64 kChunkedLength = -2;
// One chunk of such a body ("" for no bytes, as an empty chunk would end it), and its end.
QByteArray bodyChunk(const QByteArray &bytes);
QByteArray lastBodyChunk();

// A complete response: status line, the headers every answer carries (length, no caching, no
// sniffing, no referrer, a policy that lets the page load nothing from elsewhere), the given
// ones, and the body unless it answers HEAD. close adds "Connection: close". A head with the
// length kChunkedLength sends its body in chunks; another negative length is none: its body ends
// where the connection closes (and close is implied).
QByteArray responseHead(int status, const QByteArray &contentType, qint64 contentLength,
                        const HeaderList &extra, bool close);
QByteArray response(int status, const QByteArray &contentType, const QByteArray &body, bool head,
                    const HeaderList &extra, bool close);

} // namespace remote
