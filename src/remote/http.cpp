/*
 * Turns received bytes into requests and builds the bytes of answers. feed() collects bytes and
 * parse() takes one request head off the front of the buffer; that request stands until next()
 * drops it and parses what is left, so pipelined requests come out in order. Requests with a body
 * are refused, so the next request starts right where a head ends. The other functions keep no
 * state: they pick values out of queries and headers, or put together heads, bodies and chunks.
 */
#include "remote/http.h"

namespace remote {

namespace {

// RFC 9110 token characters (methods and header names).
bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

bool isToken(const QByteArray &s) {
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!isTokenChar(c))
            return false;
    return true;
}

// Visible characters and blanks of a header value; no control bytes.
bool isFieldValue(const QByteArray &s) {
    for (char c : s) {
        // Where char is signed, a byte from 0x80 up would be negative and count as a control byte;
        // as uchar it passes.
        const auto u = uchar(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

// Only a target that starts with a slash is taken, so "*" and full URLs fail. Blanks and bytes
// outside ASCII must come percent-encoded.
bool isTarget(const QByteArray &s) {
    if (!s.startsWith('/'))
        return false;
    for (char c : s) {
        const auto u = uchar(c);
        if (u <= 0x20 || u >= 0x7f)
            return false;
    }
    return true;
}

bool hasListToken(const QByteArray &value, const QByteArray &token) {
    for (const QByteArray &part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Failure is final: the buffer goes, because after a malformed head there is no telling where the
// next request starts.
RequestParser::State RequestParser::fail(int status) {
    m_status = status;
    m_state = State::Failed;
    m_buffer.clear();
    return m_state;
}

RequestParser::State RequestParser::feed(const QByteArray &bytes) {
    if (m_state == State::Failed)
        return m_state;
    // Bytes after a complete request wait for next(); a request that has not ended within the
    // limit fails, so the buffer holds no more than the limit and the last chunk.
    m_buffer.append(bytes);
    if (m_state == State::Complete)
        return m_state;
    return parse();
}

// Whatever an answer still needs from the request must be read before this call. The result can be
// Complete at once, without another feed().
RequestParser::State RequestParser::next() {
    if (m_state == State::Failed)
        return m_state;
    m_request = Request();
    m_state = State::Incomplete;
    m_status = 0;
    return parse();
}

// Starts again from the front of the buffer each time and removes nothing while the head is
// incomplete, so a head split over several feeds needs no saved position.
RequestParser::State RequestParser::parse() {
    // Blank lines before a request line are tolerated, as clients may send one after a request.
    qsizetype start = 0;
    while (start < m_buffer.size() && (m_buffer.at(start) == '\r' || m_buffer.at(start) == '\n'))
        ++start;
    // Lines may end in CRLF or a bare LF. For "GET / HTTP/1.1\r\n\r\n" crlf is 14 and end becomes
    // 18, just past the blank line.
    const qsizetype crlf = m_buffer.indexOf("\r\n\r\n", start);
    const qsizetype lflf = m_buffer.indexOf("\n\n", start);
    // The header ends at whichever blank line comes first.
    qsizetype end = crlf < 0 ? -1 : crlf + 4;
    if (lflf >= 0 && (end < 0 || lflf + 2 < end))
        end = lflf + 2;
    if (end < 0)
        return m_buffer.size() > kHeaderLimit ? fail(431) : State::Incomplete;
    // Compares end, not the buffer's size: requests queued behind this head may fill the buffer
    // without this one being too long.
    if (end > kHeaderLimit)
        return fail(431);

    const QByteArray head = m_buffer.mid(start, end - start);
    QList<QByteArray> lines = head.split('\n');
    // Splitting at LF leaves the CR of a CRLF on the line. One is taken off; a CR elsewhere is an
    // error, not a line end.
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.contains('\r'))
            return fail(400);
    }
    // The closing blank line leaves empty entries, which would fail in the header loop for want of
    // a colon.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return fail(400);

    // Two spaces in a row give a fourth, empty part and so fail.
    const QList<QByteArray> parts = lines.first().split(' ');
    if (parts.size() != 3 || !isToken(parts.at(0)) || !isTarget(parts.at(1)))
        return fail(400);
    const QByteArray &version = parts.at(2);
    // "HTTP/2.0" gets 505, "FTP/1.0" gets 400.
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return fail(version.startsWith("HTTP/") ? 505 : 400);

    Request r;
    r.method = parts.at(0);
    r.target = parts.at(1);
    // "/rows?from=5" gives path "/rows" and query "from=5", both still percent-encoded.
    const qsizetype q = r.target.indexOf('?');
    r.path = q < 0 ? r.target : r.target.left(q);
    r.query = q < 0 ? QByteArray() : r.target.mid(q + 1);
    // This is the version's default; a Connection header below may change keepAlive, while http11
    // keeps the version.
    r.keepAlive = version == "HTTP/1.1";
    r.http11 = r.keepAlive;

    bool haveLength = false, haveAuthorization = false, haveHost = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // A folded continuation line fails too: it has no colon, or its name starts with a blank,
        // which isToken() rejects.
        if (colon <= 0)
            return fail(400);
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!isToken(name) || !isFieldValue(value))
            return fail(400);
        const QByteArray lower = name.toLower();
        if (lower == "content-length") {
            // Digits are checked one by one instead of converted, so no length can overflow: "0"
            // and "000" pass, "12" gives 413, "+0" gives 400. A second Content-Length fails even
            // when it agrees.
            bool ok = !value.isEmpty();
            for (char c : value)
                ok = ok && c >= '0' && c <= '9';
            if (!ok || haveLength)
                return fail(400);
            haveLength = true;
            for (char c : value)
                if (c != '0')
                    return fail(413);
        } else if (lower == "transfer-encoding") {
            // If let through, the body's bytes would be parsed as the next request.
            return fail(413);
        } else if (lower == "cookie") {
            // Joined as one header would separate its pairs, so cookieValue() can search them all.
            r.cookie = r.cookie.isEmpty() ? value : r.cookie + "; " + value;
        } else if (lower == "authorization") {
            if (haveAuthorization)
                return fail(400);
            haveAuthorization = true;
            r.authorization = value;
        } else if (lower == "host") {
            if (haveHost)
                return fail(400);
            haveHost = true;
            r.host = value;
        } else if (lower == "connection") {
            // "close" is tested first, so it wins over "keep-alive" in the same header.
            if (hasListToken(value, "close"))
                r.keepAlive = false;
            else if (hasListToken(value, "keep-alive"))
                r.keepAlive = true;
        }
    }

    // Only this head is removed; what follows it waits for next(). The request is stored once
    // every line has passed, so a half-parsed one is not seen.
    m_buffer.remove(0, end);
    m_request = r;
    m_state = State::Complete;
    return m_state;
}

// The first match wins, and a missing key looks the same as an empty value. Splitting comes before
// decoding: in "a=1%262&b=3" the value of a is "1&2".
QByteArray queryValue(const QByteArray &query, const QByteArray &key) {
    for (const QByteArray &pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray k = eq < 0 ? pair : pair.left(eq);
        if (QByteArray::fromPercentEncoding(k) == key)
            return eq < 0 ? QByteArray() : QByteArray::fromPercentEncoding(pair.mid(eq + 1));
    }
    return QByteArray();
}

// The value is not decoded and may hold "=" itself: "t=a=b" gives "a=b" for t.
QByteArray cookieValue(const QByteArray &header, const QByteArray &name) {
    for (const QByteArray &part : header.split(';')) {
        const QByteArray p = part.trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq > 0 && p.left(eq).trimmed() == name)
            return p.mid(eq + 1).trimmed();
    }
    return QByteArray();
}

QByteArray bearerToken(const QByteArray &header) {
    const QByteArray h = header.trimmed();
    constexpr qsizetype kScheme = 6; // "Bearer"
    // The size is tested first, so that at(kScheme) stays in range for a bare "Bearer".
    if (h.size() <= kScheme + 1 || h.left(kScheme).compare("Bearer", Qt::CaseInsensitive) != 0 ||
        (h.at(kScheme) != ' ' && h.at(kScheme) != '\t'))
        return QByteArray();
    return h.mid(kScheme + 1).trimmed();
}

// Drops every pair with this key and keeps the others as they were encoded: "/a" with "k=1&b=2"
// without k becomes "/a?b=2".
QByteArray targetWithout(const QByteArray &path, const QByteArray &query, const QByteArray &key) {
    QList<QByteArray> kept;
    for (const QByteArray &pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (!pair.isEmpty() && QByteArray::fromPercentEncoding(eq < 0 ? pair : pair.left(eq)) != key)
            kept.append(pair);
    }
    // A browser reads a target starting with "//" or "/\" as another host, so the leading run
    // shrinks to one slash: "//x/y" becomes "/x/y".
    qsizetype slashes = 0;
    while (slashes < path.size() && (path.at(slashes) == '/' || path.at(slashes) == '\\'))
        ++slashes;
    const QByteArray here = '/' + path.mid(slashes);
    return kept.isEmpty() ? here : here + '?' + kept.join('&');
}

// The size is in hex: 26 bytes go out after "1a". Empty input gives nothing, as a chunk of size 0
// would end the body early.
QByteArray bodyChunk(const QByteArray &bytes) {
    if (bytes.isEmpty())
        return QByteArray();
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

QByteArray lastBodyChunk() {
    return "0\r\n\r\n";
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 421:
        return "Misdirected Request";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Status";
    }
}

// A negative length other than kChunkedLength means the body ends with the connection, which
// forces the close header. That header only tells the client; the caller must still close the
// socket. Entries in extra are written as given, so they must hold no line breaks.
QByteArray responseHead(int status, const QByteArray &contentType, qint64 contentLength,
                        const HeaderList &extra, bool close) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    if (contentLength >= 0)
        out += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    else if (contentLength == kChunkedLength)
        out += "Transfer-Encoding: chunked\r\n";
    else
        close = true;
    // Under this policy inline scripts and styles run, but a page that loads a script or style
    // file finds it blocked, even from its own origin.
    out += "Cache-Control: no-store\r\n"
           "X-Content-Type-Options: nosniff\r\n"
           "Referrer-Policy: no-referrer\r\n"
           "X-Frame-Options: DENY\r\n"
           "Content-Security-Policy: default-src 'none'; script-src 'unsafe-inline'; "
           "style-src 'unsafe-inline'; img-src 'self'; connect-src 'self'; frame-ancestors 'none'\r\n";
    for (const auto &h : extra)
        out += h.first + ": " + h.second + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    return out;
}

// With head set, Content-Length still gives the size of the body left out.
QByteArray response(int status, const QByteArray &contentType, const QByteArray &body, bool head,
                    const HeaderList &extra, bool close) {
    QByteArray out = responseHead(status, contentType, body.size(), extra, close);
    if (!head)
        out += body;
    return out;
}

} // namespace remote
