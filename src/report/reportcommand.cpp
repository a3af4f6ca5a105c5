/*
 * Turns a move file into reports and an exit status. The command first refuses outputs that would
 * overwrite its inputs, then loads the criteria, the moves and the optional comparison, and last
 * gathers facts, judges and writes for each chosen run. A step that fails sends one message to
 * complaint and ends with kExitUnusable; verdicts decide the status only when everything was
 * written. complaint must be callable, while cmd.notice may be empty.
 */
#include "report/reportcommand.h"

#include "report/pdfreport.h"
#include "rundata/movefile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace report {

namespace {
const QString kFileWithoutMoves = QStringLiteral("%1: 이동이 하나도 없습니다");
const QString kNoReadableMoves =
    QStringLiteral("%1: 읽을 수 있는 이동이 하나도 없습니다 (읽지 못한 줄 %2개)");
const QString kOutputIsInput = QStringLiteral("%1: 입력 파일이라 덮어쓰지 않습니다 (%2)");
const QString kRoleMoves = QStringLiteral("이동 기록 파일");
const QString kRoleCriteria = QStringLiteral("판정 기준 파일");
const QString kRoleCompare = QStringLiteral("비교할 이동 기록 파일");
const QString kRoleRecord = QStringLiteral("이동 기록 파일 옆의 실행 기록");
const QString kRunVerdict = QStringLiteral("%1: %2 (%3)");
const QString kRoleCompareRecord = QStringLiteral("비교할 이동 기록 파일 옆의 실행 기록");

QString shown(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// A file of which no line reads (a spreadsheet's re-save without milliseconds, a cut header)
// holds no evidence: it is refused as an empty one is, never judged.
bool anyMoves(const QString &path, const rundata::MoveFileSummary &summary,
              const std::function<void(const QString &)> &complaint) {
    // One readable move is enough to go on. Otherwise the message depends on whether there were
    // unreadable lines: a file that is just empty is told apart from one whose lines could not be
    // read.
    if (summary.records > 0)
        return true;
    complaint(summary.unreadableLines.empty()
                  ? kFileWithoutMoves.arg(shown(path))
                  : kNoReadableMoves.arg(shown(path)).arg(summary.unreadableLines.size()));
    return false;
}

// The exit status of two verdicts together: a failure over anything, else the higher.
int worseExit(int a, int b) {
    // A failure is tested for first, so the result does not depend on where kExitFail stands among
    // the numbers. Applied run after run, one failed run settles the status of the whole command.
    return a == kExitFail || b == kExitFail ? kExitFail : std::max(a, b);
}
} // namespace

// Reads with the default run choice and takes the last of the runs it gets. facts may be null when
// only the table is wanted. On failure table and facts are left as they were.
bool readMoveTable(const QString &path, rundata::MoveTable &table, run::RunFacts *facts,
                   const std::function<void(const QString &)> &complaint) {
    std::vector<run::FileRun> runs;
    rundata::MoveFileSummary summary;
    if (!run::readMoveRuns(path, run::RunChoice(), runs, summary)) {
        // The reader's message names the file.
        complaint(summary.error);
        return false;
    }
    if (!anyMoves(path, summary, complaint))
        return false;
    // The facts are taken before the table is moved out of the run, since addMoveFacts is given
    // that run whole.
    if (facts)
        run::addMoveFacts(*facts, summary, runs.back());
    table = std::move(runs.back().table);
    // The zone belongs to the file, not to one run, so it is set on the table that was moved.
    table.setZone(rundata::zoneOf(summary));
    return true;
}

int exitStatusOf(run::Verdict v) {
    switch (v) {
    case run::Verdict::Pass:
        return kExitPass;
    case run::Verdict::Fail:
        return kExitFail;
    case run::Verdict::None:
        break;
    }
    // No verdict ends here, and so would a value outside the enumeration: neither is reported as a
    // pass.
    return kExitNoVerdict;
}

// Puts the number before a pdf suffix of any case and keeps the suffix as typed: "a.b.PDF" with 2
// gives "a.b-2.PDF". Any other ending counts as part of the name, so "report.txt" gives
// "report.txt-2".
QString pdfPathForRun(const QString &pdfPath, int number) {
    const QFileInfo info(pdfPath);
    const bool pdf = info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
    return info.dir().filePath((pdf ? info.completeBaseName() : info.fileName()) +
                               QStringLiteral("-%1").arg(number) +
                               (pdf ? QLatin1Char('.') + info.suffix() : QString()));
}

// Only a pdf suffix is replaced: "a-2.pdf" gives "a-2.json", but "a.txt" gives "a.txt.json".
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
        // The canonical path resolves links and relative parts, so two spellings of one file
        // compare equal. It is empty for a file that does not exist, and such an output cannot be
        // one of the inputs.
        const QString target = QFileInfo(out).canonicalFilePath();
        if (target.isEmpty())
            continue;
        for (const auto &in : inputs) {
            // Options that were not given leave an empty path and are skipped.
            if (!in.path.isEmpty() && QFileInfo(in.path).canonicalFilePath() == target) {
                complaint(kOutputIsInput.arg(shown(out), in.role));
                return kExitUnusable;
            }
        }
    }

    // Criteria handed over directly win over the criteria file, which is then not loaded, though
    // it is still protected as an input above.
    run::Criteria criteria = cmd.criteria.value_or(run::Criteria());
    if (!cmd.criteria && !cmd.criteriaFile.isEmpty()) {
        QString error;
        if (!run::loadCriteriaFile(cmd.criteriaFile, &criteria, &error)) {
            complaint(error);
            return kExitUnusable;
        }
    }

    std::vector<run::FileRun> runs;
    rundata::MoveFileSummary summary;
    if (!run::readMoveRuns(cmd.moveFile, cmd.run, runs, summary)) {
        complaint(summary.error);
        return kExitUnusable;
    }
    if (!anyMoves(cmd.moveFile, summary, complaint))
        return kExitUnusable;

    ReportInput in;
    rundata::MoveTable reference;
    if (!cmd.compareFile.isEmpty()) {
        // No facts are asked for: the comparison needs only the moves and the file's name.
        if (!readMoveTable(cmd.compareFile, reference, nullptr, complaint))
            return kExitUnusable;
        in.reference = &reference;
        in.referenceName = QFileInfo(cmd.compareFile).fileName();
    }
    // A file whose times carry no offset is said once, whichever of its runs are reported.
    if (cmd.notice) {
        const QString lines[] = {
            run::readerZoneLine(cmd.moveFile, rundata::zoneOf(summary), runs.front().table.originMs()),
            in.reference ? run::readerZoneLine(cmd.compareFile, reference.zone(), reference.originMs())
                         : QString()};
        for (const QString &line : lines) {
            if (!line.isEmpty())
                cmd.notice(line);
        }
    }

    const ReportWriter write = cmd.writeFiles ? cmd.writeFiles : writeReportFiles;
    // Numbered file names are used only when all runs are asked for and there is more than one; a
    // single run keeps the output name as given.
    const bool each = cmd.run.kind == run::RunChoice::Kind::All && runs.size() > 1;
    int status = kExitPass;
    for (run::FileRun &fileRun : runs) {
        // What only the run record holds (port, device, tests, outages, alarms) comes from the
        // record the program wrote beside the move file, when it is this run's.
        run::RunFacts facts;
        QString notUsed;
        if (!run::adoptRecord(cmd.moveFile, summary, fileRun, &facts, &notUsed)) {
            // Starts again from empty facts, so nothing an unsuccessful adoptRecord may have set
            // remains. movesOnly makes the report write "unknown" where the record would have
            // answered.
            facts = run::RunFacts();
            facts.log = QFileInfo(cmd.moveFile).fileName();
            facts.movesOnly = true;
        }
        // Set after the reset above, which would otherwise wipe it.
        facts.recordNotUsed = notUsed;
        // The command's own operator and device number go over those of the record.
        if (!cmd.operatorName.isEmpty())
            facts.operatorName = cmd.operatorName;
        if (!cmd.deviceId.isEmpty())
            facts.deviceId = cmd.deviceId;
        facts.morvikVersion = QStringLiteral(MORVIK_VERSION);
        run::addMoveFacts(facts, summary, fileRun);
        // The zone is set before the table is compared, judged and handed to the report.
        fileRun.table.setZone(rundata::zoneOf(summary));
        const rundata::MoveTable &table = fileRun.table;
        if (in.reference)
            in.compared = run::compareRows(table, reference);
        const run::Judged judged = run::judgeTable(table, criteria);
        // These pointers refer to locals of this round of the loop, so in is good only for the
        // write below and is filled again for the next run.
        in.facts = &facts;
        in.judged = &judged;
        in.criteria = &criteria;
        in.table = &table;
        in.clockOriginMs = double(table.originMs());
        const QString pdf = each ? pdfPathForRun(cmd.output, facts.fileRun) : cmd.output;
        QString error;
        // The first failure ends the command; reports already written for earlier runs stay in
        // place.
        if (!write(run::ReportPaths{pdf, recordPathForPdf(pdf), cmd.force}, in, &error)) {
            complaint(error);
            return kExitUnusable;
        }
        if (cmd.notice) {
            for (const QString &note : run::fileNotes(facts))
                cmd.notice(note);
            if (each)
                cmd.notice(kRunVerdict.arg(facts.fileRunText, run::verdictText(judged.verdict), shown(pdf)));
        }
        status = worseExit(status, exitStatusOf(judged.verdict));
    }
    return status;
}

} // namespace report
