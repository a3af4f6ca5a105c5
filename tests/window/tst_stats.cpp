// The travel-time statistics of a real window in virtual time: a move of each outcome and each
// source ends as its line in the move file beside the log and as its row of the statistics
// window, the row named by what was commanded; the file follows a renamed log; a file that
// cannot be written is reported once.
#include "support/windowfixture.h"

#include "func/func.h"
#include "manual/movecommand.h"
#include "run/judged.h"
#include "run/outputfile.h"
#include "rundata/csvline.h"
#include "stats/criteriadialog.h"
#include "stats/csvwriter.h"
#include "stats/statswindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

class TestStats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void moveEndsInTheFileAndTheTable_data();
    void moveEndsInTheFileAndTheTable();
    void rowsTellTheSidesAndTableMotionsOfTheSameCoordinatesApart();
    void fileFollowsARenamedLog();
    void unwritableFileIsReportedOnceAndWrittenAgainLater();
    void statisticsWindowOpensFromItsButtonAndKeepsCountingAfterTheListIsCleared();
    void rowsAreJudgedByTheCriteriaAndTheRunHasAVerdict_data();
    void rowsAreJudgedByTheCriteriaAndTheRunHasAVerdict();
    void criteriaDialogRefusesABadTextKeepsTheCriteriaAndAppliesAGoodOne();
    void afterResetTheWindowAndThePageGiveTheRunOneVerdict();
};

namespace {
enum class Send { ManualOrigin1, ManualMotion, SelfBalance, RepeatOrigin2 };
enum class End { Reply, TimeOut, WriteFails, WindowCloses };
constexpr qint64 kTravelMs = 1234;

stats::StatsWindow *statsOf(const WindowFixture &f) {
    return f.w->findChild<stats::StatsWindow *>();
}

QString csvPath() {
    return QDir(_LOG_DIR).filePath(_LOG_FILE + QStringLiteral(".csv"));
}

QStringList csvLines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The table's cells of the row named name, in column order up to the verdict; empty when there is
// no such row.
QStringList tableRow(stats::StatsWindow *s, const QString &name) {
    s->refresh();
    const QAbstractItemModel *m = s->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->index(r, stats::ColName).data().toString() != name)
            continue;
        QStringList cells;
        for (int c = 0; c <= stats::ColVerdict; ++c)
            cells << m->index(r, c).data().toString();
        return cells;
    }
    return {};
}

void send(WindowFixture &f, Send how) {
    TFmMain &w = *f.w;
    switch (how) {
    case Send::ManualOrigin1:
        w.Bt_Org1Click(w.Bt_Org1);
        break;
    case Send::ManualMotion:
        w.Bt_Mot01Click(w.Bt_Mot01);
        break;
    case Send::SelfBalance:
        w._Loop_gInx = 0;
        w.sendMoveCommand(manual::balanceMove(), TFmMain::kTagAutomatic);
        break;
    case Send::RepeatOrigin2:
        w._Loop_gInx = 1;
        w.sendMoveCommand(manual::origin2Move(), TFmMain::kTagAutomatic);
        break;
    }
}

// Completes the move just written as the device would: its reply after the travel time.
void reply(WindowFixture &f) {
    f.advance(kTravelMs);
    const QByteArray sent = f.port->writes.last();
    f.receive(sent == QByteArray("$DE") ? QByteArray("SIE") : QByteArray("S") + sent.mid(1));
    f.w->Tmr_MRunTimer(nullptr);
}
} // namespace

void TestStats::moveEndsInTheFileAndTheTable_data() {
    QTest::addColumn<Send>("how");
    QTest::addColumn<End>("end");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fields"); // after time and elapsed_s
    QTest::addColumn<QStringList>("cells");
    // after 명령 and 좌표: 횟수, 최소, 중앙값, p99, 최대, 평균, 표준편차, 타임아웃, 알람, 변화, 판정
    const QStringList done{"1", "1.234", "1.234", "1.234", "1.234", "1.234", "0.000", "0", "0", "", ""};
    const QStringList none{"1", "", "", "", "", "", "", "0", "0", "", ""};
    QStringList timedOut = none;
    timedOut[7] = "1";
    const QStringList origin1{"1, 1, 7, R, 0"};
    const QStringList button1{"12, 12, 7, R, 0"};
    QTest::newRow("manual origin 1, done") << Send::ManualOrigin1 << End::Reply << "1원점"
                                           << "manual,origin1,1,1,7,R,0,1.234,done,,," << origin1 + done;
    QTest::newRow("manual motion, done") << Send::ManualMotion << End::Reply << "모션(12, 12, 7, 0) R"
                                         << "manual,motion,12,12,7,R,0,1.234,done,,," << button1 + done;
    QTest::newRow("manual motion, time-out") << Send::ManualMotion << End::TimeOut << "모션(12, 12, 7, 0) R"
                                             << "manual,motion,12,12,7,R,0,,timeout,,," << button1 + timedOut;
    QTest::newRow("manual origin 1, write failed")
        << Send::ManualOrigin1 << End::WriteFails << "1원점"
        << "manual,origin1,1,1,7,R,0,,notsent,,," << origin1 + none;
    QTest::newRow("manual origin 1, still waiting when the window closes")
        << Send::ManualOrigin1 << End::WindowCloses << "1원점"
        << "manual,origin1,1,1,7,R,0,,aborted,,," << origin1 + none;
    QTest::newRow("self test balance, done")
        << Send::SelfBalance << End::Reply << "1원점 발란스"
        << "self,balance,1,1,12,R,0,1.234,done,,," << QStringList{"1, 1, 12, R, 0"} + done;
    QTest::newRow("repeat test origin 2, done")
        << Send::RepeatOrigin2 << End::Reply << "모션(7, 7, 7, 0)"
        << "repeat,origin2,7,7,7,R,0,1.234,done,,," << QStringList{"7, 7, 7, R, 0"} + done;
}

void TestStats::moveEndsInTheFileAndTheTable() {
    QFETCH(Send, how);
    QFETCH(End, end);
    QFETCH(QString, name);
    QFETCH(QString, fields);
    QFETCH(QStringList, cells);
    WindowFixture f;
    f.connect();
    QVERIFY(!QFile::exists(csvPath()));
    if (end == End::WriteFails)
        f.port->failWrites = true;
    send(f, how);
    switch (end) {
    case End::Reply:
        reply(f);
        break;
    case End::TimeOut:
        f.advance(61000);
        break;
    case End::WriteFails:
        break;
    case End::WindowCloses:
        f.advance(500);
        f.w->close();
        break;
    }

    const QStringList lines = csvLines(csvPath());
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0] + QStringLiteral("\r\n"), QString::fromLatin1(rundata::kCsvHeader));
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3},\\d+\\.\\d{3},"));
    QVERIFY2(stamp.match(lines[1]).hasMatch(), qPrintable(lines[1]));
    QCOMPARE(lines[1].section(QLatin1Char(','), 2, -2), fields);
    // The last column is the offset of the time from UTC.
    static const QRegularExpression offset(QStringLiteral("^[+-]\\d{2}:\\d{2}$"));
    QVERIFY2(offset.match(lines[1].section(QLatin1Char(','), -1)).hasMatch(), qPrintable(lines[1]));

    QCOMPARE(tableRow(statsOf(f), name), QStringList{name} + cells);
}

void TestStats::rowsTellTheSidesAndTableMotionsOfTheSameCoordinatesApart() {
    WindowFixture f;
    f.connect();
    QTest::mouseClick(f.w->Sb_Lp, Qt::LeftButton);
    // Buttons 11 and 17 send the same frame to the right and to the left hand; motions 9 and 14 of
    // the self test's table end at the same coordinates from different starts. The journal names
    // each pair alike.
    f.w->Bt_Mot01Click(f.w->Bt_Mot11);
    reply(f);
    f.w->Bt_Mot01Click(f.w->Bt_Mot17);
    reply(f);
    f.w->_Loop_gInx = 0;
    f.w->_Self_Motion_Move(9, 1);
    reply(f);
    f.w->_Self_Motion_Move(14, 1);
    reply(f);
    f.w->_Self_Motion_Move(14, 1);
    reply(f);
    QCOMPARE(f.timeLines().filter(QStringLiteral("모션(7, 7, 8, 1) 이동 명령")).size(), 2);
    QCOMPARE(f.timeLines().filter(QStringLiteral("모션(6, 8, 5, 0) 이동 명령")).size(), 3);

    stats::StatsWindow *s = statsOf(f);
    s->refresh();
    QCOMPARE(s->model()->rowCount(), 4);
    QCOMPARE(tableRow(s, QStringLiteral("모션(7, 7, 8, 1) R")).mid(0, 3),
             QStringList({"모션(7, 7, 8, 1) R", "7, 7, 8, R, 1", "1"}));
    QCOMPARE(tableRow(s, QStringLiteral("모션(7, 7, 8, 1) L")).mid(0, 3),
             QStringList({"모션(7, 7, 8, 1) L", "7, 7, 8, L, 1", "1"}));
    QCOMPARE(tableRow(s, QStringLiteral("모션 9-1 R")).mid(0, 3),
             QStringList({"모션 9-1 R", "6, 8, 5, R, 0", "1"}));
    QCOMPARE(tableRow(s, QStringLiteral("모션 14-1 R")).mid(0, 3),
             QStringList({"모션 14-1 R", "6, 8, 5, R, 0", "2"}));

    // The move file says which movement each line was.
    const QStringList lines = csvLines(csvPath());
    QCOMPARE(lines.size(), 6);
    // Each line ends with its offset from UTC, after the columns that name the movement.
    const auto movement = [&lines](int i) { return lines[i].section(QLatin1Char(','), 0, -2); };
    QVERIFY2(movement(1).endsWith(QLatin1String(",motion,7,7,8,R,1,1.234,done,,,")), qPrintable(lines[1]));
    QVERIFY2(movement(2).endsWith(QLatin1String(",motion,7,7,8,L,1,1.234,done,,,")), qPrintable(lines[2]));
    QVERIFY2(movement(3).endsWith(QLatin1String(",self,motion,6,8,5,R,0,1.234,done,,9,1")),
             qPrintable(lines[3]));
    QVERIFY2(movement(5).endsWith(QLatin1String(",self,motion,6,8,5,R,0,1.234,done,,14,1")),
             qPrintable(lines[5]));
}

void TestStats::fileFollowsARenamedLog() {
    WindowFixture f;
    f.connect();
    const QString first = csvPath();
    f.w->Bt_Org1Click(f.w->Bt_Org1);
    reply(f);
    // As "파일 이름" leaves it after OK: the next lines go to the new name.
    _LOG_FILE = QStringLiteral("Run02");
    const QString second = csvPath();
    QVERIFY(first != second);
    f.w->Bt_Mot01Click(f.w->Bt_Mot01);
    reply(f);
    const QStringList a = csvLines(first), b = csvLines(second);
    QCOMPARE(a.size(), 2);
    QVERIFY(a[1].contains(QLatin1String(",origin1,")));
    QCOMPARE(b.size(), 2);
    QCOMPARE(b[0] + QStringLiteral("\r\n"), QString::fromLatin1(rundata::kCsvHeader));
    QVERIFY(b[1].contains(QLatin1String(",motion,")));
    // The statistics belong to the run, whatever the file is called.
    QCOMPARE(statsOf(f)->table().moves(), quint64(2));
}

void TestStats::unwritableFileIsReportedOnceAndWrittenAgainLater() {
    WindowFixture f;
    f.connect();
    // A folder where the file should be: the log is written, the move file cannot be.
    QVERIFY(QDir().mkpath(csvPath()));
    // In words of its own: the log itself is fine.
    const QString failed = QStringLiteral(" 이동 파일 저장 실패");
    f.w->Bt_Org1Click(f.w->Bt_Org1);
    reply(f);
    QCOMPARE(f.w->Panel(2), failed);
    f.w->Bt_Org1Click(f.w->Bt_Org1);
    reply(f);
    QVERIFY(f.w->Panel(2) != failed);
    // The log's own loss marker stays as it was: its lines were written.
    QVERIFY(f.w->La_logfile->styleSheet().isEmpty());
    QVERIFY(QDir().rmdir(csvPath()));
    f.w->Bt_Org1Click(f.w->Bt_Org1);
    reply(f);
    // The two lines that could not be written were kept and go first: every move is in the file.
    const QStringList lines = csvLines(csvPath());
    QCOMPARE(lines.size(), 4);
    for (const QString &line : lines.mid(1))
        QVERIFY(line.contains(QLatin1String(",origin1,")));
    QCOMPARE(f.moveFile->notWritten(), (rundata::LinesNotWritten{2, 0, 0, f.moveFile->notWritten().sinceMs}));
    QCOMPARE(statsOf(f)->table().moves(), quint64(3));
}

void TestStats::statisticsWindowOpensFromItsButtonAndKeepsCountingAfterTheListIsCleared() {
    WindowFixture f;
    f.connect();
    stats::StatsWindow *s = statsOf(f);
    QVERIFY(s);
    QVERIFY(!s->isVisible());
    QCOMPARE(f.w->Bt_Stats->text(), QStringLiteral("통계"));
    f.w->Bt_Stats->click();
    QVERIFY(s->isVisible());
    // Named with the run's log, so that two statistics windows side by side are told apart.
    QCOMPARE(s->windowTitle(), QStringLiteral("이동 통계 — ") + f.w->snapshot().logName);
    f.w->Bt_Org1Click(f.w->Bt_Org1);
    reply(f);
    f.w->BitBtn1Click(f.w->BitBtn2);
    QVERIFY(f.timeLines().isEmpty());
    f.w->Bt_Org1Click(f.w->Bt_Org1);
    reply(f);
    QCOMPARE(tableRow(s, QStringLiteral("1원점")).value(stats::ColCount), QStringLiteral("2"));
    // The first row is plotted without being chosen; saving the table and the plot works.
    QCOMPARE(s->plottedRows(), QList<int>{0});
    const QString table = f.dir.filePath(QStringLiteral("table.csv"));
    QVERIFY(s->saveTable(table));
    QFile t(table);
    QVERIFY(t.open(QIODevice::ReadOnly));
    const QByteArray bytes = t.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"
                             "명령,좌표,횟수,"));
    QVERIFY(bytes.contains("\r\n1원점,\"1, 1, 7, R, 0\",2,1.234,"));
    // The headers' units, on a line of their own on screen, stay in the one line of a CSV header.
    QVERIFY(bytes.contains(",최소 (초),중앙값 (초),"));
    const QString plot = f.dir.filePath(QStringLiteral("plot.png"));
    QVERIFY(s->savePlot(plot));
    // A symbolic link is never written through; a full disk leaves the old files as they were,
    // with nothing half-written beside them.
    const QString notes = f.dir.filePath(QStringLiteral("notes.txt"));
    const QString link = f.dir.filePath(QStringLiteral("link.csv"));
    {
        QFile n(notes);
        QVERIFY(n.open(QIODevice::WriteOnly) && n.write("notes\n") == 6);
    }
    QVERIFY(QFile::link(notes, link));
    QVERIFY(!s->saveTable(link));
    QVERIFY(!s->savePlot(link));
    QVERIFY(QFileInfo(link).isSymLink());
    const QStringList files = QDir(f.dir.path()).entryList(QDir::Files | QDir::System);
    const auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray png = read(plot);
    run::setOutputWriteFault([](const QString &) { return true; });
    QVERIFY(!s->saveTable(table));
    QVERIFY(!s->savePlot(plot));
    run::setOutputWriteFault({});
    QCOMPARE(read(notes), QByteArray("notes\n"));
    QCOMPARE(read(table), bytes);
    QCOMPARE(read(plot), png);
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::System), files);
    // "초기화" starts the counts again.
    s->findChild<QPushButton *>(QStringLiteral("Bt_StatsReset"))->click();
    QCOMPARE(s->model()->rowCount(), 0);
    QCOMPARE(s->table().moves(), quint64(0));
}

namespace {
// A window with two rows: origin 1 done once in 1.234 s; button 1's motion done once in 1.234 s
// and timed out once.
void twoRows(WindowFixture &f) {
    f.connect();
    f.w->Bt_Org1Click(f.w->Bt_Org1);
    reply(f);
    f.w->Bt_Mot01Click(f.w->Bt_Mot01);
    reply(f);
    f.w->Bt_Mot01Click(f.w->Bt_Mot01);
    f.advance(61000);
}

run::Criteria criteriaOf(const QByteArray &json) {
    run::Criteria c;
    QString error;
    if (!json.isEmpty() && !run::parseCriteria(json, &c, &error))
        qFatal("%s", qPrintable(error));
    return c;
}

QString cellOf(stats::StatsWindow *s, const QString &row, int column, int role = Qt::DisplayRole) {
    s->refresh();
    const QAbstractItemModel *m = s->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->index(r, stats::ColName).data().toString() == row)
            return m->index(r, column).data(role).toString();
    }
    return QStringLiteral("(no row)");
}

QString summaryOf(stats::StatsWindow *s) {
    return s->findChild<QLabel *>(QStringLiteral("La_StatsSummary"))->text();
}
} // namespace

void TestStats::rowsAreJudgedByTheCriteriaAndTheRunHasAVerdict_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("motion");
    QTest::addColumn<QString>("reasons"); // the motion row's tooltip
    QTest::addColumn<QString>("summary");
    const QString counts = QStringLiteral("이동 3회, 완료 2회");
    QTest::newRow("no criteria: no verdicts") << QByteArray() << ""
                                              << ""
                                              << "" << counts;
    QTest::newRow("criteria without limits: no row is judged, so the run has no verdict")
        << QByteArray("{}") << ""
        << ""
        << "" << counts + "   판정: 판정 없음 (판정할 이동이 없습니다)";
    QTest::newRow("the default kept by both rows")
        << QByteArray(R"({"default": {"median_max_s": 2, "timeouts_max": 1}})") << "합격"
        << "합격"
        << "" << counts + "   판정: 합격";
    QTest::newRow("a row's own limits broken: the row and the run fail")
        << QByteArray(R"({"default": {"median_max_s": 2},
                          "moves": {"모션(12, 12, 7, 0) R": {"median_max_s": 1, "timeouts_max": 0}}})")
        << "합격"
        << "불합격"
        << "중앙값 1.234초, 기준 1초 (0.234초 초과)\n타임아웃 1회, 기준 0회 (1회 초과)"
        << counts + "   판정: 불합격";
    // Manual moves only: no test has ended, so the row may still come (its failure once a test
    // ended without it is tst_plan's).
    QTest::newRow("a limit only for a row that has not run yet: no verdict, naming it")
        << QByteArray(R"({"moves": {"모션 12-5 R": {"median_max_s": 0.1}}})") << ""
        << ""
        << "" << counts + "   판정: 판정 없음 (아직 실행되지 않음: 모션 12-5 R)";
    QTest::newRow("a drift limit on rows too short for a drift: no verdict, the rows say why")
        << QByteArray(R"({"default": {"median_max_s": 2, "drift_max_pct": 10}})") << "판정 없음"
        << "판정 없음"
        << "변화 기준 ±10%: 완료 1회로는 변화를 구할 수 없습니다 (20회부터)"
        << counts + "   판정: 판정 없음 (판정하지 못한 기준이 있습니다: 1원점, 모션(12, 12, 7, 0) R)";
}

void TestStats::rowsAreJudgedByTheCriteriaAndTheRunHasAVerdict() {
    QFETCH(QByteArray, json);
    QFETCH(QString, origin);
    QFETCH(QString, motion);
    QFETCH(QString, reasons);
    QFETCH(QString, summary);
    WindowFixture f;
    twoRows(f);
    stats::StatsWindow *s = statsOf(f);
    // Judged when the criteria come, and judged again when they go.
    s->setCriteria(criteriaOf(R"({"default": {"alarms_max": 0}})"));
    s->setCriteria(criteriaOf(json));
    QCOMPARE(s->model()->headerData(stats::ColVerdict, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("판정"));
    QCOMPARE(cellOf(s, QStringLiteral("1원점"), stats::ColVerdict), origin);
    QCOMPARE(cellOf(s, QStringLiteral("모션(12, 12, 7, 0) R"), stats::ColVerdict), motion);
    QCOMPARE(cellOf(s, QStringLiteral("모션(12, 12, 7, 0) R"), stats::ColVerdict, Qt::ToolTipRole), reasons);
    QCOMPARE(summaryOf(s), summary);
    QCOMPARE(s->criteria().given, !json.isEmpty());
}

void TestStats::criteriaDialogRefusesABadTextKeepsTheCriteriaAndAppliesAGoodOne() {
    WindowFixture f;
    twoRows(f);
    stats::StatsWindow *s = statsOf(f);
    auto open = [s] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *b = s->findChild<QPushButton *>(QStringLiteral("Bt_StatsCriteria"));
        b->click();
        return s->findChild<stats::CriteriaDialog *>();
    };
    QCOMPARE(s->findChild<QPushButton *>(QStringLiteral("Bt_StatsCriteria"))->text(),
             QStringLiteral("판정 기준"));
    stats::CriteriaDialog *d = open();
    QVERIFY(d && d->isVisible());
    QCOMPARE(d->windowTitle(), QStringLiteral("판정 기준"));
    QVERIFY(d->textEdit()->toPlainText().isEmpty());
    QPushButton *ok = d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    QCOMPARE(ok->text(), QStringLiteral("확인"));

    // The run's rows are offered by the names the criteria take; one added is a row they name.
    QStringList offered;
    for (int i = 0; i < d->rowBox()->count(); ++i)
        offered << d->rowBox()->itemText(i);
    QCOMPARE(offered, (QStringList{QStringLiteral("1원점"), QStringLiteral("모션(12, 12, 7, 0) R")}));
    QCOMPARE(d->findChild<QPushButton *>(QStringLiteral("Bt_CriteriaAddRow"))->text(),
             QStringLiteral("행 추가"));
    d->textEdit()->setPlainText(QStringLiteral(R"({"default": {"median_max_s": 2}})"));
    d->rowBox()->setCurrentIndex(1);
    d->findChild<QPushButton *>(QStringLiteral("Bt_CriteriaAddRow"))->click();
    run::Criteria added;
    QString addError;
    QVERIFY2(run::parseCriteria(d->textEdit()->toPlainText().toUtf8(), &added, &addError),
             qPrintable(addError));
    QCOMPARE(added.moves.count(QStringLiteral("모션(12, 12, 7, 0) R")), std::size_t(1));
    QCOMPARE(added.defaults.medianMaxS, std::optional<double>(2));
    QVERIFY(run::judgeTable(s->table(), added).missing.isEmpty());
    d->textEdit()->clear();

    // A bad text: the reason under it, the dialog stays, the criteria stay.
    d->textEdit()->setPlainText(QStringLiteral(R"({"default": {"p99_max_s": "2"}})"));
    ok->click();
    QVERIFY(d->isVisible());
    QCOMPARE(d->errorText(),
             QStringLiteral("판정 기준 오류 (default): \"p99_max_s\" 값이 숫자가 아닙니다: \"2\""));
    QVERIFY(!s->criteria().given);

    // A good one is applied at once.
    d->textEdit()->setPlainText(QStringLiteral(R"({"moves": {"1원점": {"median_max_s": 1}}})"));
    ok->click();
    QVERIFY(!d->isVisible());
    QVERIFY(s->criteria().given);
    QCOMPARE(cellOf(s, QStringLiteral("1원점"), stats::ColVerdict), QStringLiteral("불합격"));
    QVERIFY(summaryOf(s).endsWith(QStringLiteral("판정: 불합격")));

    // Opened again it shows them; saved and loaded back as they were; a bad file is named.
    d = open();
    QVERIFY(d);
    QVERIFY(d->textEdit()->toPlainText().contains(QStringLiteral("\"1원점\"")));
    const QString path = f.dir.filePath(QStringLiteral("criteria.json"));
    QVERIFY(d->saveFile(path));
    run::Criteria saved;
    QString error;
    QVERIFY(run::loadCriteriaFile(path, &saved, &error));
    QVERIFY(saved == s->criteria());
    d->textEdit()->setPlainText(QStringLiteral("{}"));
    QVERIFY(d->loadFile(path));
    QCOMPARE(d->errorText(), QString());
    QVERIFY(d->textEdit()->toPlainText().contains(QStringLiteral("median_max_s")));
    const QString missing = f.dir.filePath(QStringLiteral("missing.json"));
    QVERIFY(!d->loadFile(missing));
    QCOMPARE(d->errorText(),
             QStringLiteral("판정 기준 파일을 읽을 수 없습니다: %1").arg(QDir::toNativeSeparators(missing)));

    // An empty text takes the criteria away.
    d->textEdit()->clear();
    d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(!s->criteria().given);
    QCOMPARE(cellOf(s, QStringLiteral("1원점"), stats::ColVerdict), QString());
}

void TestStats::afterResetTheWindowAndThePageGiveTheRunOneVerdict() {
    WindowFixture f;
    // The motion row times out once: the run fails on time-outs.
    twoRows(f);
    stats::StatsWindow *s = statsOf(f);
    s->show();
    s->setCriteria(criteriaOf(R"({"default": {"timeouts_max": 0}})"));
    const auto pageVerdict = [&f] {
        return QJsonDocument::fromJson(f.remote->server().statusBytes())
            .object()[QStringLiteral("verdict")]
            .toString();
    };
    QCOMPARE(pageVerdict(), QStringLiteral("fail"));
    QVERIFY2(summaryOf(s).endsWith(QStringLiteral("판정: 불합격")), qPrintable(summaryOf(s)));

    // "초기화": the window counts from now on, and a move that passes is all it shows.
    s->findChild<QPushButton *>(QStringLiteral("Bt_StatsReset"))->click();
    f.w->Bt_Org1Click(f.w->Bt_Org1);
    reply(f);
    s->refresh();
    QCOMPARE(s->model()->rowCount(), 1);
    QCOMPARE(cellOf(s, QStringLiteral("1원점"), stats::ColVerdict), QStringLiteral("합격"));
    // Its header says from when, and the run's verdict is the page's.
    QVERIFY2(QRegularExpression(QStringLiteral("^초기화 이후 \\d\\d:\\d\\d:\\d\\d: 이동 1회, 완료 1회"))
                 .match(summaryOf(s))
                 .hasMatch(),
             qPrintable(summaryOf(s)));
    QCOMPARE(pageVerdict(), QStringLiteral("fail"));
    QVERIFY2(summaryOf(s).endsWith(QStringLiteral("판정: 불합격")), qPrintable(summaryOf(s)));
    // The page still counts every move of the run.
    QCOMPARE(
        QJsonDocument::fromJson(f.remote->server().statusBytes()).object()[QStringLiteral("moves")].toInt(),
        4);
}

QTEST_MAIN(TestStats)
#include "tst_stats.moc"
