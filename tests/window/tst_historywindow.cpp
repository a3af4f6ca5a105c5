// "지난 실행" as the operator uses it: the statistics window's button opens the list of the log
// folder's runs; the device number filters it; a run opens in a statistics window of its own on
// its move file, or says why not; "표 저장" writes the trend table of the runs shown.
#include "history/historywindow.h"
#include "history/trendplot.h"
#include "report/filereporter.h"
#include "run/runrecord.h"
#include "rundata/csvline.h"
#include "stats/statswindow.h"
#include "support/windowfixture.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeZone>

namespace {
// A run of `device`: its record and, when withMoves, its move file of 30 moves of one motion.
void writeRun(const QString &dir, const QString &base, const QString &device, int day, bool withMoves,
              const run::Criteria &criteria = {}) {
    // Run in Seoul, whatever the zone of the machine that reads it.
    const qint64 start =
        QDateTime(QDate(2026, 12, day), QTime(9, 0), QTimeZone(9 * 3600)).toMSecsSinceEpoch();
    rundata::MoveTable table;
    QByteArray csv = rundata::kCsvHeader;
    rundata::CsvLineFormatter format;
    for (int i = 0; i < 30; ++i) {
        MoveRecord r;
        r.kind = rundata::MoveKind::Motion;
        r.source = MoveRecord::Source::Self;
        r.name = QStringLiteral("모션(7, 7, 0, 0)");
        const char *boxes[] = {"7", "7", "0", "R", "0"};
        for (int b = 0; b < 5; ++b)
            r.boxes[b] = QString::fromLatin1(boxes[b]);
        r.travelSeconds = 1.0 + day / 100.0;
        r.sinceStartSeconds = 10.0 + i;
        r.writtenMs = start + i * 1000;
        table.add(r);
        csv += format.line(r);
    }
    run::RunFacts f;
    f.log = base + QStringLiteral(".TXT");
    f.deviceId = device;
    f.startedMs = start;
    f.utcOffsetSeconds = 9 * 3600;
    const QByteArray json = run::runRecordJson(f, run::judgeTable(table, criteria), criteria);
    QFile j(dir + QLatin1Char('/') + base + QStringLiteral(".json"));
    QVERIFY(j.open(QIODevice::WriteOnly));
    j.write(json);
    if (withMoves) {
        QFile c(dir + QLatin1Char('/') + base + QStringLiteral(".csv"));
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.write(csv);
    }
}
} // namespace

class TestHistoryWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theButtonListsTheLogFoldersRunsForTheDeviceTyped();
    void theTrendPlotShowsTheRunsChosenOrElseAllShown();
    void foldersAndRunsAreReadInTurnWhileTheListSaysSo();
};

void TestHistoryWindow::theButtonListsTheLogFoldersRunsForTheDeviceTyped() {
    WindowFixture f;
    const QString logs = QFileInfo(f.w->logFilePath()).absolutePath();
    writeRun(logs, QStringLiteral("M261201_090000"), QStringLiteral("UNIT-7"), 1, true);
    writeRun(logs, QStringLiteral("M261208_090000"), QStringLiteral("UNIT-7"), 8, false);
    writeRun(logs, QStringLiteral("M261203_090000"), QStringLiteral("UNIT-9"), 3, true);
    QFile broken(logs + QStringLiteral("/broken.json"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{");
    broken.close();
    // A record of a newer format, and a second record of a run already there under another name.
    QFile future(logs + QStringLiteral("/future.json"));
    QVERIFY(future.open(QIODevice::WriteOnly));
    future.write(R"({"format": 2, "log": "M261210_090000.TXT", "started": "2026-12-10T09:00:00+09:00"})");
    future.close();
    QVERIFY(QFile::copy(logs + QStringLiteral("/M261201_090000.json"),
                        logs + QStringLiteral("/copy of run.json")));

    auto *button = f.stats->findChild<QPushButton *>(QStringLiteral("Bt_StatsHistory"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("지난 실행"));
    button->click();
    auto *h = f.stats->findChild<history::HistoryWindow *>();
    QVERIFY(h && h->isVisible());
    QVERIFY(h->waitForFiles());
    QCOMPARE(h->list()->rowCount(), 6);
    QCOMPARE(h->list()->item(0, 0)->text(), QStringLiteral("2026-12-08 09:00 +09:00"));
    // The records not used, each named with why.
    const QStringList notUsed[] = {
        {QStringLiteral("broken.json"), QStringLiteral("읽을 수 없음"), QStringLiteral("JSON이 아닙니다")},
        {QStringLiteral("copy of run.json"), QStringLiteral("같은 실행"),
         QStringLiteral("같은 실행의 기록이 이미 있습니다: M261201_090000.json")},
        {QStringLiteral("future.json"), QStringLiteral("읽을 수 없음"),
         QStringLiteral("알 수 없는 형식입니다 (format 2, 이 Morvik은 1까지 읽습니다)")}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(h->list()->item(3 + i, 0)->text(), notUsed[i][0]);
        QCOMPARE(h->list()->item(3 + i, 4)->text(), notUsed[i][1]);
        QCOMPARE(h->list()->item(3 + i, 7)->text(), notUsed[i][2]);
    }

    h->setDevice(QStringLiteral("UNIT-7"));
    QCOMPARE(h->list()->rowCount(), 5); // its two runs, and the records not used
    QCOMPARE(h->list()->item(1, 1)->text(), QStringLiteral("UNIT-7"));

    QString error;
    QVERIFY(!h->openRun(0, &error)); // the 8th's move file is gone
    QVERIFY2(error.contains(QStringLiteral("M261208_090000.csv")), qPrintable(error));
    stats::StatsWindow *run = h->openRun(1, &error);
    QVERIFY2(run, qPrintable(error));
    QVERIFY2(run->unreadableNotice()->isHidden(), qPrintable(run->unreadableNotice()->text()));
    QCOMPARE(run->table().moves(), quint64(30));
    // A run opened from the list has the features of a past run opened with "불러오기", and so
    // has a past run that window opens in turn.
    QVERIFY(run->findChild<report::FileReporter *>());
    run->openInNewWindowLater(run->filePath());
    QVERIFY(run->waitForFiles());
    const QList<stats::StatsWindow *> fromRun = run->findChildren<stats::StatsWindow *>();
    QCOMPARE(fromRun.size(), 1);
    QVERIFY(fromRun.front()->findChild<report::FileReporter *>());

    const QString out = logs + QStringLiteral("/trend.csv");
    QVERIFY(h->saveTrend(out));
    QFile t(out);
    QVERIFY(t.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = t.readAll().split('\n');
    QCOMPARE(lines.size(), 4); // header, two runs of one row each, the end
    QVERIFY(lines[1].contains(
        "2026-12-01T09:00:00+09:00,M261201_090000.TXT,UNIT-7,\"모션(7, 7, 0, 0) R\",1.010"));
    QVERIFY(lines[2].contains(
        "2026-12-08T09:00:00+09:00,M261208_090000.TXT,UNIT-7,\"모션(7, 7, 0, 0) R\",1.080"));
}

void TestHistoryWindow::theTrendPlotShowsTheRunsChosenOrElseAllShown() {
    WindowFixture f;
    const QString logs = f.dir.filePath(QStringLiteral("history"));
    QVERIFY(QDir().mkpath(logs));
    run::Criteria criteria;
    criteria.given = true;
    criteria.defaults.medianMaxS = 1.35;
    criteria.defaults.p99MaxS = 1.5;
    // Five weekly runs of one unit whose travel time grows each week, and one of another unit.
    const int days[] = {1, 8, 15, 22, 29};
    for (int day : days)
        writeRun(logs, QStringLiteral("M2612%1_090000").arg(day, 2, 10, QLatin1Char('0')),
                 QStringLiteral("UNIT-7"), day, false, criteria);
    writeRun(logs, QStringLiteral("M261203_090000"), QStringLiteral("UNIT-9"), 3, false, criteria);
    history::HistoryWindow h;
    h.openFolder(logs);
    h.setDevice(QStringLiteral("UNIT-7"));
    const QString row = QStringLiteral("모션(7, 7, 0, 0) R");
    QCOMPARE(h.rowChoice()->count(), 1);
    QCOMPARE(h.rowChoice()->currentText(), row);
    // Nothing selected: every run shown, oldest first, with its median and limits.
    const history::TrendPlot *plot = h.trendPlot();
    QCOMPARE(plot->row(), row);
    QCOMPARE(plot->points().size(), std::size(days));
    for (std::size_t i = 0; i < std::size(days); ++i) {
        const history::TrendPoint &p = plot->points()[i];
        QCOMPARE(p.startedMs,
                 QDateTime(QDate(2026, 12, days[i]), QTime(9, 0), QTimeZone(9 * 3600)).toMSecsSinceEpoch());
        QCOMPARE(p.row.medianS, std::optional<double>(1.0 + days[i] / 100.0));
        QCOMPARE(p.row.medianMaxS, std::optional<double>(1.35));
        QCOMPARE(p.row.p99MaxS, std::optional<double>(1.5));
    }
    // Two runs selected (the list is newest first): only they, oldest first.
    h.list()->selectRow(0);
    QCOMPARE(plot->points().size(), std::size(days)); // one alone is not a trend
    h.list()->selectionModel()->select(h.list()->model()->index(3, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(plot->points().size(), std::size_t(2));
    QCOMPARE(plot->points()[0].row.medianS, std::optional<double>(1.08));
    QCOMPARE(plot->points()[1].row.medianS, std::optional<double>(1.29));
    // Another unit's runs: its own trend.
    h.list()->clearSelection();
    h.setDevice(QStringLiteral("UNIT-9"));
    QCOMPARE(plot->points().size(), std::size_t(1));

    const QString shot = qEnvironmentVariable("MORVIK_HISTORY_SCREENSHOT");
    if (!shot.isEmpty()) {
        h.setDevice(QStringLiteral("UNIT-7"));
        h.resize(900, 640);
        h.show();
        QVERIFY(h.grab().save(shot));
    }
}

void TestHistoryWindow::foldersAndRunsAreReadInTurnWhileTheListSaysSo() {
    WindowFixture f;
    const QString logs = f.dir.filePath(QStringLiteral("history"));
    QVERIFY(QDir().mkpath(logs));
    writeRun(logs, QStringLiteral("M261201_090000"), QStringLiteral("UNIT-7"), 1, true);
    writeRun(logs, QStringLiteral("M261208_090000"), QStringLiteral("UNIT-7"), 8, false);
    writeRun(logs, QStringLiteral("M261215_090000"), QStringLiteral("UNIT-7"), 15, true);
    history::HistoryWindow h;
    auto *open = h.findChild<QPushButton *>(QStringLiteral("Bt_HistoryOpen"));
    auto *line = h.findChild<QLabel *>(QStringLiteral("La_HistoryFolder"));
    QVERIFY(open && line);
    // The folder read on the worker: nothing listed until it is.
    h.openFolderLater(logs);
    QCOMPARE(line->text(), QStringLiteral("불러오는 중…"));
    QCOMPARE(h.list()->rowCount(), 0);
    QVERIFY(h.waitForFiles());
    QCOMPARE(h.list()->rowCount(), 3);
    QCOMPARE(line->text(), QDir::toNativeSeparators(logs));
    const auto openRows = [&](std::initializer_list<int> rows) {
        h.list()->clearSelection();
        for (int row : rows)
            h.list()->selectionModel()->select(h.list()->model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        open->click();
    };
    const auto opened = [&] {
        QStringList files;
        for (const stats::StatsWindow *w : h.findChildren<stats::StatsWindow *>())
            files << QFileInfo(w->filePath()).fileName() +
                         (w->isVisible() ? QString() : QStringLiteral(" hidden"));
        return files;
    };

    // Newest first: the 15th, the 8th (its move file is gone), the 1st. The 8th and the 1st asked
    // for, then the 15th before either is read: all wait their turn.
    openRows({1, 2});
    openRows({0});
    QCOMPARE(h.filesPending(), 3);
    QCOMPARE(line->text(), QStringLiteral("불러오는 중…"));
    QVERIFY(opened().isEmpty());
    QVERIFY(h.waitForFiles());
    QCOMPARE(opened(),
             (QStringList{QStringLiteral("M261201_090000.csv"), QStringLiteral("M261215_090000.csv")}));
    // What could not be opened stays in sight after the others opened.
    QVERIFY2(line->text().contains(QStringLiteral("M261208_090000.csv")), qPrintable(line->text()));
    // The next run opened: the line shows the folder again.
    openRows({2});
    QVERIFY(h.waitForFiles());
    QCOMPARE(opened().size(), 3);
    QCOMPARE(line->text(), QDir::toNativeSeparators(logs));
}

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
