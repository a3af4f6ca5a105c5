#include "report/reportcommand.h"

#include "report/pdfreport.h"
#include "stats/movefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace report {

namespace {
const QString kCannotRead = QStringLiteral("%1: 읽을 수 없습니다 (%2)");
const QString kFileWithoutMoves = QStringLiteral("%1: 이동이 하나도 없습니다");
const QString kNoReadableMoves =
    QStringLiteral("%1: 읽을 수 있는 이동이 하나도 없습니다 (읽지 못한 줄 %2개)");
const QString kOutputIsInput = QStringLiteral("%1: 입력 파일이라 덮어쓰지 않습니다 (%2)");
const QString kRoleMoves = QStringLiteral("이동 기록 파일");
const QString kRoleCriteria = QStringLiteral("판정 기준 파일");
const QString kRoleCompare = QStringLiteral("비교할 이동 기록 파일");
const QString kRoleRecord = QStringLiteral("이동 기록 파일 옆의 실행 기록");
const QString kRoleCompareRecord = QStringLiteral("비교할 이동 기록 파일 옆의 실행 기록");

QString shown(const QString &path) {
    return QDir::toNativeSeparators(path);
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

bool readMoveTable(const QString &path, stats::MoveTable &table, run::RunFacts *facts,
                   const std::function<void(const QString &)> &complaint, double *originMs) {
    stats::MoveFileSummary summary;
    qint64 first = 0, last = 0;
    const bool ok = stats::readMoveFile(
        path,
        [&](const MoveRecord &r) {
            table.add(r);
            if (first == 0 && originMs)
                *originMs = double(r.writtenMs) - r.sinceStartSeconds * 1000.0;
            if (first == 0)
                first = r.writtenMs;
            last = r.writtenMs;
            if (facts)
                ++facts->movesBySource[r.source];
        },
        &summary);
    if (!ok) {
        // The reader's message names the file.
        complaint(summary.error);
        return false;
    }
    // A file of which no line reads (a spreadsheet's re-save without milliseconds, a cut header)
    // holds no evidence: it is refused as an empty one is, never judged.
    if (summary.records == 0) {
        complaint(summary.unreadableLines.empty()
                      ? kFileWithoutMoves.arg(shown(path))
                      : kNoReadableMoves.arg(shown(path)).arg(summary.unreadableLines.size()));
        return false;
    }
    if (facts) {
        facts->unreadableLines = summary.unreadableLines;
        // Times as the file gives them: with its offset, or wall-clock times when a line had none
        // and no record beside it tells the instants.
        facts->utcOffsetSeconds = summary.utcOffsetSeconds;
        facts->wallClock = summary.wallClock && facts->movesOnly;
        if (facts->startedMs == 0)
            facts->startedMs = first;
        if (facts->endedMs == 0)
            facts->endedMs = last;
    }
    return true;
}

QString recordPathForPdf(const QString &pdfPath) {
    const QFileInfo info(pdfPath);
    const QString base = info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0
                             ? info.completeBaseName()
                             : info.fileName();
    return info.dir().filePath(base + QStringLiteral(".json"));
}

int runReportCommand(const ReportCommand &cmd, const std::function<void(const QString &)> &complaint) {
    // An output that is one of the inputs (or the record beside one) would be lost to its own
    // report: refused before anything is read or written, even with force.
    // The run record beside the move file is read too: it holds what the move file lacks.
    const QString outputs[] = {cmd.output, recordPathForPdf(cmd.output)};
    const QString recordPath = run::recordPathForMoveFile(cmd.moveFile);
    const QString compareRecordPath =
        cmd.compareFile.isEmpty() ? QString() : run::recordPathForMoveFile(cmd.compareFile);
    const struct {
        const QString &path;
        const QString &role;
    } inputs[] = {{cmd.moveFile, kRoleMoves},
                  {cmd.criteriaFile, kRoleCriteria},
                  {cmd.compareFile, kRoleCompare},
                  {recordPath, kRoleRecord},
                  {compareRecordPath, kRoleCompareRecord}};
    for (const QString &out : outputs) {
        const QString target = QFileInfo(out).canonicalFilePath();
        if (target.isEmpty())
            continue;
        for (const auto &in : inputs) {
            if (!in.path.isEmpty() && QFileInfo(in.path).canonicalFilePath() == target) {
                complaint(kOutputIsInput.arg(shown(out), in.role));
                return kExitUnusable;
            }
        }
    }

    run::Criteria criteria = cmd.criteria.value_or(run::Criteria());
    if (!cmd.criteria && !cmd.criteriaFile.isEmpty()) {
        QString error;
        if (!run::loadCriteriaFile(cmd.criteriaFile, &criteria, &error)) {
            complaint(error);
            return kExitUnusable;
        }
    }

    // What only the run record holds (port, device, tests, outages, alarms) comes from the record
    // the program wrote beside the move file, when there is one.
    run::RunFacts facts;
    QByteArray recordBytes;
    QString recordError;
    if (!QFile::exists(recordPath) || !readFile(recordPath, &recordBytes, [](const QString &) {}) ||
        !run::readRunFacts(recordBytes, &facts, &recordError)) {
        facts = run::RunFacts();
        facts.log = QFileInfo(cmd.moveFile).fileName();
        facts.movesOnly = true;
    }
    if (!cmd.operatorName.isEmpty())
        facts.operatorName = cmd.operatorName;
    facts.morvikVersion = QStringLiteral(MORVIK_VERSION);
    stats::MoveTable table;
    double originMs = 0;
    if (!readMoveTable(cmd.moveFile, table, &facts, complaint, &originMs))
        return kExitUnusable;

    ReportInput in;
    stats::MoveTable reference;
    if (!cmd.compareFile.isEmpty()) {
        if (!readMoveTable(cmd.compareFile, reference, nullptr, complaint))
            return kExitUnusable;
        in.reference = &reference;
        in.referenceName = QFileInfo(cmd.compareFile).fileName();
        in.compared = run::compareRows(table, reference);
    }

    const run::Judged judged = run::judgeTable(table, criteria);
    in.facts = &facts;
    in.judged = &judged;
    in.criteria = &criteria;
    in.table = &table;
    in.clockOriginMs = originMs;
    QString error;
    const ReportWriter write = cmd.writeFiles ? cmd.writeFiles : writeReportFiles;
    if (!write(run::ReportPaths{cmd.output, recordPathForPdf(cmd.output), cmd.force}, in, &error)) {
        complaint(error);
        return kExitUnusable;
    }
    return judged.verdict == run::Verdict::Fail ? kExitFail : kExitPass;
}

} // namespace report
