/*
 * Sorts journal lines into alarms and lost or regained ports and folds them into a run's alarm
 * counts and outages. Reading a line touches no facts; folding the event it gives is the step that
 * changes them, so a caller with an event in hand can start there. A log file is fed through the
 * same two steps in chunks. Lines must come oldest first, because a back line is matched to the
 * outage still open for its port.
 */
#include "run/runfacts.h"

#include "func/func.h"
#include "reconnect/reconnecttext.h"
#include "rundata/alarmline.h"

#include <QByteArrayMatcher>
#include <QFile>

namespace run {

quint64 RunFacts::alarmLines() const {
    quint64 n = 0;
    for (const auto &[code, count] : alarms)
        n += count;
    return n;
}

double RunFacts::outageSeconds() const {
    double s = 0;
    for (const Outage &o : outages) {
        // An outage still open has downMs -1 and adds nothing; lengths of 1500 and 2500 ms give
        // 4.0.
        if (o.downMs >= 0)
            s += double(o.downMs) / 1000.0;
    }
    return s;
}

JournalEvent readJournalLine(const QString &line) {
    JournalEvent e;
    // The alarm test comes first and needs no stamp: an alarm event leaves with atMs still -1.
    if (const auto code = rundata::alarmCodeOfLine(line)) {
        e.kind = JournalEvent::Kind::Alarm;
        e.code = *code;
        return e;
    }
    if (const auto port = reconnect::portOfLostLine(line, kTimeStampLength)) {
        e.kind = JournalEvent::Kind::Lost;
        e.port = *port;
    } else if (const auto back = reconnect::parseBackLine(line, kTimeStampLength)) {
        e.kind = JournalEvent::Kind::Back;
        e.port = back->port;
        e.downMs = back->downMs;
    } else {
        return e;
    }
    // Both reconnection lines carry a stamp; a line without one is not theirs.
    e.atMs = timeStampMs(line);
    if (e.atMs < 0)
        return JournalEvent();
    return e;
}

namespace {
// Looks from the newest outage back. The pointer goes into the vector, so it holds only until the
// next push_back.
Outage *openOutage(RunFacts &facts, const QString &port) {
    for (auto it = facts.outages.rbegin(); it != facts.outages.rend(); ++it) {
        if (it->backMs == 0 && it->port == port)
            return &*it;
    }
    return nullptr;
}
} // namespace

void noteJournalLine(RunFacts &facts, const QString &line, const QString &lineBefore) {
    noteJournalEvent(facts, readJournalLine(line), line, lineBefore);
}

void noteJournalEvent(RunFacts &facts, const JournalEvent &e, const QString &line,
                      const QString &lineBefore) {
    switch (e.kind) {
    case JournalEvent::Kind::Other:
        return;
    case JournalEvent::Kind::Alarm:
        ++facts.alarms[e.code];
        facts.lastAlarm =
            lineBefore.isEmpty() ? line.trimmed() : lineBefore + QLatin1Char(' ') + line.trimmed();
        return;
    case JournalEvent::Kind::Lost:
        facts.outageLines.append(line);
        // A repeated lost line is still kept in outageLines, though it opens no second outage.
        if (!openOutage(facts, e.port))
            facts.outages.push_back(Outage{e.port, e.atMs, 0, -1});
        return;
    case JournalEvent::Kind::Back:
        facts.outageLines.append(line);
        if (Outage *o = openOutage(facts, e.port)) {
            o->backMs = e.atMs;
            o->downMs = e.downMs;
        } else {
            // A back line stamped 100000 with a length of 30000 gives an outage lost at 70000.
            facts.outages.push_back(Outage{e.port, e.atMs - e.downMs, e.atMs, e.downMs});
        }
        return;
    }
}

bool readLogOutages(const QString &path, RunFacts &facts) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The journal is written in the system's 8-bit encoding (UTF-8 on Linux). Both kinds of
    // reconnection line begin their text with the same word, which is looked for; only lines
    // holding it are decoded.
    const QString lost = reconnect::lostLine(QString(), QString());
    const QByteArrayMatcher word(lost.left(lost.indexOf(QLatin1Char(' ')) + 1).toLocal8Bit());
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
        // A match in the unfinished last line is left alone: that line goes into carry and is
        // searched again once it is whole.
        while ((at = word.indexIn(chunk, at)) >= 0 && at < end) {
            const qsizetype from = chunk.lastIndexOf('\n', at) + 1;
            qsizetype to = chunk.indexOf('\n', at);
            // The search goes on after the line feed, so a line holding the word twice is noted
            // once.
            at = to + 1;
            if (to > from && chunk.at(to - 1) == '\r')
                --to;
            noteJournalLine(facts, QString::fromLocal8Bit(chunk.constData() + from, to - from));
        }
        carry = chunk.mid(end);
    }
    // A last line without a line feed is passed on without the word search; trimming drops a stray
    // carriage return.
    if (!carry.isEmpty())
        noteJournalLine(facts, QString::fromLocal8Bit(carry).trimmed());
    return true;
}

} // namespace run
