#include "report/reportcommand.h"

#include "report/pdfreport.h"
#include "stats/movefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace report {

namespace {
const QString kCannotRead = QStringLiteral("%1: 읽을 수 없습니다 (%2)");
const QString kNoMoves = QStringLiteral("%1: 이동이 하나도 없습니다");

QString shown(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// Reads a move file into a table; the first and last time written go to the facts when given.
bool readMoves(const QString &path, stats::MoveTable &table, RunFacts *facts,
               const std::function<void(const QString &)> &complaint) {
    stats::MoveFileSummary summary;
    qint64 first = 0, last = 0;
    const bool ok = stats::readMoveFile(
        path,
        [&](const MoveRecord &r) {
            table.add(r);
            if (first == 0)
                first = r.writtenMs;
            last = r.writtenMs;
        },
        &summary);
    if (!ok) {
        complaint(shown(path) + QStringLiteral(": ") + summary.error);
        return false;
    }
    if (summary.records == 0 && summary.unreadableLines.empty()) {
        complaint(kNoMoves.arg(shown(path)));
        return false;
    }
    if (facts) {
        facts->unreadableLines = summary.unreadableLines;
        if (facts->startedMs == 0)
            facts->startedMs = first;
        if (facts->endedMs == 0)
            facts->endedMs = last;
    }
    return true;
}

bool readFile(const QString &path, QByteArray *bytes, const std::function<void(const QString &)> &complaint) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        complaint(kCannotRead.arg(shown(path), f.errorString()));
        return false;
    }
    *bytes = f.readAll();
    return true;
}
} // namespace

QString recordPathForPdf(const QString &pdfPath) {
    const QFileInfo info(pdfPath);
    const QString base = info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0
                             ? info.completeBaseName()
                             : info.fileName();
    return info.dir().filePath(base + QStringLiteral(".json"));
}

int runReportCommand(const ReportCommand &cmd, const std::function<void(const QString &)> &complaint) {
    Criteria criteria;
    if (!cmd.criteriaFile.isEmpty()) {
        QString error;
        if (!loadCriteriaFile(cmd.criteriaFile, &criteria, &error)) {
            complaint(error);
            return kExitUnusable;
        }
    }

    // What only the run record holds (port, device, tests, outages, alarms) comes from the record
    // the program wrote beside the move file, when there is one.
    RunFacts facts;
    const QString recordPath = recordPathForMoveFile(cmd.moveFile);
    QByteArray recordBytes;
    QString recordError;
    if (!QFile::exists(recordPath) || !readFile(recordPath, &recordBytes, [](const QString &) {}) ||
        !readRunFacts(recordBytes, &facts, &recordError)) {
        facts = RunFacts();
        facts.log = QFileInfo(cmd.moveFile).fileName();
    }
    stats::MoveTable table;
    if (!readMoves(cmd.moveFile, table, &facts, complaint))
        return kExitUnusable;

    ReportInput in;
    stats::MoveTable reference;
    if (!cmd.compareFile.isEmpty()) {
        if (!readMoves(cmd.compareFile, reference, nullptr, complaint))
            return kExitUnusable;
        in.reference = &reference;
        in.referenceName = QFileInfo(cmd.compareFile).fileName();
        in.compared = compareRows(table, reference);
    }

    const Judged judged = judgeTable(table, criteria);
    in.facts = &facts;
    in.judged = &judged;
    in.criteria = &criteria;
    in.table = &table;
    QString error;
    if (!writeReportFiles(ReportPaths{cmd.output, recordPathForPdf(cmd.output)}, in, &error)) {
        complaint(error);
        return kExitUnusable;
    }
    return judged.verdict == Verdict::Fail ? kExitFail : kExitPass;
}

} // namespace report
