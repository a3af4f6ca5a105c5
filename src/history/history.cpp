/*
 * Turns the JSON run records of a folder into RunEntry values, and those into list cells, terminal
 * lines, trend series and a CSV table. scanFolder hands each file's bytes to readEntry, which
 * either fills in the entry or leaves readable false with the reason in error; scanFolder then
 * sets aside repeated records of a run and sorts. The later functions work on the entries alone
 * and keep no state between calls. Where a function has two overloads, the one for a vector of
 * entries passes pointers to the other, which does the work.
 */
#include "history/history.h"

#include "run/runrecord.h"
#include "rundata/csvline.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace history {

namespace {
const QString kNotJson = QStringLiteral("JSON이 아닙니다");
const QString kNotRecord = QStringLiteral("실행 기록이 아닙니다");
const QString kUnknownFormat =
    QStringLiteral("알 수 없는 형식입니다 (format %1, 이 Morvik은 %2까지 읽습니다)");
const QString kBadRow = QStringLiteral("rows의 %1번째 행을 읽을 수 없습니다");
const QString kBadStart = QStringLiteral("시작 시각을 읽을 수 없습니다: %1");
const QString kSameRun = QStringLiteral("같은 실행의 기록이 이미 있습니다: %1");
const QString kDuplicate = QStringLiteral("같은 실행");
const QString kCannotOpen = QStringLiteral("열 수 없습니다: %1");
const QString kUnreadable = QStringLiteral("읽을 수 없음");
const QString kNoPlan = QStringLiteral("-");
const QString kElapsed = QStringLiteral("%1 / %2");
const QString kHoursMinutes = QStringLiteral("%1시간 %2분");
const QString kMinutesOnly = QStringLiteral("%1분");

// The record's verdict word as the window shows it: 합격, 불합격, nothing without a verdict.
QString verdictTextOfWord(const QString &word) {
    for (run::Verdict v : {run::Verdict::Pass, run::Verdict::Fail})
        if (word == QLatin1String(run::verdictWord(v)))
            return run::verdictText(v);
    return QString();
}
// The order is shared with cells(), which must fill the same eight places.
const char *const kTitles[] = {"시작", "장치 번호", "작업자", "계획 / 경과",
                               "종료", "이동",      "판정",   "보고서"};

// A missing, null or non-numeric value becomes no value, so that it is not taken for 0.
std::optional<double> number(const QJsonValue &v) {
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// A length as the list shows it: whole hours as "72시간", else "3시간 12분" or "12분".
QString lengthText(qint64 s) {
    // Seconds short of a minute are dropped: 259200 s reads "72시간", 11520 s "3시간 12분", 59 s "0분".
    // Zero is kept out of the whole hours and reads "0분" too.
    if (s > 0 && s % 3600 == 0)
        return QStringLiteral("%1시간").arg(s / 3600);
    if (s >= 3600)
        return kHoursMinutes.arg(s / 3600).arg(s / 60 % 60);
    return kMinutesOnly.arg(s / 60);
}

QString numberText(const std::optional<double> &v) {
    return v ? QString::number(*v, 'f', 3) : QString();
}

// A JSON value as it stands in the file, for a message that quotes it.
QString jsonText(const QJsonValue &v) {
    // A JSON document has an array or object at its top, so the value is wrapped in an array and
    // the two brackets are cut off: [2.5] becomes 2.5.
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// The run's start in format, in the offset it was written in and followed by it ("+09:00", after a
// blank unless iso), or the wall clock alone where the record gave no offset.
QString startedText(const RunEntry &e, const QString &format, bool iso) {
    if (!e.startedMs)
        return QString();
    // readEntry stored such a wall clock as if it were UTC, so reading it back in UTC gives the
    // record's own digits on any machine.
    if (!e.utcOffsetS)
        return QDateTime::fromMSecsSinceEpoch(e.startedMs, QTimeZone::utc()).toString(format);
    // Example: 07:09:07+09:00 is held as the instant 22:09:07 UTC of the day before with offset
    // 32400, and comes out as 07:09:07 again.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(e.startedMs, QTimeZone(*e.utcOffsetS));
    const QString offset = QString::fromLatin1(rundata::utcOffsetText(*e.utcOffsetS));
    return t.toString(format) + (iso ? offset : QStringLiteral(" ") + offset);
}
} // namespace

// Every check comes before readable is set, so an early return leaves an entry that has its path
// and a reason but does not count as a run.
RunEntry readEntry(const QString &path, const QByteArray &bytes) {
    RunEntry e;
    e.path = path;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError) {
        e.error = kNotJson;
        return e;
    }
    const QJsonObject o = doc.object();
    // A newer format may mean something else by the same fields: refused, not misread.
    if (const QJsonValue format = o.value(QStringLiteral("format")); !format.isUndefined()) {
        // A format must be a whole number from 1 to kRecordFormat: 1.5, 0 or a string is refused.
        // A record without the field is let through.
        const double f = format.toDouble(-1);
        if (!format.isDouble() || f != std::floor(f) || f < 1 || f > run::kRecordFormat) {
            e.error = kUnknownFormat.arg(jsonText(format)).arg(run::kRecordFormat);
            return e;
        }
    }
    run::RunFacts facts;
    QString error;
    if (!run::readRunFacts(doc, &facts, &error)) {
        e.error = kNotRecord;
        return e;
    }
    // Null or absent is accepted and leaves startedMs at 0, which the code below takes for no
    // start; other types are refused.
    const QJsonValue started = o.value(QStringLiteral("started"));
    if (started.isString()) {
        const QDateTime t = QDateTime::fromString(started.toString(), Qt::ISODateWithMs);
        if (!t.isValid()) {
            e.error = kBadStart.arg(started.toString());
            return e;
        }
        // With an offset, the instant and its offset; without, the wall clock as written.
        if (t.timeSpec() == Qt::LocalTime) {
            // Date and time are relabelled as UTC, not converted, so the result does not depend on
            // the zone of the machine that reads.
            e.startedMs = QDateTime(t.date(), t.time(), QTimeZone::utc()).toMSecsSinceEpoch();
        } else {
            e.startedMs = t.toMSecsSinceEpoch();
            e.utcOffsetS = t.offsetFromUtc();
        }
    } else if (!started.isNull() && !started.isUndefined()) {
        e.error = kBadStart.arg(jsonText(started));
        return e;
    }
    const QJsonValue rows = o.value(QStringLiteral("rows"));
    if (!rows.isUndefined() && !rows.isArray()) {
        e.error = kNotRecord;
        return e;
    }
    const QJsonArray rowList = rows.toArray();
    // Rows are checked in a pass of their own, so one bad row refuses the record before any move
    // is counted. A row that is no object has neither field and fails too; the message counts rows
    // from 1.
    for (qsizetype i = 0; i < rowList.size(); ++i) {
        const QJsonValue v = rowList.at(i);
        if (!v[QStringLiteral("name")].isString() || !v[QStringLiteral("count")].isDouble()) {
            e.error = kBadRow.arg(i + 1);
            return e;
        }
    }
    e.readable = true;
    e.deviceId = facts.deviceId;
    e.operatorName = facts.operatorName;
    e.log = facts.log;
    e.plannedS = facts.plannedS;
    e.elapsedS = facts.elapsedS;
    if (!facts.tests.empty()) {
        e.endedBy = run::testEndWord(facts.tests.back().end);
        e.endedText = run::testEndText(facts.tests.back().end);
    }
    e.verdict = o.value(QStringLiteral("verdict")).toString();
    const QJsonObject criteria = o.value(QStringLiteral("criteria")).toObject();
    const QJsonObject defaults = criteria.value(QStringLiteral("default")).toObject();
    const QJsonObject own = criteria.value(QStringLiteral("moves")).toObject();
    for (const QJsonValue &v : o.value(QStringLiteral("rows")).toArray()) {
        RowPoint p;
        p.name = v[QStringLiteral("name")].toString();
        // The run's moves are the sum over its rows: counts of 120 and 80 give 200.
        e.moves += quint64(v[QStringLiteral("count")].toDouble());
        p.medianS = number(v[QStringLiteral("median_s")]);
        p.p99S = number(v[QStringLiteral("p99_s")]);
        // The row's limits: its own entry's, else the default's.
        const QJsonObject mine = own.value(p.name).toObject();
        // The presence of the key decides, not its value: a null limit in the row's own entry
        // lifts the default for that row instead of falling back to it.
        const auto limit = [&](const QString &key) {
            return mine.contains(key) ? number(mine.value(key)) : number(defaults.value(key));
        };
        p.medianMaxS = limit(QStringLiteral("median_max_s"));
        p.p99MaxS = limit(QStringLiteral("p99_max_s"));
        e.rows.push_back(p);
    }
    // completeBaseName() drops only the last suffix, so "a.b.json" looks for "a.b.pdf".
    const QFileInfo info(path);
    const QString pdf = info.dir().filePath(info.completeBaseName() + QStringLiteral(".pdf"));
    if (QFileInfo::exists(pdf))
        e.report = pdf;
    return e;
}

std::vector<RunEntry> scanFolder(const QString &dir) {
    std::vector<RunEntry> entries;
    const QDir d(dir);
    // Sorting by name settles which record counts as first among repeats, and the order of the
    // unusable ones.
    const QStringList names = d.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString path = d.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            RunEntry e;
            e.path = path;
            e.error = kCannotOpen.arg(f.errorString());
            entries.push_back(e);
            continue;
        }
        entries.push_back(readEntry(path, f.readAll()));
    }
    // One run, one entry: by its log and start. The record named after the log is the run's own
    // (a past run's 보고서 writes X_report.json beside it, a copy may be renamed); else the first.
    QHash<QPair<QString, qint64>, std::size_t> kept;
    const auto own = [](const RunEntry &e) {
        return QFileInfo(e.path).completeBaseName() == QFileInfo(e.log).completeBaseName();
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        RunEntry &e = entries[i];
        // Without a start, two runs with the same log could not be told apart, so such records are
        // not treated as repeats.
        if (!e.readable || e.startedMs == 0)
            continue;
        const QPair<QString, qint64> key{e.log, e.startedMs};
        const auto it = kept.find(key);
        // The first record by name holds the place until the run's own one comes: with the log
        // "X", "A.json" gives way to "X.json", and nothing replaces "X.json" after that.
        if (it == kept.end())
            kept.insert(key, i);
        else if (own(e) && !own(entries[*it]))
            *it = i;
    }
    // Marking needs a second pass, since the record to keep is known only once all have been seen.
    // The filter is the same as above, so every key looked up here is present.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        RunEntry &e = entries[i];
        if (!e.readable || e.startedMs == 0)
            continue;
        const std::size_t k = kept.value({e.log, e.startedMs});
        if (k == i)
            continue;
        e.readable = false;
        e.duplicate = true;
        e.error = kSameRun.arg(QFileInfo(entries[k].path).fileName());
    }
    // The indices in kept refer to the unsorted vector, so sorting must come last. Unusable
    // entries compare equal to one another, and the stable sort leaves them by name.
    std::stable_sort(entries.begin(), entries.end(), [](const RunEntry &a, const RunEntry &b) {
        if (a.readable != b.readable)
            return a.readable;
        // The ones not used stay in the order of their names.
        return a.readable && a.startedMs > b.startedMs;
    });
    return entries;
}

// The comparison is exact and the order is kept. Repeated records are not readable either, so they
// stay whatever their device.
std::vector<RunEntry> ofDevice(const std::vector<RunEntry> &entries, const QString &deviceId) {
    std::vector<RunEntry> out;
    for (const RunEntry &e : entries) {
        if (deviceId.isEmpty() || !e.readable || e.deviceId == deviceId)
            out.push_back(e);
    }
    return out;
}

QStringList columnTitles() {
    QStringList t;
    for (const char *s : kTitles)
        t << QString::fromUtf8(s);
    return t;
}

QStringList cells(const RunEntry &e) {
    // The file name stands in the start's column, the kind of problem in the ending's and the
    // reason in the report's, so the row still has eight cells.
    if (!e.readable)
        return {QFileInfo(e.path).fileName(),           QString(), QString(), QString(),
                e.duplicate ? kDuplicate : kUnreadable, QString(), QString(), e.error};
    const QString planned = e.plannedS ? lengthText(*e.plannedS) : kNoPlan;
    return {startedText(e, QStringLiteral("yyyy-MM-dd HH:mm"), false),
            e.deviceId,
            e.operatorName,
            kElapsed.arg(planned, lengthText(e.elapsedS)),
            e.endedText,
            QString::number(e.moves),
            verdictTextOfWord(e.verdict),
            e.report};
}

QStringList unusedLines(const std::vector<RunEntry> &entries) {
    QStringList lines;
    for (const RunEntry &e : entries) {
        if (!e.readable)
            lines << QDir::toNativeSeparators(e.path) + QStringLiteral(": ") + e.error;
    }
    return lines;
}

QString line(const RunEntry &e) {
    return cells(e).join(QStringLiteral("  "));
}

namespace {
// The pointers refer into the caller's vector and hold only while it lives and is not resized.
std::vector<const RunEntry *> pointersTo(const std::vector<RunEntry> &entries) {
    std::vector<const RunEntry *> all;
    all.reserve(entries.size());
    for (const RunEntry &e : entries)
        all.push_back(&e);
    return all;
}
} // namespace

std::vector<const RunEntry *> runsByDate(const std::vector<RunEntry> &entries) {
    return runsByDate(pointersTo(entries));
}

// The list is taken by value, so filtering and sorting leave the caller's alone. Runs with equal
// starts keep the order they came in.
std::vector<const RunEntry *> runsByDate(std::vector<const RunEntry *> entries) {
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const RunEntry *e) { return !e->readable; }),
        entries.end());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RunEntry *a, const RunEntry *b) { return a->startedMs < b->startedMs; });
    return entries;
}

QStringList rowNames(const std::vector<RunEntry> &entries) {
    return rowNames(pointersTo(entries));
}

QStringList rowNames(const std::vector<const RunEntry *> &entries) {
    QStringList names;
    QSet<QString> seen;
    for (const RunEntry *e : runsByDate(entries)) {
        for (const RowPoint &p : e->rows) {
            if (!seen.contains(p.name)) {
                seen.insert(p.name);
                names << p.name;
            }
        }
    }
    return names;
}

std::vector<TrendPoint> trendOf(const std::vector<RunEntry> &entries, const QString &row) {
    return trendOf(pointersTo(entries), row);
}

// A run without the row adds no point; where a name occurs twice in a run, the first row counts.
// The points are copies and may outlive the entries.
std::vector<TrendPoint> trendOf(const std::vector<const RunEntry *> &entries, const QString &row) {
    std::vector<TrendPoint> points;
    for (const RunEntry *e : runsByDate(entries)) {
        const auto found =
            std::find_if(e->rows.begin(), e->rows.end(), [&row](const RowPoint &p) { return p.name == row; });
        if (found != e->rows.end())
            points.push_back(TrendPoint{e->startedMs, e->log, *found});
    }
    return points;
}

// Devices are not separated here, hence the device_id column; pass the result of ofDevice() for a
// single one.
QByteArray trendCsv(const std::vector<RunEntry> &entries) {
    const std::vector<const RunEntry *> runs = runsByDate(entries);
    const QStringList header{QStringLiteral("started"),      QStringLiteral("log"),
                             QStringLiteral("device_id"),    QStringLiteral("row"),
                             QStringLiteral("median_s"),     QStringLiteral("p99_s"),
                             QStringLiteral("median_max_s"), QStringLiteral("p99_max_s")};
    QList<QStringList> rows;
    for (const RunEntry *e : runs) {
        // One start text serves all rows of the run, and a run without rows adds no line.
        const QString started = startedText(*e, QStringLiteral("yyyy-MM-ddTHH:mm:ss"), true);
        for (const RowPoint &p : e->rows)
            rows.append({started, e->log, e->deviceId, p.name, numberText(p.medianS), numberText(p.p99S),
                         numberText(p.medianMaxS), numberText(p.p99MaxS)});
    }
    return rundata::csvTable(header, rows);
}

} // namespace history
