// "지난 실행" as the operator uses it: the statistics window's button opens the list of the log
// folder's runs; the device number filters it; a run opens in a statistics window of its own on
// its move file, or says why not; "표 저장" writes the trend table of the runs shown. The list is
// made on the list's worker: its columns fit their widest texts and titles as if every row had
// been measured, a device number typed while it is made is the one it shows, and the trend's row
// chosen stays chosen.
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
#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {
// A run of `device`: its record and, when withMoves, its move file of 30 moves of one motion, or
// taking turns among `motions` motions (모션(7, 7, 0, 0), 모션(8, 8, 0, 0), …, each 0.1 s slower).
void writeRun(const QString &dir, const QString &base, const QString &device, int day, bool withMoves,
              const run::Criteria &criteria = {}, int motions = 1) {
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
        const int motion = i % motions;
        r.name = QStringLiteral("모션(%1, %1, 0, 0)").arg(7 + motion);
        const QString boxes[] = {QString::number(7 + motion), QString::number(7 + motion),
                                 QStringLiteral("0"), QStringLiteral("R"), QStringLiteral("0")};
        for (int b = 0; b < 5; ++b)
            r.boxes[b] = boxes[b];
        r.travelSeconds = 1.0 + day / 100.0 + motion / 10.0;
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
// The text the list shows at row and column.
QString cell(const QTableView *list, int row, int column) {
    return list->model()->index(row, column).data().toString();
}

int rows(const QTableView *list) {
    return list->model()->rowCount();
}
} // namespace

class TestHistoryWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theButtonListsTheLogFoldersRunsForTheDeviceTyped();
    void theTrendPlotShowsTheRunsChosenOrElseAllShown();
    void foldersAndRunsAreReadInTurnWhileTheListSaysSo();
    void columnsFitTheirWidestTextAndTheirTitle_data();
    void columnsFitTheirWidestTextAndTheirTitle();
    void aDeviceTypedWhileTheListIsMadeIsTheOneItShows_data();
    void aDeviceTypedWhileTheListIsMadeIsTheOneItShows();
    void theRowChosenStaysChosenWhenAnotherDevicesListIsMade();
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
    QCOMPARE(rows(h->list()), 6);
    QCOMPARE(cell(h->list(), 0, 0), QStringLiteral("2026-12-08 09:00 +09:00"));
    // The records not used, each named with why.
    const QStringList notUsed[] = {
        {QStringLiteral("broken.json"), QStringLiteral("읽을 수 없음"), QStringLiteral("JSON이 아닙니다")},
        {QStringLiteral("copy of run.json"), QStringLiteral("같은 실행"),
         QStringLiteral("같은 실행의 기록이 이미 있습니다: M261201_090000.json")},
        {QStringLiteral("future.json"), QStringLiteral("읽을 수 없음"),
         QStringLiteral("알 수 없는 형식입니다 (format 2, 이 Morvik은 1까지 읽습니다)")}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(cell(h->list(), 3 + i, 0), notUsed[i][0]);
        QCOMPARE(cell(h->list(), 3 + i, 4), notUsed[i][1]);
        QCOMPARE(cell(h->list(), 3 + i, 7), notUsed[i][2]);
    }

    h->setDevice(QStringLiteral("UNIT-7"));
    QCOMPARE(rows(h->list()), 5); // its two runs, and the records not used
    QCOMPARE(cell(h->list(), 1, 1), QStringLiteral("UNIT-7"));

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
    QCOMPARE(rows(h.list()), 0);
    QVERIFY(h.waitForFiles());
    QCOMPARE(rows(h.list()), 3);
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

namespace {
// A run record alone, of device and operator, started on day in Seoul.
void writeRecord(const QString &dir, const QString &base, const QString &device, const QString &operatorName,
                 int day) {
    run::RunFacts f;
    f.log = base + QStringLiteral(".TXT");
    f.deviceId = device;
    f.operatorName = operatorName;
    f.startedMs = QDateTime(QDate(2026, 12, day), QTime(9, 0), QTimeZone(9 * 3600)).toMSecsSinceEpoch();
    f.utcOffsetSeconds = 9 * 3600;
    f.elapsedS = 3 * 3600 + 12 * 60;
    QFile j(dir + QLatin1Char('/') + base + QStringLiteral(".json"));
    QVERIFY(j.open(QIODevice::WriteOnly));
    j.write(run::runRecordJson(f, run::Judged(), run::Criteria()));
}

void writeBroken(const QString &dir) {
    QFile broken(dir + QStringLiteral("/broken.json"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{");
}
} // namespace

void TestHistoryWindow::columnsFitTheirWidestTextAndTheirTitle_data() {
    QTest::addColumn<bool>("onTheWorker");
    QTest::newRow("made at once") << false;
    QTest::newRow("made on the list's worker") << true;
}

void TestHistoryWindow::columnsFitTheirWidestTextAndTheirTitle() {
    QFETCH(bool, onTheWorker);
    QTemporaryDir dir;
    // The widest operator between narrower ones; device numbers wider and narrower than their
    // title; no verdict anywhere and one-digit moves, narrower than their titles; a record not used.
    writeRecord(dir.path(), QStringLiteral("M261201_090000"), QStringLiteral("7"), QStringLiteral("김"), 1);
    writeRecord(dir.path(), QStringLiteral("M261202_090000"), QStringLiteral("UNIT-7 (2호기, 교체 후)"),
                QStringLiteral("박정비 (야간 교대 책임자)"), 2);
    writeRecord(dir.path(), QStringLiteral("M261203_090000"), QStringLiteral("7"), QString(), 3);
    writeBroken(dir.path());
    history::HistoryWindow h;
    if (onTheWorker) {
        h.openFolderLater(dir.path());
        QVERIFY(h.waitForFiles());
    } else {
        h.openFolder(dir.path());
    }
    QTableView *list = h.list();
    QCOMPARE(rows(list), 4);
    QCOMPARE(cell(list, 1, 2), QStringLiteral("박정비 (야간 교대 책임자)"));
    const int columns = list->model()->columnCount();
    QList<int> fitted;
    for (int c = 0; c < columns; ++c)
        fitted << list->columnWidth(c);
    // Every text and every title fits (the last column takes the rest of the list's width).
    const QFontMetricsF metrics(list->font());
    for (int c = 0; c < columns - 1; ++c) {
        QVERIFY2(fitted[c] >= list->horizontalHeader()->sectionSizeHint(c), qPrintable(QString::number(c)));
        for (int r = 0; r < rows(list); ++r)
            QVERIFY2(fitted[c] > metrics.horizontalAdvance(cell(list, r, c)), qPrintable(cell(list, r, c)));
    }
    // As wide as measuring every row makes them.
    list->resizeColumnsToContents();
    for (int c = 0; c < columns - 1; ++c)
        QCOMPARE(fitted[c], list->columnWidth(c));
}

void TestHistoryWindow::aDeviceTypedWhileTheListIsMadeIsTheOneItShows_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("typed while the folder is read") << 0;
    QTest::newRow("typed again while the list of another is made") << 1;
    QTest::newRow("set at once while the list of another is made") << 2;
}

void TestHistoryWindow::aDeviceTypedWhileTheListIsMadeIsTheOneItShows() {
    QFETCH(int, way);
    QTemporaryDir dir;
    for (int day : {1, 2, 3, 8})
        writeRun(dir.path(), QStringLiteral("M2612%1_090000").arg(day, 2, 10, QLatin1Char('0')),
                 day % 2 ? QStringLiteral("UNIT-9") : QStringLiteral("UNIT-7"), day, false);
    writeBroken(dir.path());
    history::HistoryWindow h;
    h.show();
    auto *device = h.findChild<QLineEdit *>(QStringLiteral("Ed_HistoryDevice"));
    QVERIFY(device);
    h.openFolderLater(dir.path());
    if (way == 0) {
        QTest::keyClicks(device, QStringLiteral("UNIT-9"));
    } else {
        QVERIFY(h.waitForFiles());
        QCOMPARE(rows(h.list()), 5);
        QTest::keyClicks(device, QStringLiteral("UNIT-7"));
        QVERIFY(h.filesPending() > 0);
        if (way == 1) {
            device->selectAll();
            QTest::keyClicks(device, QStringLiteral("UNIT-9"));
        } else {
            h.setDevice(QStringLiteral("UNIT-9"));
            QCOMPARE(rows(h.list()), 3);
        }
    }
    QVERIFY(h.waitForFiles());
    QCOMPARE(device->text(), QStringLiteral("UNIT-9"));
    // Its two runs, newest first, and the record not used; the trend plot of those runs.
    QCOMPARE(rows(h.list()), 3);
    QCOMPARE(cell(h.list(), 0, 0), QStringLiteral("2026-12-03 09:00 +09:00"));
    QCOMPARE(cell(h.list(), 1, 0), QStringLiteral("2026-12-01 09:00 +09:00"));
    QCOMPARE(cell(h.list(), 2, 0), QStringLiteral("broken.json"));
    QCOMPARE(h.shown().size(), std::size_t(3));
    QCOMPARE(h.shown()[0].deviceId, QStringLiteral("UNIT-9"));
    QCOMPARE(h.shown()[1].deviceId, QStringLiteral("UNIT-9"));
    const history::TrendPlot *plot = h.trendPlot();
    QCOMPARE(plot->row(), QStringLiteral("모션(7, 7, 0, 0) R"));
    QCOMPARE(plot->points().size(), std::size_t(2));
    QCOMPARE(plot->points()[0].row.medianS, std::optional<double>(1.01));
    QCOMPARE(plot->points()[1].row.medianS, std::optional<double>(1.03));
}

void TestHistoryWindow::theRowChosenStaysChosenWhenAnotherDevicesListIsMade() {
    QTemporaryDir dir;
    writeRun(dir.path(), QStringLiteral("M261201_090000"), QStringLiteral("UNIT-7"), 1, false, {}, 2);
    writeRun(dir.path(), QStringLiteral("M261203_090000"), QStringLiteral("UNIT-9"), 3, false, {}, 2);
    writeRun(dir.path(), QStringLiteral("M261208_090000"), QStringLiteral("UNIT-7"), 8, false, {}, 2);
    history::HistoryWindow h;
    h.show();
    h.openFolderLater(dir.path());
    QVERIFY(h.waitForFiles());
    QCOMPARE(h.rowChoice()->count(), 2);
    const QString second = h.rowChoice()->itemText(1);
    h.rowChoice()->setCurrentIndex(1);
    QCOMPARE(h.trendPlot()->row(), second);
    QTest::keyClicks(h.findChild<QLineEdit *>(QStringLiteral("Ed_HistoryDevice")), QStringLiteral("UNIT-7"));
    QVERIFY(h.waitForFiles());
    QCOMPARE(rows(h.list()), 2);
    QCOMPARE(h.rowChoice()->currentText(), second);
    const history::TrendPlot *plot = h.trendPlot();
    QCOMPARE(plot->row(), second);
    QCOMPARE(plot->points().size(), std::size_t(2));
    for (const history::TrendPoint &p : plot->points())
        QCOMPARE(p.row.name, second);
    // The first row again: its own figures over the same runs.
    h.rowChoice()->setCurrentIndex(0);
    QCOMPARE(plot->points().size(), std::size_t(2));
    QCOMPARE(plot->points()[0].row.name, h.rowChoice()->itemText(0));
    QCOMPARE(plot->points()[1].row.name, h.rowChoice()->itemText(0));
}

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
