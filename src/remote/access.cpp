/*
 * Holds the access rules of the remote server: the token is made or read from its file and
 * compared, the Host header is checked against a list of names, wrong tokens are counted per
 * address, and paths and the serve option are parsed. benchHostNames builds its names in the form
 * hostIsOneOf compares. Only Blocklist keeps state between calls; wrong records a failure and
 * blockedForMs tells how long a block still lasts, so both need times from the same clock.
 */
#include "remote/access.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

namespace remote {

QByteArray tokenCookieName(quint16 port) {
    return "morvik_token_" + QByteArray::number(port);
}

// On success only token is written, on failure only error.
bool tokenFromFile(const QString &path, QByteArray *token, QString *error) {
    QFile file(path);
    // Should the file appear after this check, NewOnly makes the open fail instead of overwriting
    // the token in it.
    if (!file.exists()) {
        const QByteArray made = makeToken();
        // Made with the owner's rights only, in one step, so that no one else can open it between.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(made + '\n') != made.size() + 1 || !file.flush()) {
            *error = QStringLiteral("cannot write the token file %1: %2").arg(path, file.errorString());
            return false;
        }
        *token = made;
        return true;
    }
#if !defined(Q_OS_WIN)
    // Windows keeps access in the file's ACL, which these bits do not show.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (file.permissions() & others) {
        *error =
            QStringLiteral("the token file %1 may be read by others; make it the owner's only (chmod 600)")
                .arg(path);
        return false;
    }
#endif
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the token file %1: %2").arg(path, file.errorString());
        return false;
    }
    // Trimming drops the newline that is written behind a new token.
    const QByteArray read = file.read(1024).trimmed();
    static const QRegularExpression kToken(QStringLiteral("^[A-Za-z0-9._~-]{16,256}$"));
    // Latin-1 turns each byte into one character, so a byte outside the listed set cannot match.
    if (!kToken.match(QString::fromLatin1(read)).hasMatch()) {
        *error =
            QStringLiteral("the token file %1 holds no token (16 to 256 of A-Z a-z 0-9 . _ ~ -)").arg(path);
        return false;
    }
    *token = read;
    return true;
}

namespace {
// An address as a Host header writes it: an IPv6 address in brackets.
QByteArray hostForm(const QString &address) {
    return address.contains(QLatin1Char(':')) ? '[' + address.toLatin1() + ']' : address.toLatin1();
}
} // namespace

// An empty host passes. Empty names are skipped, as one would otherwise match a host made of the
// port suffix alone.
bool hostIsOneOf(const QByteArray &host, const QList<QByteArray> &names, quint16 port) {
    if (host.isEmpty())
        return true;
    // The port may be left out but not be a different one: with port 8080, localhost and
    // localhost:8080 match, localhost:81 does not.
    const QByteArray suffix = ':' + QByteArray::number(port);
    for (const QByteArray &name : names) {
        if (!name.isEmpty() && (host.compare(name + suffix, Qt::CaseInsensitive) == 0 ||
                                host.compare(name, Qt::CaseInsensitive) == 0))
            return true;
    }
    return false;
}

bool hostIsThisPc(const QByteArray &host, const QString &boundAddress, quint16 port) {
    return hostIsOneOf(host, {hostForm(boundAddress), QByteArray("localhost")}, port);
}

// The list may hold duplicates and empty names, which hostIsOneOf copes with. The PC's own
// addresses count only when the server is bound to all of them.
QList<QByteArray> benchHostNames(const QString &boundAddress, bool boundToAll, bool loopback,
                                 const QString &hostName, const QString &domain, const QStringList &addresses,
                                 const QStringList &given) {
    QList<QByteArray> names{hostForm(boundAddress)};
    if (loopback || boundToAll)
        names.append("localhost");
    if (boundToAll)
        for (const QString &a : addresses)
            names.append(hostForm(a));
    if (!loopback && !hostName.isEmpty()) {
        names.append(hostName.toUtf8());
        // Only a name without a dot gets the domain: pc1 with domain lab adds both pc1 and
        // pc1.lab.
        if (!domain.isEmpty() && !hostName.contains(QLatin1Char('.')))
            names.append((hostName + QLatin1Char('.') + domain).toUtf8());
    }
    for (const QString &g : given)
        names.append(g.trimmed().toUtf8());
    return names;
}

QByteArray makeToken() {
    // Four 32-bit words are 16 bytes, so 32 hex digits, a length and alphabet tokenFromFile
    // accepts when it reads the file again.
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), int(sizeof(words))).toHex();
}

bool tokenEquals(const QByteArray &given, const QByteArray &secret) {
    // Every byte of the secret is looked at whatever the given bytes are; a shorter or longer
    // given token is compared against itself padded, and the length is folded in at the end.
    unsigned diff = unsigned(given.size() ^ secret.size());
    const qsizetype g = given.size();
    for (qsizetype i = 0; i < secret.size(); ++i) {
        // The index wraps round a shorter token. Given ab against the secret abab, no byte differs
        // and only the length part, 2 ^ 4 = 6, makes the result false.
        const char a = g > 0 ? given.at(i % g) : char(0);
        diff |= unsigned(uchar(a) ^ uchar(secret.at(i)));
    }
    // An empty secret equals nothing, not even an empty token.
    return diff == 0 && !secret.isEmpty();
}

qint64 Blocklist::blockedForMs(const QString &address, qint64 nowMs) const {
    const auto it = m_entries.constFind(address);
    return it != m_entries.cend() && nowMs < it->blockedUntil ? it->blockedUntil - nowMs : 0;
}

bool Blocklist::wrong(const QString &address, qint64 nowMs) {
    // Room is made before the reference below is taken, because erasing entries afterwards could
    // leave it dangling.
    if (m_entries.size() >= kRemembered && !m_entries.contains(address))
        forgetOld(nowMs);
    Entry &e = m_entries[address];
    // A wrong token during a block is not recorded and does not lengthen the block.
    if (nowMs < e.blockedUntil)
        return true;
    // The times stay in order, oldest first. Once the array is full, the rotation brings the
    // oldest to the back, where the new time replaces it.
    if (e.count == kWrongLimit) {
        std::rotate(e.times.begin(), e.times.begin() + 1, e.times.end());
        e.times.back() = nowMs;
    } else {
        e.times[std::size_t(e.count++)] = nowMs;
    }
    // Blocks when the last kWrongLimit wrong tokens all fall within less than kWindowMs. The count
    // starts again at 0, so after the block it takes a full set to block anew.
    if (e.count == kWrongLimit && nowMs - e.times.front() < kWindowMs) {
        e.blockedUntil = nowMs + kBlockMs;
        e.count = 0;
        return true;
    }
    return false;
}

void Blocklist::forgetOld(qint64 nowMs) {
    // First what no longer matters (no block, last wrong token out of the window), then every
    // address that is not blocked, so that a flood of addresses cannot grow the list.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const Entry &e = it.value();
        // A count of 0, as a block leaves it, is tested first, which also keeps the index from
        // becoming -1.
        const bool stale = nowMs >= e.blockedUntil &&
                           (e.count == 0 || nowMs - e.times[std::size_t(e.count - 1)] >= kWindowMs);
        it = stale ? m_entries.erase(it) : std::next(it);
    }
    if (m_entries.size() < kRemembered)
        return;
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = nowMs >= it->blockedUntil ? m_entries.erase(it) : std::next(it);
    // With every entry blocked, one is given up together with its block to make room for the new
    // address.
    if (m_entries.size() >= kRemembered)
        m_entries.erase(m_entries.begin());
}

Route routeFor(const QByteArray &path) {
    static const struct {
        const char *path;
        Route route;
    } kRoutes[] = {
        {"/", Route::Page},
        {"/api/status", Route::Status},
        {"/api/rows", Route::Rows},
        {"/api/journal", Route::Journal},
        {"/api/plot.svg", Route::Plot},
        {"/metrics", Route::Metrics},
        {"/files/moves.csv", Route::MovesFile},
        {"/files/log.txt", Route::LogFile},
        {"/files/report.pdf", Route::ReportFile},
        {"/files/report.json", Route::RecordFile},
    };
    // The match is exact and case-sensitive, so a trailing slash or a query left on the path ends
    // in NotFound.
    for (const auto &r : kRoutes)
        if (path == r.path)
            return r.route;
    return Route::NotFound;
}

// A bare port keeps the default host. Both address and port stay unwritten unless the whole option
// is valid.
bool parseServeOption(const QString &option, QString *address, quint16 *port, QString *error) {
    QString host = QStringLiteral("127.0.0.1");
    QString portText = option;
    if (option.startsWith(QLatin1Char('['))) {
        const qsizetype close = option.indexOf(QStringLiteral("]:"));
        if (close < 0) {
            *error = QStringLiteral("an IPv6 address is written [ADDRESS]:PORT");
            return false;
        }
        // For [a:b]:80 the bracket is found at 4, so the host is the 3 characters from 1 and the
        // port starts at 6.
        host = option.mid(1, close - 1);
        portText = option.mid(close + 2);
    } else if (const qsizetype colon = option.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        host = option.left(colon);
        portText = option.mid(colon + 1);
        // The split was at the last colon, so another one in the host means an IPv6 address
        // without brackets.
        if (host.contains(QLatin1Char(':'))) {
            *error = QStringLiteral("an IPv6 address is written [ADDRESS]:PORT");
            return false;
        }
    }
    bool ok = false;
    const uint n = portText.toUInt(&ok);
    // toUInt accepts a leading plus sign, so +80 has to be refused separately.
    if (!ok || n < 1 || n > 65535 || portText.startsWith(QLatin1Char('+'))) {
        *error = QStringLiteral("not a port (1 to 65535): %1").arg(portText);
        return false;
    }
    if (host.isEmpty()) {
        *error = QStringLiteral("no address before the port");
        return false;
    }
    *address = host;
    *port = quint16(n);
    return true;
}

} // namespace remote
