// The report of a run of a million moves: the rows judged, the PDF and the record written, and
// the files' sizes; then the same from a move file on disk as `morvik --report` does it.
//   bench_report [--quick]     (--quick: 100,000 moves instead of 1,000,000)
#include "benchutil.h"

#include "report/pdfreport.h"
#include "report/reportcommand.h"
#include "rundata/csvline.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <random>

namespace {

// Megabytes of 10^6 bytes, so 2,500,000 bytes read as 2.5. QFileInfo gives size 0 for a file that
// does not exist, so a report that was not written shows as 0 MB.
double sizeMB(const QString &path) {
    return double(QFileInfo(path).size()) / 1e6;
}

// The table is filled before any clock starts, so making the moves is in none of the figures. The
// generator starts from the same seed on each call, which keeps one run of the bench comparable
// with the next.
void reportOf(std::size_t n, int rows, const QTemporaryDir &dir) {
    std::mt19937 rng(7);
    rundata::MoveTable table;
    for (std::size_t i = 0; i < n; ++i)
        table.add(bench::syntheticMove(i, rows, rng));
    run::RunFacts facts;
    facts.log = QStringLiteral("M261216_070907.TXT");
    run::Criteria criteria;
    QString error;
    run::parseCriteria(R"({"default": {"median_max_s": 1.5, "p99_max_s": 2.0, "drift_max_pct": 10}})",
                       &criteria, &error);

    const QString note = QStringLiteral("%1 moves, %2 rows").arg(n).arg(rows);
    auto t0 = bench::Clock::now();
    const run::Judged judged = run::judgeTable(table, criteria);
    bench::figure("rows judged", bench::secondsSince(t0) * 1000, "ms", note);
    // The input holds plain pointers to the locals above, which have to stay alive until
    // writeReportFiles returns.
    report::ReportInput in;
    in.facts = &facts;
    in.judged = &judged;
    in.criteria = &criteria;
    in.table = &table;
    // The row count in the names keeps the two passes apart in the shared folder: r35.pdf and
    // r35.json, then r200.pdf and r200.json.
    const run::ReportPaths paths{dir.filePath(QStringLiteral("r%1.pdf").arg(rows)),
                                 dir.filePath(QStringLiteral("r%1.json").arg(rows))};
    t0 = bench::Clock::now();
    const double c0 = bench::cpuSeconds();
    report::writeReportFiles(paths, in, &error);
    bench::figure("PDF and record written", bench::secondsSince(t0), "s",
                  QStringLiteral("CPU %1 s").arg(bench::cpuSeconds() - c0, 0, 'f', 2));
    bench::figure("PDF size", sizeMB(paths.pdf), "MB");
    bench::figure("record size", sizeMB(paths.json), "MB");
}

} // namespace

int main(int argc, char **argv) {
    bench::prepareApplication();
    QGuiApplication app(argc, argv);
    const std::size_t n = bench::hasFlag(argc, argv, "--quick") ? 100000 : 1000000;
    QTemporaryDir dir;

    // The number of moves is the same in both passes, so what changes between their figures is the
    // number of rows.
    for (int rows : {35, 200}) {
        bench::heading(qPrintable(QStringLiteral("Report of a run, %1 rows").arg(rows)));
        reportOf(n, rows, dir);
    }

    bench::heading("Report of a move file (morvik --report)");
    {
        const QString csv = dir.filePath(QStringLiteral("run.csv"));
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(rundata::kCsvHeader);
        rundata::CsvLineFormatter format;
        std::mt19937 rng(7);
        for (std::size_t i = 0; i < n; ++i)
            f.write(format.line(bench::syntheticMove(i, 35, rng)));
        // Closing empties QFile's buffer into the file. The command gets just the path, and
        // without this it could miss the last lines.
        f.close();
        report::ReportCommand cmd;
        cmd.moveFile = csv;
        cmd.output = dir.filePath(QStringLiteral("cli.pdf"));
        const auto t0 = bench::Clock::now();
        // Each message goes in as the argument of "%s", so a percent sign in it is not read as a
        // format.
        const int status =
            report::runReportCommand(cmd, [](const QString &line) { qWarning("%s", qPrintable(line)); });
        bench::figure(
            "file read, report written", bench::secondsSince(t0), "s",
            QStringLiteral("%1 MB move file, exit status %2").arg(sizeMB(csv), 0, 'f', 1).arg(status));
        bench::figure("PDF size", sizeMB(cmd.output), "MB");
    }
    return 0;
}
