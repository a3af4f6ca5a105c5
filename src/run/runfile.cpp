#include "run/runfile.h"

#include "run/runrecord.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

namespace run {

namespace {
// A run record is a few hundred lines; anything far larger is not one.
constexpr qint64 kRecordMax = 1 << 20;
} // namespace

bool readRunFile(const QString &path, RunFile &out) {
    out = RunFile();
    out.path = path;
    bool haveOrigin = false;
    const bool ok = rundata::readMoveFile(
        path,
        [&out, &haveOrigin](const MoveRecord &r) {
            if (!haveOrigin) {
                out.originMs = double(r.writtenMs) - r.sinceStartSeconds * 1000.0;
                haveOrigin = true;
            }
            out.table.add(r);
        },
        &out.summary);
    if (!ok)
        return false;
    out.table.setZone(rundata::zoneOf(out.summary));
    // An older file's times are wall-clock times, read as if UTC: shown as they were written.
    if (out.summary.wallClock && !out.summary.utcOffsetSeconds) {
        const QDateTime wall = QDateTime::fromMSecsSinceEpoch(qint64(out.originMs), QTimeZone::utc());
        out.originMs +=
            double(QDateTime(wall.date(), wall.time()).toMSecsSinceEpoch() - wall.toMSecsSinceEpoch());
    }
    QFile record(run::recordPathForMoveFile(path));
    QString error;
    if (record.open(QIODevice::ReadOnly) && record.size() <= kRecordMax)
        out.haveRecord = run::readRunFacts(record.readAll(), &out.facts, &error);
    out.facts.unreadableLines = out.summary.unreadableLines;
    // The journal beside the move file tells the outages as they happened.
    RunFacts fromLog;
    if (readLogOutages(run::besideWithSuffix(path, ".TXT"), fromLog)) {
        out.facts.outages = fromLog.outages;
        out.facts.outageLines = fromLog.outageLines;
    }
    return true;
}

std::unique_ptr<RunFile> readRunFile(const QString &path, QString *error) {
    auto file = std::make_unique<RunFile>();
    if (readRunFile(path, *file))
        return file;
    *error = file->summary.error;
    return nullptr;
}

} // namespace run
