// Who may read the status page: a random token made at every start, compared in constant time,
// and a block of an address that keeps guessing. Also the page's fixed routes and how the
// address to listen on is given. Pure logic: values in, values out; the time is an argument.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <array>

namespace remote {

// A new token: 128 bits from the system's random source, as 32 lowercase hex digits.
QByteArray makeToken();
// Whether given equals secret; takes the same time whatever bytes differ, and a time that does
// not depend on how long given is.
bool tokenEquals(const QByteArray &given, const QByteArray &secret);

// The name of the cookie that carries the token after the first visit.
extern const char *const kTokenCookie;

// Wrong tokens from one address: this many within the window block it for kBlockMs.
class Blocklist {
public:
    static constexpr int kWrongLimit = 5;
    static constexpr qint64 kWindowMs = 60 * 1000;
    static constexpr qint64 kBlockMs = 60 * 1000;
    // Addresses remembered at most; past it, those that are not blocked are forgotten first.
    static constexpr int kRemembered = 4096;

    bool blocked(const QString &address, qint64 nowMs) const;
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
enum class Route { NotFound, Page, Status, Rows, Journal, Plot, MovesFile, LogFile, ReportFile };
Route routeFor(const QByteArray &path);

// "--serve [ADDRESS:]PORT": the address ("127.0.0.1" when none is given; an IPv6 address in
// brackets, "[::1]:8080") and the port (1..65535). False with error set when it cannot be read.
bool parseServeOption(const QString &option, QString *address, quint16 *port, QString *error);

} // namespace remote
