// The cost of the journal as a run grows long: writing one line to the log file (opened,
// extended and closed for every line) at the 1st, 100,000th and 1,000,000th line of one file; and
// the two on-screen lists, Memo_Status and Memo_Time, as they grow to 1,000,000 lines: the time
// to append a line and let the window repaint, the memory per line (the whole process's growth),
// a jump to any place and clearing. The status list is measured a second time with the
// QPlainTextEdit the lists used to be, in the same place of the same window.
//
// --quick: up to 100,000 lines.
#include "benchutil.h"

#include <QApplication>
#include <QFile>
#include <QLayout>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>

#include <cstdio>
#include <functional>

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

// One list in the status list's place: the journal view of the window, or a read-only
// QPlainTextEdit as the lists were before (no undo, no wrapping), for comparison in one run.
struct List {
    std::function<void(const QString &)> append;
    std::function<void()> clear;
    QScrollBar *bar;
    QWidget *painted;
};

List oldList(TFmMain &w) {
    auto *edit = new QPlainTextEdit;
    edit->setReadOnly(true);
    edit->setUndoRedoEnabled(false);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setObjectName(QStringLiteral("OldList"));
    delete w.Memo_Status->parentWidget()->layout()->replaceWidget(w.Memo_Status, edit);
    w.Memo_Status->hide();
    edit->show();
    return {[edit](const QString &l) { edit->appendPlainText(l); }, [edit] { edit->clear(); },
            edit->verticalScrollBar(), edit->viewport()};
}

List newList(TFmMain &w) {
    LineView *view = w.Memo_Status;
    return {[view](const QString &l) { view->append(l); }, [view] { view->clear(); },
            view->verticalScrollBar(), view->viewport()};
}

// Paint events the list's viewport gets.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

void list(const List &memo, const char *name, qint64 total) {
    std::printf("\n%s: one line appended, alone and with the repaint that follows it (mean of %d)\n", name,
                kWindow);
    QApplication::processEvents();
    PaintCount count;
    memo.painted->installEventFilter(&count);
    const qint64 rss0 = residentKiB();
    qint64 lines = 0;
    double firstWindow = 0, firstRepaint = 0;
    for (const qint64 mark : {qint64(1000), qint64(10000), qint64(100000), qint64(1000000)}) {
        if (mark > total)
            break;
        while (lines < mark - 2 * kWindow) {
            memo.append(kLine);
            ++lines;
        }
        // The list shows its end, as in a run that nobody scrolls: each new line is in sight.
        QApplication::processEvents();
        memo.bar->setValue(memo.bar->maximum());
        QApplication::processEvents();
        auto t0 = bench::Clock::now();
        for (int i = 0; i < kWindow; ++i)
            memo.append(kLine);
        const double appendOnly = bench::secondsSince(t0) * 1e6 / kWindow;
        QApplication::processEvents();
        const int paintsBefore = count.paints;
        t0 = bench::Clock::now();
        const double cpu0 = bench::cpuSeconds();
        for (int i = 0; i < kWindow; ++i) {
            memo.append(kLine);
            QApplication::processEvents();
        }
        const double withRepaint = bench::secondsSince(t0) * 1e6 / kWindow;
        const double withRepaintCpu = (bench::cpuSeconds() - cpu0) * 1e6 / kWindow;
        const int paints = count.paints - paintsBefore;
        lines += 2 * kWindow;
        if (firstWindow == 0) {
            firstWindow = appendOnly;
            firstRepaint = withRepaint;
        }
        const double bytesPerLine = double(residentKiB() - rss0) * 1024 / double(lines);
        const QByteArray label = QStringLiteral("at %1 lines: append").arg(lines).toUtf8();
        bench::figure(label.constData(), appendOnly, "us",
                      QStringLiteral("%1x the cost at the first mark; %2 bytes a line (process growth)")
                          .arg(appendOnly / firstWindow, 0, 'f', 2)
                          .arg(bytesPerLine, 0, 'f', 0));
        const QByteArray label2 = QStringLiteral("at %1 lines: append and repaint").arg(lines).toUtf8();
        bench::figure(label2.constData(), withRepaint, "us",
                      QStringLiteral("%1x the first mark; %2 paints for %3 lines; CPU %4 us a line")
                          .arg(withRepaint / firstRepaint, 0, 'f', 2)
                          .arg(paints)
                          .arg(kWindow)
                          .arg(withRepaintCpu, 0, 'f', 1));
    }
    // Jumps to places spread over the whole list, each painted before the next.
    std::vector<double> jumps;
    QRandomGenerator random(20261216);
    const double jumpCpu0 = bench::cpuSeconds();
    for (int i = 0; i < 50; ++i) {
        const auto t0 = bench::Clock::now();
        memo.bar->setValue(int(random.bounded(memo.bar->maximum() + 1)));
        QApplication::processEvents();
        jumps.push_back(bench::secondsSince(t0) * 1e3);
    }
    bench::figure("jump anywhere and paint, median of 50", bench::quantile(jumps, 0.5), "ms");
    bench::figure(
        "jump anywhere and paint, slowest of 50", bench::quantile(jumps, 1.0), "ms",
        QStringLiteral("CPU %1 ms a jump").arg((bench::cpuSeconds() - jumpCpu0) * 1e3 / 50, 0, 'f', 2));
    memo.bar->setValue(memo.bar->maximum());
    QApplication::processEvents();
    const auto t0 = bench::Clock::now();
    const double clearCpu0 = bench::cpuSeconds();
    memo.clear();
    QApplication::processEvents();
    bench::figure("clear (지우기) and paint", bench::secondsSince(t0) * 1e3, "ms",
                  QStringLiteral("CPU %1 ms").arg((bench::cpuSeconds() - clearCpu0) * 1e3, 0, 'f', 1));
    memo.painted->removeEventFilter(&count);
}

// Each part runs in a process of its own, so that one part's memory does not blur the next.
int runParts(int argc, char **argv) {
    const QStringList forwarded =
        bench::hasFlag(argc, argv, "--quick") ? QStringList{"--quick"} : QStringList{};
    for (const char *part : {"log", "old", "new", "time"}) {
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
    else if (part == QLatin1String("old"))
        list(oldList(*lw.w), "Before: QPlainTextEdit (read-only, no undo) in the status list's place", total);
    else if (part == QLatin1String("new"))
        list(newList(*lw.w), "Memo_Status (LineView)", total);
    else
        list({[&](const QString &l) { lw.w->Memo_Time->append(l); }, [&] { lw.w->Memo_Time->clear(); },
              lw.w->Memo_Time->verticalScrollBar(), lw.w->Memo_Time->viewport()},
             "Memo_Time (LineView)", total);
    return 0;
}
