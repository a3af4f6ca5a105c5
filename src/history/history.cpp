#include "history/history.h"

#include "run/runrecord.h"
#include "rundata/csvline.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace history {

namespace {
const QString kNotJson = QStringLiteral("JSON이 아닙니다");
const QString kNotRecord = QStringLiteral("실행 기록이 아닙니다");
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
const char *const kTitles[] = {"시작", "장치 번호", "작업자", "계획 / 경과",
                               "종료", "이동",      "판정",   "보고서"};

std::optional<double> number(const QJsonValue &v) {
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// A length as the list shows it: whole hours as "72시간", else "3시간 12분" or "12분".
QString lengthText(qint64 s) {
    if (s > 0 && s % 3600 == 0)
        return QStringLiteral("%1시간").arg(s / 3600);
    if (s >= 3600)
        return kHoursMinutes.arg(s / 3600).arg(s / 60 % 60);
    return kMinutesOnly.arg(s / 60);
}

QString numberText(const std::optional<double> &v) {
    return v ? QString::number(*v, 'f', 3) : QString();
}
} // namespace

RunEntry readEntry(const QString &path, const QByteArray &bytes) {
    RunEntry e;
    e.path = path;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError) {
        e.error = kNotJson;
        return e;
    }
    run::RunFacts facts;
    QString error;
    if (!run::readRunFacts(doc, &facts, &error)) {
        e.error = kNotRecord;
        return e;
    }
    const QJsonObject o = doc.object();
    e.readable = true;
    e.startedMs = facts.startedMs;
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
        e.moves += quint64(v[QStringLiteral("count")].toDouble());
        p.medianS = number(v[QStringLiteral("median_s")]);
        p.p99S = number(v[QStringLiteral("p99_s")]);
        // The row's limits: its own entry's, else the default's.
        const QJsonObject mine = own.value(p.name).toObject();
        const auto limit = [&](const QString &key) {
            return mine.contains(key) ? number(mine.value(key)) : number(defaults.value(key));
        };
        p.medianMaxS = limit(QStringLiteral("median_max_s"));
        p.p99MaxS = limit(QStringLiteral("p99_max_s"));
        e.rows.push_back(p);
    }
    const QFileInfo info(path);
    const QString pdf = info.dir().filePath(info.completeBaseName() + QStringLiteral(".pdf"));
    if (QFileInfo::exists(pdf))
        e.report = pdf;
    return e;
}

std::vector<RunEntry> scanFolder(const QString &dir) {
    std::vector<RunEntry> entries;
    const QDir d(dir);
    const QStringList names = d.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        // The statistics window's 보고서 of a past run writes X_report.json beside the run's own
        // record X.json: the same run told again, listed once.
        if (const QString own = run::ownRecordOfPastRunRecord(name); !own.isEmpty() && names.contains(own))
            continue;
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
    std::stable_sort(entries.begin(), entries.end(), [](const RunEntry &a, const RunEntry &b) {
        if (a.readable != b.readable)
            return a.readable;
        return a.startedMs > b.startedMs;
    });
    return entries;
}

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
    if (!e.readable)
        return {QFileInfo(e.path).fileName(),
                QString(),
                QString(),
                QString(),
                kUnreadable,
                QString(),
                QString(),
                e.error};
    const QString planned = e.plannedS ? lengthText(*e.plannedS) : kNoPlan;
    return {e.startedMs
                ? QDateTime::fromMSecsSinceEpoch(e.startedMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                : QString(),
            e.deviceId,
            e.operatorName,
            kElapsed.arg(planned, lengthText(e.elapsedS)),
            e.endedText,
            QString::number(e.moves),
            verdictTextOfWord(e.verdict),
            e.report};
}

QString line(const RunEntry &e) {
    return cells(e).join(QStringLiteral("  "));
}

std::vector<const RunEntry *> runsByDate(const std::vector<RunEntry> &entries) {
    std::vector<const RunEntry *> runs;
    for (const RunEntry &e : entries) {
        if (e.readable)
            runs.push_back(&e);
    }
    std::stable_sort(runs.begin(), runs.end(),
                     [](const RunEntry *a, const RunEntry *b) { return a->startedMs < b->startedMs; });
    return runs;
}

QStringList rowNames(const std::vector<RunEntry> &entries) {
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
    std::vector<TrendPoint> points;
    for (const RunEntry *e : runsByDate(entries)) {
        const auto found =
            std::find_if(e->rows.begin(), e->rows.end(), [&row](const RowPoint &p) { return p.name == row; });
        if (found != e->rows.end())
            points.push_back(TrendPoint{e->startedMs, e->log, *found});
    }
    return points;
}

QByteArray trendCsv(const std::vector<RunEntry> &entries) {
    const std::vector<const RunEntry *> runs = runsByDate(entries);
    const QStringList header{QStringLiteral("started"),      QStringLiteral("log"),
                             QStringLiteral("device_id"),    QStringLiteral("row"),
                             QStringLiteral("median_s"),     QStringLiteral("p99_s"),
                             QStringLiteral("median_max_s"), QStringLiteral("p99_max_s")};
    QList<QStringList> rows;
    for (const RunEntry *e : runs) {
        const QString started =
            e->startedMs
                ? QDateTime::fromMSecsSinceEpoch(e->startedMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                : QString();
        for (const RowPoint &p : e->rows)
            rows.append({started, e->log, e->deviceId, p.name, numberText(p.medianS), numberText(p.p99S),
                         numberText(p.medianMaxS), numberText(p.p99MaxS)});
    }
    return rundata::csvTable(header, rows);
}

} // namespace history
