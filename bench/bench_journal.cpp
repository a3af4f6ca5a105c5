// The cost of the journal as a run grows long: writing one line to the log file (opened,
// extended and closed for every line) at the 1st, 100,000th and 1,000,000th line of one file; and
// the two on-screen lists, Memo_Status and Memo_Time, as they grow to 1,000,000 lines: the time
// to append a line and let the window repaint, and the memory per line.
//
// --quick: up to 100,000 lines.
#include "benchutil.h"

#include <QApplication>
#include <QFile>
#include <QProcess>

#include <cstdio>

namespace {
const QString kLine = QStringLiteral("2024-03-05 14:07:09 모션(12, 12, 7, 0) 이동 완료(01.23 sec)");
constexpr int kWindow = 1000;

void logFile(TFmMain &w, qint64 total) {
    bench::heading("Log file: one line appended (_log_save), mean of the lines from each mark on");
    // The first line creates the file.
    auto t0 = bench::Clock::now();
    w._log_save(kLine);
    bench::figure("line 1 (creates the file)", bench::secondsSince(t0) * 1e6, "us");
    double firstWindow = 0;
    qint64 written = 1;
    for (const qint64 mark : {qint64(2), qint64(100000), qint64(1000000)}) {
        if (mark > total)
            break;
        while (written < mark - 1) {
            w._log_save(kLine);
            ++written;
        }
        t0 = bench::Clock::now();
        for (int i = 0; i < kWindow; ++i)
            w._log_save(kLine);
        written += kWindow;
        const double perLine = bench::secondsSince(t0) * 1e6 / kWindow;
        if (mark == 2)
            firstWindow = perLine;
        const QByteArray name = QStringLiteral("lines %1 to %2").arg(mark).arg(mark + kWindow - 1).toUtf8();
        bench::figure(name.constData(), perLine, "us",
                      mark == 2
                          ? QString()
                          : QStringLiteral("%1x the cost at line 2").arg(perLine / firstWindow, 0, 'f', 2));
    }
    bench::figure("file size", double(QFile(w.logFilePath()).size()) / (1 << 20), "MiB");
}

void list(QPlainTextEdit *memo, const char *name, qint64 total) {
    std::printf("\n%s: one line appended, alone and with the repaint that follows it (mean of %d)\n", name,
                kWindow);
    QApplication::processEvents();
    const qint64 rss0 = residentKiB();
    qint64 lines = 0;
    double firstWindow = 0;
    for (const qint64 mark : {qint64(1000), qint64(10000), qint64(100000), qint64(1000000)}) {
        if (mark > total)
            break;
        while (lines < mark - 2 * kWindow) {
            memo->appendPlainText(kLine);
            ++lines;
        }
        auto t0 = bench::Clock::now();
        for (int i = 0; i < kWindow; ++i)
            memo->appendPlainText(kLine);
        const double appendOnly = bench::secondsSince(t0) * 1e6 / kWindow;
        t0 = bench::Clock::now();
        for (int i = 0; i < kWindow; ++i) {
            memo->appendPlainText(kLine);
            QApplication::processEvents();
        }
        const double withRepaint = bench::secondsSince(t0) * 1e6 / kWindow;
        lines += 2 * kWindow;
        if (firstWindow == 0)
            firstWindow = appendOnly;
        const double kibPerLine = double(residentKiB() - rss0) / double(lines);
        const QByteArray label = QStringLiteral("at %1 lines: append").arg(lines).toUtf8();
        bench::figure(label.constData(), appendOnly, "us",
                      QStringLiteral("%1x the cost at the first mark; %2 KiB a line")
                          .arg(appendOnly / firstWindow, 0, 'f', 2)
                          .arg(kibPerLine, 0, 'f', 2));
        const QByteArray label2 = QStringLiteral("at %1 lines: append and repaint").arg(lines).toUtf8();
        bench::figure(label2.constData(), withRepaint, "us");
    }
}

// Each part runs in a process of its own, so that one part's memory does not blur the next.
int runParts(int argc, char **argv) {
    const QStringList forwarded =
        bench::hasFlag(argc, argv, "--quick") ? QStringList{"--quick"} : QStringList{};
    for (const char *part : {"log", "status", "time"}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        p.start(QCoreApplication::applicationFilePath(), QStringList{"--part", part} + forwarded);
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char **argv) {
    bench::prepareApplication();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--part"));
    if (at < 0)
        return runParts(argc, argv);
    const QString part = args.value(at + 1);
    const qint64 total = bench::hasFlag(argc, argv, "--quick") ? 100000 + kWindow : 1000000 + kWindow;
    bench::LiveWindow lw({}, false);
    lw.w->show();
    QApplication::processEvents();
    if (part == QLatin1String("log"))
        logFile(*lw.w, total);
    else if (part == QLatin1String("status"))
        list(lw.w->Memo_Status, "Memo_Status", total);
    else
        list(lw.w->Memo_Time, "Memo_Time", total);
    return 0;
}
