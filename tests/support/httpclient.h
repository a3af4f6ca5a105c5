// A plain HTTP client for the status page's tests, on this machine only. It runs the event loop
// while it waits (the server answers on the same thread), and every wait is bounded.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>

struct HttpReply {
    int status = 0;  // 0 when no status line came
    QByteArray head; // status line and headers
    QByteArray body;
    bool closed = false; // the server closed the connection
    QByteArray header(const QByteArray &name) const;
};

// Sends request (raw bytes) to 127.0.0.1:port, from the address from when given (another
// loopback address such as 127.0.0.2), and reads the answer until it is whole (its
// Content-Length or its last chunk; only the head when headOnly), the server closes, or
// timeoutMs pass. A chunked body is given without its chunks' framing.
HttpReply httpExchange(quint16 port, const QByteArray &request, int timeoutMs = 5000, bool headOnly = false,
                       const QHostAddress &from = QHostAddress());
// The body of a chunked answer (Transfer-Encoding: chunked) at the start of raw: true once its
// last chunk has come, with the bytes it took from raw in used.
bool httpDechunk(const QByteArray &raw, QByteArray *body, qsizetype *used = nullptr);
// A request line and headers: "METHOD target HTTP/1.1", Host, the given header lines.
QByteArray httpRequest(const QByteArray &method, const QByteArray &target,
                       const QByteArray &headerLines = {});
// Runs the event loop until done() or timeoutMs pass; returns done().
bool spinUntil(const std::function<bool()> &done, int timeoutMs);
