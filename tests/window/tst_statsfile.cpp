// Runs opened again: the same moves give the same rows live and from their move file, to the last
// digit; a file's unreadable lines are named under the table; "불러오기" opens a window of its
// own; "비교" lays a second run beside the first; the plot tells clock time, outages, and why a
// median line is missing; the save dialogs speak Korean, open in the log folder and name the file
// after the log; `morvik --stats` refuses a file it cannot use.
#include "support/missingtool.h"
#include "support/windowfixture.h"

#include "main/qttranslation.h"
#include "reconnect/reconnecttext.h"
#include "rundata/csvline.h"
#include "stats/movetablemodel.h"
#include "stats/statswindow.h"
#include "stats/travelplot.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>

#include <random>

class TestStatsFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameMovesLiveAndFromTheirFileGiveEqualRows();
    void unreadableLinesAreCountedAndNamedUnderTheTable();
    void aFileOfTwoRunsShowsTheLastAndSaysSo();
    void openingAFileGivesItAWindowOfItsOwnOrSaysWhyNot_data();
    void openingAFileGivesItAWindowOfItsOwnOrSaysWhyNot();
    void filesChosenAreReadOnAWorkerInTheOrderChosen();
    void aRunMadeReadyOnTheWorkerShowsAsOneReadOnTheWindowsThread();
    void ofRunsAskedForInTurnOnlyTheLastIsEverShown();
    void comparisonShowsBothRunsOfEveryRowWithTheChange();
    void plotTellsClockTimeAndShadesTheOutagesOfTheLog();
    void zoomingOutStopsAtTheData();
    void plotSaysWhyAMedianLineOrADriftIsMissing();
    void saveDialogsOpenInTheLogFolderWithANameFromTheLog_data();
    void saveDialogsOpenInTheLogFolderWithANameFromTheLog();
    void savedPictureIsTitledWithTheRunAndTheDevice();
    void livePlotTitleNamesTheDeviceTypedForTheReport();
    void statsCommandRefusesAFileItCannotUse();
    void theForecastColumnProjectsARowToItsLimit();
};

namespace {
// 2026-12-16 14:00:00 local time, the runs' first move.
const qint64 kStart = QDateTime(QDate(2026, 12, 16), QTime(14, 0)).toMSecsSinceEpoch();

MoveRecord motion(int po1, int po2, double at, double travel,
                  MoveRecord::Outcome outcome = MoveRecord::Outcome::Done) {
    MoveRecord r;
    r.kind = rundata::MoveKind::Motion;
    r.source = MoveRecord::Source::Self;
    r.outcome = outcome;
    r.boxes[0] = QString::number(po1);
    r.boxes[1] = QString::number(po2);
    r.boxes[2] = QStringLiteral("0");
    r.boxes[3] = QStringLiteral("R");
    r.boxes[4] = QStringLiteral("0");
    r.name = QStringLiteral("모션(%1, %2, 0, 0)").arg(po1).arg(po2);
    r.sinceStartSeconds = at;
    r.writtenMs = kStart + qint64(std::llround((at - 10.0) * 1000.0));
    r.travelSeconds = outcome == MoveRecord::Outcome::Done ? travel : 0.0;
    return r;
}

// Moves of two rows, at 1.2 s apart from 10 s after the program started, travel times at full
// precision.
std::vector<MoveRecord> movesOfARun(int n, double base, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    std::vector<MoveRecord> moves;
    for (int i = 0; i < n; ++i) {
        const auto outcome = i % 17 == 5 ? MoveRecord::Outcome::Timeout : MoveRecord::Outcome::Done;
        moves.push_back(motion(7 + i % 2, 7, 10.0 + 1.2 * i, base + 0.2 * (i % 2) + jitter(rng), outcome));
    }
    return moves;
}

QString writeMoveFile(const QString &path, const std::vector<MoveRecord> &moves,
                      const QByteArray &extra = {}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(rundata::kCsvHeader);
    rundata::CsvLineFormatter format;
    for (const MoveRecord &r : moves)
        f.write(format.line(r));
    f.write(extra);
    return path;
}

// Every cell of every row, in the order of the rows' first moves.
// The plot's series in sight: each one's name and points.
QList<QPair<QString, QList<QPointF>>> plotted(const stats::StatsWindow &w) {
    QList<QPair<QString, QList<QPointF>>> shown;
    for (QAbstractSeries *s : w.chart()->series()) {
        if (auto *xy = qobject_cast<QXYSeries *>(s); xy && xy->isVisible())
            shown.append({xy->name(), xy->points()});
    }
    return shown;
}

QList<QStringList> cells(stats::StatsWindow &w) {
    w.refresh();
    QList<QStringList> rows;
    const QAbstractItemModel *m = w.model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList &row = rows.emplace_back();
        for (int c = 0; c < m->columnCount(); ++c)
            row << m->index(r, c).data().toString();
    }
    return rows;
}

stats::StatsWindow *liveStats(const WindowFixture &f) {
    return f.w->findChild<stats::StatsWindow *>();
}

QStringList axisLabels(stats::StatsWindow &w) {
    auto *axis = qobject_cast<QCategoryAxis *>(w.plot()->axisX());
    return axis ? axis->categoriesLabels() : QStringList();
}
} // namespace

void TestStatsFile::sameMovesLiveAndFromTheirFileGiveEqualRows() {
    WindowFixture f;
    stats::StatsWindow *live = liveStats(f);
    QVERIFY(live);
    // Travel times whose medians (even counts) and means fall between milliseconds.
    std::vector<MoveRecord> moves = movesOfARun(400, 1.0, 1);
    moves.push_back(motion(9, 9, 900.0, 1.2344999));
    moves.push_back(motion(9, 9, 901.0, 1.2355001));
    moves.push_back(motion(9, 9, 902.0, 0.0004999));
    moves.push_back(motion(9, 9, 903.0, 2.0005));
    for (const MoveRecord &r : moves)
        emit f.w->moveFinished(r);

    const QString csv = rundata::csvPathForLog(f.w->logFilePath());
    stats::StatsWindow fromFile;
    QString error;
    QVERIFY2(fromFile.openFile(csv, &error), qPrintable(error));
    const QList<QStringList> expected = cells(*live);
    QCOMPARE(expected.size(), 3);
    QCOMPARE(cells(fromFile), expected);
    QVERIFY(fromFile.unreadableNotice()->isHidden());
}

void TestStatsFile::unreadableLinesAreCountedAndNamedUnderTheTable() {
    QTemporaryDir dir;
    // Lines 2 to 11 are moves; 12 has too few fields, 13 an outcome no move has, 14 is a move,
    // 15 is cut off as a file still being written ends.
    const std::vector<MoveRecord> moves = movesOfARun(10, 1.0, 2);
    rundata::CsvLineFormatter format;
    QByteArray lastLine = format.line(motion(8, 7, 30.0, 1.1));
    lastLine.chop(9);
    const QByteArray extra = QByteArray("2026-12-16 14:00:20.000,20.000,self,motion,7,7\r\n") +
                             format.line(motion(7, 7, 21.0, 1.0)).replace(",done,", ",finished,") +
                             format.line(motion(7, 7, 22.0, 1.0)) + lastLine;
    const QString path = writeMoveFile(dir.filePath(QStringLiteral("M261216_140000.csv")), moves, extra);

    stats::StatsWindow w;
    QString error;
    QVERIFY2(w.openFile(path, &error), qPrintable(error));
    QVERIFY(!w.unreadableNotice()->isHidden());
    QCOMPARE(w.unreadableNotice()->text(),
             QStringLiteral("읽을 수 없어 건너뛴 줄 3개 (줄 번호): 12, 13, 15"));
    QCOMPARE(w.table().moves(), quint64(11));
}

void TestStatsFile::aFileOfTwoRunsShowsTheLastAndSaysSo() {
    QTemporaryDir dir;
    // A run of 30 moves, then the program started again under the same log name: 12 moves more.
    rundata::CsvLineFormatter format;
    QByteArray again;
    for (const MoveRecord &r : movesOfARun(12, 2.0, 4)) {
        MoveRecord later = r;
        later.writtenMs += 3600 * 1000;
        again += format.line(later);
    }
    const QString path =
        writeMoveFile(dir.filePath(QStringLiteral("M261216_140000.csv")), movesOfARun(30, 1.0, 3), again);
    stats::StatsWindow w;
    QString error;
    QVERIFY2(w.openFile(path, &error), qPrintable(error));
    QCOMPARE(w.table().moves(), quint64(12));
    QVERIFY(!w.unreadableNotice()->isHidden());
    QCOMPARE(w.unreadableNotice()->text(), QStringLiteral("이 파일의 실행 2개 중 마지막"));
}

void TestStatsFile::openingAFileGivesItAWindowOfItsOwnOrSaysWhyNot_data() {
    QTest::addColumn<QByteArray>("content"); // "-": no file at all
    QTest::addColumn<bool>("opens");
    QTest::newRow("a move file") << QByteArray("moves") << true;
    QTest::newRow("no such file") << QByteArray("-") << false;
    QTest::newRow("not a move file") << QByteArray("name,value\r\nx,1\r\n") << false;
    QTest::newRow("an empty file") << QByteArray() << false;
}

void TestStatsFile::openingAFileGivesItAWindowOfItsOwnOrSaysWhyNot() {
    QFETCH(QByteArray, content);
    QFETCH(bool, opens);
    WindowFixture f;
    stats::StatsWindow *live = liveStats(f);
    emit f.w->moveFinished(motion(1, 1, 5.0, 1.0));
    live->refresh();
    const QList<QStringList> before = cells(*live);
    const QString path = f.dir.filePath(QStringLiteral("earlier.csv"));
    if (content == "moves") {
        writeMoveFile(path, movesOfARun(30, 1.5, 3));
    } else if (content != "-") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    stats::StatsWindow *opened = live->openInNewWindow(path);
    QCOMPARE(opened != nullptr, opens);
    // The live window keeps its own run either way.
    QCOMPARE(cells(*live), before);
    if (opens) {
        QVERIFY(opened->isVisible());
        QCOMPARE(opened->filePath(), path);
        QCOMPARE(opened->table().moves(), quint64(30));
        QVERIFY(opened->windowTitle().contains(QStringLiteral("earlier")));
        QVERIFY(!live->summary()->text().contains(path));
    } else {
        // Why, beside the counts of the window that was asked; no window opens.
        QVERIFY2(live->summary()->text().size() > QStringLiteral("이동 1회, 완료 1회").size(),
                 qPrintable(live->summary()->text()));
        QCOMPARE(live->findChildren<stats::StatsWindow *>().size(), 0);
    }
}

void TestStatsFile::filesChosenAreReadOnAWorkerInTheOrderChosen() {
    WindowFixture f;
    stats::StatsWindow *live = liveStats(f);
    const QString first = writeMoveFile(f.dir.filePath(QStringLiteral("first.csv")), movesOfARun(30, 1.5, 3));
    const QString second =
        writeMoveFile(f.dir.filePath(QStringLiteral("second.csv")), movesOfARun(20, 1.5, 4));
    const QString missing = f.dir.filePath(QStringLiteral("missing.csv"));
    std::vector<stats::StatsWindow *> opened;
    QObject::connect(live, &stats::StatsWindow::fileWindowOpened, live,
                     [&opened](stats::StatsWindow *w) { opened.push_back(w); });

    // "불러오기" three times before the first file is read: each is read in turn, the one that
    // cannot be read opens nothing.
    live->openInNewWindowLater(first);
    live->openInNewWindowLater(missing);
    live->openInNewWindowLater(second);
    QCOMPARE(live->filesPending(), 3);
    QVERIFY2(live->summary()->text().contains(QStringLiteral("불러오는 중…")),
             qPrintable(live->summary()->text()));
    QVERIFY(live->waitForFiles());
    QCOMPARE(live->filesPending(), 0);
    QCOMPARE(opened.size(), std::size_t(2));
    QCOMPARE(opened[0]->filePath(), first);
    QCOMPARE(opened[0]->table().moves(), quint64(30));
    QCOMPARE(opened[1]->filePath(), second);
    QCOMPARE(opened[1]->table().moves(), quint64(20));
    QVERIFY(opened[1]->isVisible());
    QVERIFY(!live->summary()->text().contains(QStringLiteral("불러오는 중…")));

    // "비교" asked for again before the first is shown: the last one asked for is what is shown.
    stats::StatsWindow *w = opened[0];
    w->compareWithLater(second);
    w->compareWithLater(missing);
    w->compareWithLater(first);
    QVERIFY(w->filesPending() >= 1);
    QVERIFY(w->waitForFiles());
    QCOMPARE(w->referencePath(), first);
    QVERIFY2(!w->summary()->text().contains(QStringLiteral("missing")), qPrintable(w->summary()->text()));

    // A file that cannot be read says why, as the window it was asked in shows it.
    w->compareWithLater(missing);
    QVERIFY(w->waitForFiles());
    QCOMPARE(w->referencePath(), first);
    QVERIFY2(w->summary()->text().contains(QStringLiteral("missing.csv")), qPrintable(w->summary()->text()));
}

void TestStatsFile::aRunMadeReadyOnTheWorkerShowsAsOneReadOnTheWindowsThread() {
    QTemporaryDir dir;
    // Three rows: two with a drift and a forecast, one too short for either.
    std::vector<MoveRecord> moves = movesOfARun(600, 1.0, 5);
    for (int i = 0; i < 5; ++i)
        moves.push_back(motion(9, 9, 900.0 + i, 2.0 + 0.001 * i));
    const QString path = writeMoveFile(dir.filePath(QStringLiteral("M261216_140000.csv")), moves);
    stats::StatsWindow here;
    QString error;
    QVERIFY2(here.openFile(path, &error), qPrintable(error));
    here.show();
    QVERIFY(QTest::qWaitForWindowExposed(&here));
    const QList<QStringList> expected = cells(here);
    QCOMPARE(expected.size(), 3);

    stats::StatsWindow *opened = nullptr;
    QObject::connect(&here, &stats::StatsWindow::fileWindowOpened, &here,
                     [&opened](stats::StatsWindow *w) { opened = w; });
    here.openInNewWindowLater(path);
    QVERIFY(here.waitForFiles());
    QVERIFY(opened);
    QVERIFY(QTest::qWaitForWindowExposed(opened));
    // The plot drawn from the series made on the worker (for a plot as wide as this window's), as
    // this window's thread drew them; drawn again, they are made anew.
    const int drawnReady = opened->plot()->rowsDrawnReady();
    QVERIFY(drawnReady > 0);
    const auto ready = plotted(*opened);
    QVERIFY(!ready.isEmpty() && !ready.front().second.isEmpty());
    QCOMPARE(ready, plotted(here));
    opened->replot();
    QCOMPARE(opened->plot()->rowsDrawnReady(), drawnReady);
    QCOMPARE(cells(*opened), expected);

    // Sorted by any column, the rows follow its figures.
    QAbstractItemModel *shown = opened->tableView()->model();
    for (const int column : {int(stats::ColMedian), int(stats::ColCount), int(stats::ColName)}) {
        opened->tableView()->sortByColumn(column, Qt::DescendingOrder);
        for (int r = 1; r < shown->rowCount(); ++r) {
            const QVariant above = shown->index(r - 1, column).data(Qt::UserRole);
            const QVariant below = shown->index(r, column).data(Qt::UserRole);
            QVERIFY2(QVariant::compare(above, below) != QPartialOrdering::Less,
                     qPrintable(QStringLiteral("column %1 row %2").arg(column).arg(r)));
        }
    }

    // Read again under criteria of its own: judged by them on the worker, as on the window's thread.
    run::Criteria c;
    c.given = true;
    c.defaults.medianMaxS = 1.1;
    here.setCriteria(c);
    opened->setCriteria(c);
    const QList<QStringList> judged = cells(here);
    QVERIFY(judged != expected);
    opened->reloadLater();
    QVERIFY(opened->waitForFiles());
    QCOMPARE(cells(*opened), judged);
}

void TestStatsFile::ofRunsAskedForInTurnOnlyTheLastIsEverShown() {
    QTemporaryDir dir;
    // The first is long enough to be still in reading when the second is asked for.
    std::vector<MoveRecord> many = movesOfARun(20000, 1.0, 6);
    const QString first = writeMoveFile(dir.filePath(QStringLiteral("M261201_090000.csv")), many);
    std::vector<MoveRecord> few;
    for (int i = 0; i < 30; ++i)
        few.push_back(motion(3, 4, 10.0 + i, 1.5));
    const QString second = writeMoveFile(dir.filePath(QStringLiteral("M261202_090000.csv")), few);
    const QString shown = writeMoveFile(dir.filePath(QStringLiteral("M261203_090000.csv")), few);
    stats::StatsWindow w;
    QString error;
    QVERIFY2(w.openFile(shown, &error), qPrintable(error));
    QStringList titles;
    QObject::connect(&w, &QWidget::windowTitleChanged, &w, [&titles](const QString &t) { titles << t; });

    w.compareWithLater(first);
    w.compareWithLater(second);
    QVERIFY(w.waitForFiles());
    QCOMPARE(w.referencePath(), second);
    QVERIFY(!titles.isEmpty());
    for (const QString &t : titles)
        QVERIFY2(!t.contains(QStringLiteral("M261201")), qPrintable(t));
    // Nothing of the earlier run in the comparison or the plot.
    const QAbstractItemModel *compared = w.comparisonTable()->model();
    QCOMPARE(compared->rowCount(), 1);
    QCOMPARE(compared->index(0, 0).data().toString(), QStringLiteral("모션(3, 4, 0, 0) R"));
    for (QAbstractSeries *series : w.chart()->series())
        QVERIFY2(!series->name().contains(QStringLiteral("M261201")), qPrintable(series->name()));
}

void TestStatsFile::comparisonShowsBothRunsOfEveryRowWithTheChange() {
    QTemporaryDir dir;
    // This run: 모션(7, 7, 0, 0) at 1.1 s, 모션(8, 7, 0, 0) at 1.3 s; the earlier run 1.0 s and 1.2 s
    // and a row of its own.
    std::vector<MoveRecord> now, before;
    for (int i = 0; i < 40; ++i) {
        now.push_back(motion(7 + i % 2, 7, 10.0 + i, 1.1 + 0.2 * (i % 2)));
        before.push_back(motion(7 + i % 2, 7, 50.0 + i, 1.0 + 0.2 * (i % 2)));
    }
    before.push_back(motion(3, 3, 100.0, 2.0));
    stats::StatsWindow w;
    QString error;
    QVERIFY(w.openFile(writeMoveFile(dir.filePath(QStringLiteral("now.csv")), now), &error));
    QVERIFY(w.compareWith(writeMoveFile(dir.filePath(QStringLiteral("before.csv")), before), &error));
    w.show();

    const QAbstractItemModel *t = w.comparisonTable()->model();
    QCOMPARE(t->rowCount(), 3);
    auto row = [t](int r) {
        QStringList cells;
        for (int c = 0; c < t->columnCount(); ++c)
            cells << t->index(r, c).data().toString();
        return cells;
    };
    QCOMPARE(row(0),
             (QStringList{"모션(7, 7, 0, 0) R", "1.100", "1.000", "+10.0 %", "1.100", "1.000", "+10.0 %"}));
    QCOMPARE(row(1),
             (QStringList{"모션(8, 7, 0, 0) R", "1.300", "1.200", "+8.3 %", "1.300", "1.200", "+8.3 %"}));
    QCOMPARE(row(2), (QStringList{"모션(3, 3, 0, 0) R", "", "2.000", "", "", "2.000", ""}));
    QVERIFY(w.windowTitle().contains(QStringLiteral("before")));

    // Both runs of the plotted row, in two shades of one colour, the earlier one's first move
    // laid on this run's first move.
    w.selectRows({QStringLiteral("모션(7, 7, 0, 0) R")});
    QList<QScatterSeries *> shown;
    for (QAbstractSeries *s : w.chart()->series()) {
        auto *points = qobject_cast<QScatterSeries *>(s);
        if (points && points->isVisible() && points->count() > 0)
            shown << points;
    }
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0]->color() != shown[1]->color());
    QCOMPARE(shown[0]->color().hue(), shown[1]->color().hue());
    QVERIFY(qAbs(shown[1]->at(0).x() - shown[0]->at(0).x()) < 0.01);
}

void TestStatsFile::plotTellsClockTimeAndShadesTheOutagesOfTheLog() {
    QTemporaryDir dir;
    const QString path =
        writeMoveFile(dir.filePath(QStringLiteral("M261216_140000.csv")), movesOfARun(600, 1.0, 4));
    // The journal beside it: the port lost at 14:05:00 for 90 s.
    QFile log(dir.filePath(QStringLiteral("M261216_140000.TXT")));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write((reconnect::lostLine(QStringLiteral("2026-12-16 14:05:00 "), QStringLiteral("COM3")) +
               QStringLiteral("\r\n") +
               reconnect::backLine(QStringLiteral("2026-12-16 14:06:30 "), QStringLiteral("COM3"), 90000) +
               QStringLiteral("\r\n"))
                  .toLocal8Bit());
    log.close();

    stats::StatsWindow w;
    w.resize(1000, 700);
    QString error;
    QVERIFY(w.openFile(path, &error));
    w.show();
    w.replot();
    // The run lasts 14:00 to 14:12: round minutes, the first with the date.
    const QStringList labels = axisLabels(w);
    QVERIFY2(labels.size() >= 3, qPrintable(labels.join(QLatin1Char('|'))));
    QVERIFY2(labels.first().startsWith(QStringLiteral("14:0")) &&
                 labels.first().endsWith(QStringLiteral("2026-12-16")),
             qPrintable(labels.first()));
    const QRegularExpression round(QStringLiteral("^14:(0[02468]|1[02])$"));
    for (const QString &label : labels.mid(1))
        QVERIFY2(round.match(label).hasMatch(), qPrintable(labels.join(QLatin1Char('|'))));
    // The outage's band, from its loss to its return.
    QAreaSeries *band = nullptr;
    for (QAbstractSeries *s : w.chart()->series()) {
        if (auto *a = qobject_cast<QAreaSeries *>(s); a && a->isVisible())
            band = a;
    }
    QVERIFY(band);
    const double from = w.plot()->xOfClock(double(kStart + 5 * 60000));
    QCOMPARE(band->upperSeries()->at(0).x(), from);
    QCOMPARE(band->upperSeries()->at(1).x(), from + 90.0);
}

void TestStatsFile::zoomingOutStopsAtTheData() {
    QTemporaryDir dir;
    stats::StatsWindow w;
    QString error;
    QVERIFY(
        w.openFile(writeMoveFile(dir.filePath(QStringLiteral("run.csv")), movesOfARun(200, 1.0, 5)), &error));
    w.show();
    const double x0 = w.plot()->axisX()->min(), x1 = w.plot()->axisX()->max();
    const double y1 = w.plot()->axisY()->max();
    QVERIFY(x0 > 0 && w.plot()->axisY()->min() == 0.0);
    w.chart()->zoom(2.0);
    QVERIFY(w.plot()->axisX()->max() - w.plot()->axisX()->min() < x1 - x0);
    for (int i = 0; i < 5; ++i)
        w.chart()->zoom(0.3);
    QCOMPARE(w.plot()->axisX()->min(), x0);
    QCOMPARE(w.plot()->axisX()->max(), x1);
    QCOMPARE(w.plot()->axisY()->min(), 0.0);
    QCOMPARE(w.plot()->axisY()->max(), y1);
    // A pan past the start stops at it.
    w.chart()->zoom(4.0);
    w.chart()->scroll(-100000, -100000);
    QCOMPARE(w.plot()->axisX()->min(), x0);
    QCOMPARE(w.plot()->axisY()->min(), 0.0);
}

void TestStatsFile::plotSaysWhyAMedianLineOrADriftIsMissing() {
    WindowFixture f;
    stats::StatsWindow *live = liveStats(f);
    live->show();
    for (int i = 0; i < 12; ++i)
        emit f.w->moveFinished(motion(4, 4, 10.0 + i, 1.0));
    live->refresh();
    QCOMPARE(
        live->plotNote()->text(),
        QStringLiteral("중앙값 선은 완료된 이동이 50회 이상인 행에만 그립니다: 모션(4, 4, 0, 0) R 12회"));
    QVERIFY(!live->plotNote()->isHidden());
    const QModelIndex drift = live->model()->index(0, stats::ColDrift);
    QCOMPARE(drift.data().toString(), QString());
    QCOMPARE(drift.data(Qt::ToolTipRole).toString(),
             QStringLiteral("완료된 이동이 12회뿐: 변화는 20회부터 셉니다"));
    for (int i = 0; i < 40; ++i)
        emit f.w->moveFinished(motion(4, 4, 30.0 + i, 1.0));
    live->refresh();
    QVERIFY(live->plotNote()->isHidden());
    QCOMPARE(drift.data(Qt::ToolTipRole), QVariant());
}

void TestStatsFile::saveDialogsOpenInTheLogFolderWithANameFromTheLog_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("table") << int(stats::StatsWindow::SaveKind::Table) << QStringLiteral("_통계.csv");
    QTest::newRow("plot") << int(stats::StatsWindow::SaveKind::Plot) << QStringLiteral("_그림.png");
}

void TestStatsFile::saveDialogsOpenInTheLogFolderWithANameFromTheLog() {
    QFETCH(int, kind);
    QFETCH(QString, suffix);
    WindowFixture f;
    stats::StatsWindow *live = liveStats(f);
    const std::unique_ptr<QFileDialog> d = live->saveDialog(stats::StatsWindow::SaveKind(kind));
    const QFileInfo log(f.w->logFilePath());
    QCOMPARE(QFileInfo(d->directory().absolutePath()).canonicalFilePath(), log.absoluteDir().canonicalPath());
    QCOMPARE(QFileInfo(d->selectedFiles().value(0)).fileName(), log.completeBaseName() + suffix);
    QCOMPARE(QLatin1Char('.') + d->defaultSuffix(), suffix.mid(suffix.lastIndexOf(QLatin1Char('.'))));
    QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);

    // Qt's own words in the dialog are Korean once its translation is loaded.
    if (!installQtKoreanTranslation(*QCoreApplication::instance()))
        SKIP_WITHOUT_TOOL("Qt's Korean translation", "qt6-translations-l10n is not installed");
    const std::unique_ptr<QFileDialog> korean = live->saveDialog(stats::StatsWindow::SaveKind(kind));
    korean->setOption(QFileDialog::DontUseNativeDialog);
    const QString save = QCoreApplication::translate("QFileDialog", "&Save");
    QVERIFY2(save != QStringLiteral("&Save") && save.contains(QStringLiteral("저장")), qPrintable(save));
}

void TestStatsFile::savedPictureIsTitledWithTheRunAndTheDevice() {
    QTemporaryDir dir;
    const QString path =
        writeMoveFile(dir.filePath(QStringLiteral("M261216_140000.csv")), movesOfARun(60, 1.0, 6));
    QFile record(dir.filePath(QStringLiteral("M261216_140000.json")));
    QVERIFY(record.open(QIODevice::WriteOnly));
    // The record of this run: its log, and times that hold its moves.
    const auto at = [](qint64 ms) {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
        return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs);
    };
    record.write(
        QStringLiteral(
            R"({"log": "M261216_140000.TXT", "device_id": "SN0123", "started": "%1", "ended": "%2"})")
            .arg(at(kStart - 60000), at(kStart + 120000))
            .toUtf8());
    record.close();
    stats::StatsWindow w;
    QString error;
    QVERIFY(w.openFile(path, &error));
    w.show();
    QCOMPARE(
        w.plotTitle(),
        QStringLiteral("이동 통계 — M261216_140000 · 장치 SN0123 · 2026-12-16 14:00 ~ 2026-12-16 14:01"));
    QVERIFY(w.windowTitle().contains(QStringLiteral("SN0123")));
    const QString png = dir.filePath(QStringLiteral("plot.png"));
    QVERIFY(w.savePlot(png));
    const QImage image(png);
    QVERIFY(image.height() > w.plot()->chart()->size().height());
    // The title line is drawn: dark pixels above the plot.
    bool ink = false;
    for (int x = 0; x < image.width() && !ink; ++x)
        ink = qGray(image.pixel(x, (image.height() - int(w.plot()->chart()->size().height())) / 2)) < 128;
    QVERIFY(ink);
}

void TestStatsFile::livePlotTitleNamesTheDeviceTypedForTheReport() {
    WindowFixture f;
    stats::StatsWindow *live = liveStats(f);
    emit f.w->moveFinished(motion(1, 1, 5.0, 1.0));
    auto *box = f.w->findChild<QLineEdit *>(QStringLiteral("Ed_DeviceId"));
    QVERIFY(box);
    box->setText(QStringLiteral(" SN0456 "));
    QVERIFY2(live->plotTitle().startsWith(QStringLiteral("이동 통계 — ") + f.w->snapshot().logName +
                                          QStringLiteral(" · 장치 SN0456 · ")),
             qPrintable(live->plotTitle()));
}

void TestStatsFile::statsCommandRefusesAFileItCannotUse() {
    const QString binary = qEnvironmentVariable("MORVIK_BINARY_DIR") + QStringLiteral("/morvik");
    if (!QFileInfo::exists(binary))
        SKIP_WITHOUT_TOOL("morvik", "the program is not built");
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("notes.csv"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("name,value\r\n");
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(binary, {QStringLiteral("--stats"), bad});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 2);
    // One line of ours, naming the file (Qt may say things of its own before it).
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QStringList ours =
        err.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^morvik: ")));
    QCOMPARE(ours.size(), 1);
    QVERIFY2(ours[0].contains(bad), qPrintable(err));
}

void TestStatsFile::theForecastColumnProjectsARowToItsLimit() {
    // Four hours of one move every 10 s, drifting from 1.0 s by 5 %/h: its median limit of 1.5 s
    // is reached ten hours after the first move, 2026-12-17 00:00, six hours after the last.
    QTemporaryDir dir;
    std::vector<MoveRecord> moves;
    for (int i = 0; i <= 1440; ++i) {
        const double t = 10.0 * i;
        moves.push_back(motion(7, 7, 10.0 + t, 1.0 + 0.05 * t / 3600.0 + (i % 2 ? 0.004 : -0.004)));
    }
    moves.insert(moves.begin() + 1, motion(8, 7, 20.0, 1.0));
    stats::StatsWindow w;
    run::Criteria c;
    QString error;
    QVERIFY(run::parseCriteria(R"({"default": {"median_max_s": 1.5}})", &c, &error));
    w.setCriteria(c);
    QVERIFY2(w.openFile(writeMoveFile(dir.filePath(QStringLiteral("drift.csv")), moves), &error),
             qPrintable(error));
    w.refresh();
    const QAbstractItemModel *m = w.model();
    QCOMPARE(m->headerData(stats::ColForecast, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("한계 예상"));
    QStringList texts, tips;
    for (int r = 0; r < m->rowCount(); ++r) {
        texts << m->index(r, stats::ColForecast).data().toString();
        tips << m->index(r, stats::ColForecast).data(Qt::ToolTipRole).toString();
    }
    const QRegularExpression crossing(
        QStringLiteral("^한계 도달 예상: 약 [\\d,]+회 후 \\([\\d,]+–[\\d,]+회\\), 지금 속도로 약 6\\.\\d시간 "
                       "\\(\\d\\.\\d–\\d\\.\\d시간\\), 2026-12-17 00시경 UTC[+-]\\d\\d:\\d\\d$"));
    QVERIFY2(texts.filter(crossing).size() == 1, qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY2(tips.filter(QRegularExpression(QStringLiteral("^중앙값 추세 \\+(4\\.9|5\\.0|5\\.1)\\d %/시간 ")))
                     .size() == 1,
             qPrintable(tips.join(QLatin1Char('|'))));
    QVERIFY(texts.contains(QStringLiteral("데이터 부족 (0.0시간, 2시간 필요)")));
}

QTEST_MAIN(TestStatsFile)
#include "tst_statsfile.moc"
