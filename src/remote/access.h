// Who may read the status page: a random token made at every start, compared in constant time,
// and a block of an address that keeps guessing. Also the page's fixed routes and how the
// address to listen on is given. Pure logic: values in, values out; the time is an argument.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

namespace remote {

// A new token: 128 bits from the system's random source, as 32 lowercase hex digits.
QByteArray makeToken();
// Whether given equals secret; takes the same time whatever bytes differ, and a time that does
// not depend on how long given is.
bool tokenEquals(const QByteArray &given, const QByteArray &secret);

// The name of the cookie that carries the token after the first visit: it names the port, so
// that two benches served from one PC keep their cookies apart in one browser.
QByteArray tokenCookieName(quint16 port);

// A token a machine can keep (--serve-token-file): read from path, or made and written there
// (readable by its owner only) when the file does not exist. False with error set, naming the
// file, when it cannot be read or written, when others than its owner may read it, or when it
// holds no token (16 to 256 of the characters A-Z a-z 0-9 . _ ~ -, blanks around them allowed).
bool tokenFromFile(const QString &path, QByteArray *token, QString *error);

// Whether a request's Host header is one of names (as a Host header writes them: an IPv6
// address in brackets), in any case, with this port or none (a browser always names a port other
// than 80, so a Host without one comes from a tool, not from a page). An empty Host is let
// through; anything else is a page elsewhere that had its name pointed here (DNS rebinding).
bool hostIsOneOf(const QByteArray &host, const QList<QByteArray> &names, quint16 port);
// The same for a page bound to a loopback address: the address itself or "localhost".
bool hostIsThisPc(const QByteArray &host, const QString &boundAddress, quint16 port);

// The names the bench answers to in a Host header, bound to boundAddress: that address and the
// names given (--serve-host); bound to every address (0.0.0.0, ::), each of the PC's addresses
// and "localhost"; bound to any but a loopback address, also the PC's host name (and with its
// domain, when it has one).
QList<QByteArray> benchHostNames(const QString &boundAddress, bool boundToAll, bool loopback,
                                 const QString &hostName, const QString &domain, const QStringList &addresses,
                                 const QStringList &given);

// Wrong tokens from one address: this many within the window block it for kBlockMs.
class Blocklist {
public:
    static constexpr int kWrongLimit = 5;
    static constexpr qint64 kWindowMs = 60 * 1000;
    static constexpr qint64 kBlockMs = 60 * 1000;
    // Addresses remembered at most; past it, those that are not blocked are forgotten first.
    static constexpr int kRemembered = 4096;

    bool blocked(const QString &address, qint64 nowMs) const { return blockedForMs(address, nowMs) > 0; }
    // How long the address stays blocked, 0 when it is not.
    qint64 blockedForMs(const QString &address, qint64 nowMs) const;
    // Notes one wrong token; true when the address is blocked from now on.
    bool wrong(const QString &address, qint64 nowMs);
    int remembered() const { return int(m_entries.size()); }

private:
    struct Entry {
        std::array<qint64, kWrongLimit> times{}; // the last wrong tokens, oldest first
        int count = 0;
        qint64 blockedUntil = 0;
    };
    void forgetOld(qint64 nowMs);
    QHash<QString, Entry> m_entries;
};

// The fixed routes; anything else is NotFound. The path is compared exactly as sent.
enum class Route {
    NotFound,
    Page,
    Status,
    Rows,
    Journal,
    Plot,
    Metrics,
    MovesFile,
    LogFile,
    ReportFile,
    RecordFile
};
Route routeFor(const QByteArray &path);

// "--serve [ADDRESS:]PORT": the address ("127.0.0.1" when none is given; an IPv6 address in
// brackets, "[::1]:8080") and the port (1..65535). False with error set when it cannot be read.
bool parseServeOption(const QString &option, QString *address, quint16 *port, QString *error);

} // namespace remote
