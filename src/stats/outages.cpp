#include "stats/outages.h"

#include "reconnect/reconnecttext.h"

#include <QByteArrayMatcher>
#include <QDateTime>
#include <QFile>

namespace stats {

namespace {
constexpr int kStampLength = 20; // "YYYY-MM-DD HH:MM:SS "

// The texts after the stamp, taken from the lines themselves so that they are written once.
const QString &lostText() {
    static const QString text = reconnect::lostLine(QString(), QString());
    return text;
}
const QString &backText() {
    static const QString text = reconnect::backLine(QString(), QString(), 0).section(QLatin1Char(':'), 0, 0);
    return text;
}
} // namespace

qint64 stampMs(const QString &line) {
    if (line.size() < kStampLength || line.at(kStampLength - 1) != QLatin1Char(' '))
        return -1;
    const QDateTime t =
        QDateTime::fromString(line.left(kStampLength - 1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t.isValid() ? t.toMSecsSinceEpoch() : -1;
}

void OutageList::take(const QString &line) {
    const QStringView text = QStringView(line).mid(qMin<qsizetype>(kStampLength, line.size()));
    const bool lost = text.startsWith(lostText());
    const bool back = !lost && text.startsWith(backText());
    if (!lost && !back)
        return;
    const qint64 ms = stampMs(line);
    if (ms < 0)
        return;
    const bool away = !m_outages.empty() && m_outages.back().toMs < 0;
    if (lost && !away)
        m_outages.push_back({ms, -1});
    else if (back && away)
        m_outages.back().toMs = ms;
}

bool OutageList::readLog(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The journal is written in the system's 8-bit encoding (UTF-8 on Linux). Both kinds of line
    // begin their text with the same word, which is looked for; only lines holding it are decoded.
    const QString common = lostText().left(lostText().indexOf(QLatin1Char(' ')) + 1);
    const QByteArrayMatcher word(common.toLocal8Bit());
    QByteArray carry;
    constexpr qint64 kChunk = 1 << 20;
    for (;;) {
        QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty())
            break;
        if (!carry.isEmpty())
            chunk.prepend(carry);
        // Only whole lines are looked at; the rest waits for the next chunk.
        const qsizetype end = chunk.lastIndexOf('\n') + 1;
        qsizetype at = 0;
        while ((at = word.indexIn(chunk, at)) >= 0 && at < end) {
            const qsizetype from = chunk.lastIndexOf('\n', at) + 1;
            qsizetype to = chunk.indexOf('\n', at);
            at = to + 1;
            if (to > from && chunk.at(to - 1) == '\r')
                --to;
            take(QString::fromLocal8Bit(chunk.constData() + from, to - from));
        }
        carry = chunk.mid(end);
    }
    if (!carry.isEmpty())
        take(QString::fromLocal8Bit(carry).trimmed());
    return true;
}

} // namespace stats
