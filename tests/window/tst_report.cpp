// The report and the run record of a real window in virtual time: a self test on the in-process
// simulated controller leaves both beside its log when it ends, however it ends, with the verdict
// of the criteria; the PDF read back by poppler's tools shows its texts (Korean with its blanks)
// in an embedded font; "보고서" and closing the program write them too.
#include "support/missingtool.h"
#include "support/windowfixture.h"

#include "func/func.h"
#include "reconnect/reconnector.h"
#include "report/filereporter.h"
#include "report/pdfreport.h"
#include "report/reportcommand.h"
#include "report/reporter.h"
#include "run/liverun.h"
#include "rundata/alarmline.h"
#include "rundata/csvline.h"
#include "sim/fakeportcontroller.h"
#include "stats/statswindow.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <mutex>

class TestReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void aSelfTestThatEndsLeavesItsReportAndRecord_data();
    void aSelfTestThatEndsLeavesItsReportAndRecord();
    void theReportShowsItsTextsAsAReaderCopiesThem();
    void theReportButtonWritesBothFilesAndSaysWhere();
    void closingWritesAReportOnlyForMovesNotYetInOne();
    void aReportIsWrittenOnItsWorkerWhileTheWindowGoesOn();
    void aTestEndedBesideItsTimersIsRecordedAsItEnded_data();
    void aTestEndedBesideItsTimersIsRecordedAsItEnded();
    void theWindowsRecordAndTheReportCommandAgree_data();
    void theWindowsRecordAndTheReportCommandAgree();
    void thePastRunsReportButtonWritesBesideItsMoveFileAndReplacesNothing();
    void theOperatorIsTheLiveRunsForEveryView();
    void aMillionMovesMakeAReportOfAtMostTwoMegabytes();
    void aPastRunsReportsAreWrittenInTurnAndClosingWaitsForThem();
    void closingAPastRunsWindowLetsGoOfAReportThatDoesNotEnd();
    // Last: the report it lets go of ends on a thread nobody waits for.
    void closingLetsGoOfAReportThatDoesNotEndAndSaysSo();
};

namespace {
enum class Ending { StopButton, StopButtonMidMove, StopButtonHungMove, Alarm, LostPort };

const QByteArray kLooseCriteria = R"({"default": {"median_max_s": 30, "alarms_max": 1000}})";
const QByteArray kStrictCriteria = R"({"default": {"median_max_s": 0.1}})";
const QByteArray kNoTimeouts = R"({"default": {"timeouts_max": 0}})";

QString runTool(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &path) {
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

QJsonObject readJson(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

report::Reporter *reporterOf(const WindowFixture &f) {
    return f.w->findChild<report::Reporter *>();
}

void useCriteria(WindowFixture &f, const QByteArray &json) {
    run::Criteria c;
    QString error;
    if (!json.isEmpty())
        QVERIFY2(run::parseCriteria(json, &c, &error), qPrintable(error));
    f.w->findChild<stats::StatsWindow *>()->setCriteria(c);
}

// A writer of the report files that holds each report until the test lets it go, and tells on
// which thread it ran and how many moves each report held; with writes, it then writes the files.
struct HeldWriter {
    bool writes = false;
    QSemaphore entered;
    QSemaphore gate;
    QSemaphore done;
    std::mutex lock;
    std::vector<quint64> moves;
    std::vector<QThread *> threads;

    report::ReporterOptions options(int closeWaitMs = 10000) {
        report::ReporterOptions o;
        o.closeWaitMs = closeWaitMs;
        o.writeFiles = [this](const run::ReportPaths &paths, const report::ReportInput &in, QString *error) {
            entered.release();
            gate.acquire();
            {
                const std::lock_guard<std::mutex> held(lock);
                moves.push_back(in.table->moves());
                threads.push_back(QThread::currentThread());
            }
            const bool ok = !writes || report::writeReportFiles(paths, in, error);
            done.release();
            return ok;
        };
        return o;
    }
};

// A connected two-hand controller on COM1 and the window's status pump running.
struct Bench {
    explicit Bench(sim::DeviceConfig cfg = {}) : device(*f.port, *f.clock, QStringLiteral("COM1"), cfg) {
        f.w->Tmr_MRun->setEnabled(true);
        f.w->AutoCommOpen();
        f.w->Bt_VerClick(f.w->Bt_Ver);
        f.advance(500);
    }
    void selfTest(qint64 minutes) {
        f.w->Bt_SelfStr1Click(f.w->Bt_SelfStr1);
        f.advance(minutes * 60 * 1000);
    }
    WindowFixture f;
    sim::FakePortController device;
};
} // namespace

void TestReport::initTestCase() {
    for (const char *tool : {"pdftotext", "pdffonts"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            SKIP_WITHOUT_TOOL(
                tool, "poppler-utils (pdftotext, pdffonts) is not installed; tools/deps.sh installs it");
    }
}

void TestReport::aSelfTestThatEndsLeavesItsReportAndRecord_data() {
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QByteArray>("criteria");
    QTest::addColumn<QString>("endedBy");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("verdictLine");
    QTest::newRow("stopped by its button, within the criteria")
        << Ending::StopButton << kLooseCriteria << "button"
        << "pass"
        << "판정: 합격";
    QTest::newRow("stopped by its button, slower than the criteria")
        << Ending::StopButton << kStrictCriteria << "button"
        << "fail"
        << "판정: 불합격";
    QTest::newRow("stopped by its button, no criteria") << Ending::StopButton << QByteArray() << "button"
                                                        << "none"
                                                        << "판정: 판정 없음";
    // The report waits for the move the test left in flight, so the record counts every move.
    QTest::newRow("stopped by its button while a move travels")
        << Ending::StopButtonMidMove << kLooseCriteria << "button"
        << "pass"
        << "판정: 합격";
    // A move that never completes is waited for until its own time-out (60 s by default), so the
    // record counts it as timed out.
    QTest::newRow("stopped by its button while a move hangs")
        << Ending::StopButtonHungMove << kNoTimeouts << "button"
        << "fail"
        << "판정: 불합격";
    QTest::newRow("stopped by an alarm") << Ending::Alarm << kLooseCriteria << "alarm"
                                         << "pass"
                                         << "판정: 합격";
    QTest::newRow("stopped by a lost port") << Ending::LostPort << kStrictCriteria << "port"
                                            << "fail"
                                            << "판정: 불합격";
}

void TestReport::aSelfTestThatEndsLeavesItsReportAndRecord() {
    QFETCH(Ending, ending);
    QFETCH(QByteArray, criteria);
    QFETCH(QString, endedBy);
    QFETCH(QString, verdict);
    QFETCH(QString, verdictLine);
    // Slow moves for the stop in mid-move, so the move is still on its way when the end is seen.
    sim::DeviceConfig cfg;
    if (ending == Ending::StopButtonMidMove)
        cfg.speed = 0.2;
    Bench b(cfg);
    b.f.w->CBox_Ignore->setChecked(false);
    useCriteria(b.f, criteria);
    b.selfTest(3);
    const run::ReportPaths paths = reporterOf(b.f)->paths();
    QVERIFY(!QFile::exists(paths.pdf));
    switch (ending) {
    case Ending::StopButtonMidMove:
        for (int i = 0; i < 1000 && !b.f.w->snapshot().movePending; ++i)
            b.f.advance(20);
        QVERIFY(b.f.w->snapshot().movePending);
        b.f.w->Bt_SelfStopClick(b.f.w->Bt_SelfStop);
        break;
    case Ending::StopButtonHungMove:
        // The move sent next after one completed gets no reply.
        QCOMPARE(b.f.w->selectedTimeOutMs(), 60000);
        for (int i = 0; i < 10000 && b.f.w->snapshot().movePending; ++i)
            b.f.advance(1);
        b.device.device().dropNextReply();
        for (int i = 0; i < 10000 && !b.f.w->snapshot().movePending; ++i)
            b.f.advance(1);
        QVERIFY(b.f.w->snapshot().movePending);
        b.f.w->Bt_SelfStopClick(b.f.w->Bt_SelfStop);
        break;
    case Ending::StopButton:
        b.f.w->Bt_SelfStopClick(b.f.w->Bt_SelfStop);
        break;
    case Ending::Alarm:
        b.device.device().alarm(55);
        break;
    case Ending::LostPort:
        b.device.device().vanish();
        break;
    }
    b.f.advance(3000);
    QVERIFY(!b.f.w->testRunning());
    // A move left without its device ends at its time-out.
    for (int i = 0; i < 200 && b.f.w->snapshot().movePending; ++i)
        b.f.advance(500);
    QVERIFY(!b.f.w->snapshot().movePending);
    QCOMPARE(reporterOf(b.f)->written(), 1);

    QCOMPARE(QFileInfo(paths.pdf).absolutePath(), QFileInfo(b.f.w->logFilePath()).absolutePath());
    QCOMPARE(QFileInfo(paths.pdf).completeBaseName(), QFileInfo(b.f.w->logFilePath()).completeBaseName());
    const QJsonObject r = readJson(paths.json);
    QCOMPARE(r.value(QStringLiteral("verdict")).toString(), verdict);
    QCOMPARE(r.value(QStringLiteral("log")).toString(), QFileInfo(b.f.w->logFilePath()).fileName());
    QCOMPARE(r.value(QStringLiteral("port")).toString(), QStringLiteral("COM1"));
    QVERIFY(!r.value(QStringLiteral("firmware"))[QStringLiteral("sp")].toString().isEmpty());
    const QJsonArray tests = r.value(QStringLiteral("tests")).toArray();
    QCOMPARE(tests.size(), 1);
    QCOMPARE(tests[0][QStringLiteral("kind")].toString(), QStringLiteral("self"));
    QCOMPARE(tests[0][QStringLiteral("ended_by")].toString(), endedBy);
    QCOMPARE(tests[0][QStringLiteral("settings")][QStringLiteral("ignore_alarm")].toBool(), false);
    // Three minutes of test in virtual time, then the time its ending took to be seen.
    const qint64 lasted =
        QDateTime::fromString(tests[0][QStringLiteral("start")].toString(), Qt::ISODateWithMs)
            .msecsTo(QDateTime::fromString(tests[0][QStringLiteral("end")].toString(), Qt::ISODateWithMs));
    QVERIFY2(lasted >= 180000 && lasted <= 183000, qPrintable(QString::number(lasted)));
    const QJsonArray rows = r.value(QStringLiteral("rows")).toArray();
    QVERIFY(rows.size() > 3);
    double moves = 0;
    for (const QJsonValue &row : rows)
        moves += row[QStringLiteral("count")].toDouble();
    QCOMPARE(quint64(moves), b.f.w->findChild<stats::StatsWindow *>()->table().moves());
    if (ending == Ending::Alarm) {
        QCOMPARE(r.value(QStringLiteral("alarms"))[0][QStringLiteral("code")].toInt(), 55);
        QCOMPARE(r.value(QStringLiteral("alarms"))[0][QStringLiteral("count")].toInt(), 1);
    }
    QVERIFY2(pdfText(paths.pdf).contains(verdictLine), qPrintable(pdfText(paths.pdf).left(2000)));
}

void TestReport::theReportShowsItsTextsAsAReaderCopiesThem() {
    sim::DeviceConfig cfg;
    cfg.twoHand = true;
    Bench b(cfg);
    QTest::mouseClick(b.f.w->Sb_Lp, Qt::LeftButton);
    b.f.w->CBox_Ignore->setChecked(true);
    b.f.w->CBox_Random->setChecked(true);
    // A drawing of motions that holds origin 1, whose row the criteria fail.
    b.f.w->seedRandom(1);
    reporterOf(b.f)->deviceIdBox()->setText(QStringLiteral("SN 0042"));
    useCriteria(b.f, R"({"default": {"median_max_s": 30}, "moves": {"1원점": {"median_max_s": 0.01}}})");
    b.selfTest(2);
    // An alarm state of the controller, with time for it to reach the journal between moves.
    b.device.device().alarm(131);
    b.f.advance(20000);
    b.f.w->Bt_SelfStopClick(b.f.w->Bt_SelfStop);
    b.f.advance(2000);

    const run::ReportPaths paths = reporterOf(b.f)->paths();
    const QString text = pdfText(paths.pdf);
    const QString log = QFileInfo(b.f.w->logFilePath()).fileName();
    // Texts with blanks inside, as a reader copies them out.
    for (const QString &expected :
         {QStringLiteral("이동 시간 시험 보고서"), log, QStringLiteral("장치 번호"),
          QStringLiteral("SN 0042"), QStringLiteral("판정: 불합격"), QStringLiteral("불합격 행: 1원점"),
          QStringLiteral("☑ 알람 무시"), QStringLiteral("☑ 랜덤"), QStringLiteral("☐ 자동 재연결"),
          QStringLiteral("131 = ") + rundata::alarmText(131).trimmed(), QStringLiteral("이동 시간 그림"),
          QStringLiteral("시각"), QStringLiteral("Self 테스트 (최대), 정지 버튼으로 종료"),
          QStringLiteral("중앙값 최대 30초"), QStringLiteral("Morvik 버전"), QStringLiteral("작업자"),
          QStringLiteral("검토"), QStringLiteral("승인")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n") + text.left(3000)));
    // The variant the test ran in; it changed before the test, not during it, so no change is
    // told, nor a "(으)로".
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("장비 종류\\s+양손형\\s*\n"))),
             qPrintable(text.left(3000)));
    QVERIFY2(!text.contains(QStringLiteral("바뀜")), qPrintable(text.left(3000)));
    // Every page names the log and its device and says which of how many pages it is.
    const int pages = text.count(QLatin1Char('\f'));
    QVERIFY(pages >= 2);
    for (int n = 1; n <= pages; ++n)
        QVERIFY2(text.contains(QStringLiteral("%1 / %2 쪽").arg(n).arg(pages)),
                 qPrintable(QString::number(n)));
    QVERIFY(text.count(QStringLiteral("장치 번호 SN 0042")) == pages);
    // Every row of the statistics by its name, in the table and over its plot.
    const QJsonArray rows = readJson(paths.json).value(QStringLiteral("rows")).toArray();
    QVERIFY(rows.size() > 3);
    for (const QJsonValue &row : rows)
        QVERIFY2(text.count(row[QStringLiteral("name")].toString()) >= 2,
                 qPrintable(row[QStringLiteral("name")].toString()));

    // The font is in the file, not left to the reader's machine.
    const QString fonts = runTool(QStringLiteral("pdffonts"), {paths.pdf});
    QVERIFY2(fonts.contains(report::reportFontFamily().remove(QLatin1Char(' '))), qPrintable(fonts));
    for (const QString &line : fonts.split(QLatin1Char('\n')).mid(2)) {
        if (!line.trimmed().isEmpty())
            QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));
    }
}

void TestReport::theReportButtonWritesBothFilesAndSaysWhere() {
    Bench b;
    b.f.w->Bt_Org1Click(b.f.w->Bt_Org1);
    b.f.advance(5000);
    report::Reporter *r = reporterOf(b.f);
    QVERIFY(!QFile::exists(r->paths().pdf));
    QTest::mouseClick(r->button(), Qt::LeftButton);
    QVERIFY(r->waitForReports());
    QVERIFY(QFile::exists(r->paths().pdf));
    QVERIFY(QFile::exists(r->paths().json));
    QCOMPARE(r->notice()->toolTip(), QStringLiteral("보고서: ") + QDir::toNativeSeparators(r->paths().pdf));
    QCOMPARE(readJson(r->paths().json).value(QStringLiteral("rows"))[0][QStringLiteral("name")].toString(),
             QStringLiteral("1원점"));
    // A report that cannot be written says so in the same place.
    QVERIFY(QFile::remove(r->paths().json));
    QVERIFY(QDir().mkdir(r->paths().json));
    QVERIFY(!r->write());
    QVERIFY2(r->notice()->toolTip().contains(QDir::toNativeSeparators(r->paths().json)),
             qPrintable(r->notice()->toolTip()));
}

void TestReport::closingWritesAReportOnlyForMovesNotYetInOne() {
    {
        Bench b;
        b.f.w->close();
        QCOMPARE(reporterOf(b.f)->written(), 0);
        QVERIFY(!QFile::exists(reporterOf(b.f)->paths().pdf));
    }
    Bench b;
    b.f.w->Bt_Org1Click(b.f.w->Bt_Org1);
    b.f.advance(5000);
    QVERIFY(reporterOf(b.f)->write());
    b.f.w->Bt_Org1Click(b.f.w->Bt_Org1);
    b.f.advance(5000);
    b.f.w->close();
    QCOMPARE(reporterOf(b.f)->written(), 2);
    QCOMPARE(readJson(reporterOf(b.f)->paths().json)
                 .value(QStringLiteral("rows"))[0][QStringLiteral("count")]
                 .toInt(),
             2);
}

void TestReport::aReportIsWrittenOnItsWorkerWhileTheWindowGoesOn() {
    Bench b;
    HeldWriter writer;
    report::Reporter r(*b.f.w, *b.f.run, nullptr, writer.options());
    b.f.w->Bt_Org1Click(b.f.w->Bt_Org1);
    b.f.advance(5000);
    r.request();
    QCOMPARE(r.pending(), 1);
    QCOMPARE(r.notice()->toolTip(), QStringLiteral("보고서 쓰는 중…"));
    QVERIFY(writer.entered.tryAcquire(1, 60000));
    // The window measures its next move while the report is being written.
    b.f.w->Bt_Org1Click(b.f.w->Bt_Org1);
    b.f.advance(5000);
    QCOMPARE(b.f.run->moves(), quint64(2));
    // Asked for twice more meanwhile: one report waits, made from the newest copy.
    r.request();
    b.f.w->Bt_Org1Click(b.f.w->Bt_Org1);
    b.f.advance(5000);
    r.request();
    QCOMPARE(r.pending(), 2);
    QCOMPARE(r.written(), 0);
    writer.gate.release(2);
    QVERIFY(r.waitForReports());
    QCOMPARE(r.pending(), 0);
    QCOMPARE(r.written(), 2);
    QCOMPARE(writer.moves, (std::vector<quint64>{1, 3}));
    QVERIFY(writer.threads[0] != QThread::currentThread());
    QCOMPARE(r.notice()->toolTip(), QStringLiteral("보고서: ") + QDir::toNativeSeparators(r.paths().pdf));
    // Nothing new since: closing asks for no other report.
    b.f.w->close();
    QCOMPARE(r.written(), 2);
}

void TestReport::closingLetsGoOfAReportThatDoesNotEndAndSaysSo() {
    Bench b;
    HeldWriter writer;
    {
        report::Reporter r(*b.f.w, *b.f.run, nullptr, writer.options(50));
        b.f.w->Bt_Org1Click(b.f.w->Bt_Org1);
        b.f.advance(5000);
        r.request();
        QVERIFY(writer.entered.tryAcquire(1, 60000));
        b.f.w->close();
        QCOMPARE(r.pending(), 0);
        QCOMPARE(r.written(), 0);
        const QString said = QStringLiteral("보고서 쓰기가 1초 안에 끝나지 않아 기다리지 않고 닫음");
        QCOMPARE(r.notice()->toolTip(), said);
        QVERIFY2(b.f.statusLines().last().endsWith(said), qPrintable(b.f.statusLines().last()));
        QVERIFY(b.f.logLines().last().endsWith(said));
    }
    // The report let go of ends by itself later, with nothing left to hear of it.
    writer.gate.release();
    QVERIFY(writer.done.tryAcquire(1, 60000));
}

void TestReport::aTestEndedBesideItsTimersIsRecordedAsItEnded_data() {
    QTest::addColumn<bool>("portAway"); // the test waits paused for its port (reconnection on)
    QTest::addColumn<bool>("close");    // the program is closed, else the stop button pressed
    QTest::addColumn<QString>("endedBy");
    QTest::addColumn<QString>("endText");
    QTest::newRow("closed mid-test") << false << true << "closed"
                                     << "프로그램 종료";
    QTest::newRow("stopped while its port is away") << true << false << "button"
                                                    << "정지 버튼으로 종료";
    QTest::newRow("closed while its port is away") << true << true << "closed"
                                                   << "프로그램 종료";
}

void TestReport::aTestEndedBesideItsTimersIsRecordedAsItEnded() {
    QFETCH(bool, portAway);
    QFETCH(bool, close);
    QFETCH(QString, endedBy);
    QFETCH(QString, endText);
    Bench b;
    b.f.reconnector->checkBox()->setChecked(portAway);
    b.selfTest(1);
    if (portAway) {
        b.device.device().vanish();
        b.f.advance(3000);
        QVERIFY(b.f.w->testsPaused());
    }
    const qint64 endedAt = b.f.run->nowMs();
    if (close)
        b.f.w->close();
    else
        b.f.w->Bt_SelfStopClick(b.f.w->Bt_SelfStop);
    // Told in the window's next turn (a millisecond of virtual time), not at the run's next look a
    // second later.
    b.f.advance(1);
    QCOMPARE(reporterOf(b.f)->written(), 1);

    const run::ReportPaths paths = reporterOf(b.f)->paths();
    const QJsonArray tests = readJson(paths.json).value(QStringLiteral("tests")).toArray();
    QCOMPARE(tests.size(), 1);
    QCOMPARE(tests[0][QStringLiteral("ended_by")].toString(), endedBy);
    const qint64 end = QDateTime::fromString(tests[0][QStringLiteral("end")].toString(), Qt::ISODateWithMs)
                           .toMSecsSinceEpoch();
    QVERIFY2(end >= endedAt && end <= endedAt + 1, qPrintable(QString::number(end - endedAt)));
    const QString text = pdfText(paths.pdf);
    QVERIFY2(text.contains(QStringLiteral("Self 테스트 (최대), ") + endText), qPrintable(text.left(3000)));
    QVERIFY2(!text.contains(QStringLiteral("진행 중")), qPrintable(text.left(3000)));
}

void TestReport::theWindowsRecordAndTheReportCommandAgree_data() {
    QTest::addColumn<bool>("renamed");
    // "초기화" mid-run: the statistics window shows the moves from then on, the run keeps them all.
    QTest::newRow("statistics reset mid-run") << false;
    // "파일 이름" mid-run: the moves from then on go to a move file of the new name.
    QTest::newRow("log renamed mid-run") << true;
}

void TestReport::theWindowsRecordAndTheReportCommandAgree() {
    QFETCH(bool, renamed);
    Bench b;
    useCriteria(b.f, R"({"default": {"median_max_s": 30, "timeouts_max": 0}})");
    b.selfTest(2);
    if (renamed)
        _LOG_FILE = QStringLiteral("Run02");
    else
        b.f.stats->resetCounts();
    b.device.device().dropNextReply();
    b.f.advance(2 * 60 * 1000);
    b.f.w->Bt_SelfStopClick(b.f.w->Bt_SelfStop);
    for (int i = 0; i < 200 && b.f.w->snapshot().movePending; ++i)
        b.f.advance(500);
    b.f.advance(3000);
    QCOMPARE(reporterOf(b.f)->written(), 1);
    if (!renamed)
        QVERIFY(b.f.stats->table().moves() < b.f.run->moves());

    const run::ReportPaths paths = reporterOf(b.f)->paths();
    const QJsonObject window = readJson(paths.json);
    QTemporaryDir out;
    QStringList complaints;
    const QString criteriaPath = out.filePath(QStringLiteral("limits.json"));
    QFile limits(criteriaPath);
    QVERIFY(limits.open(QIODevice::WriteOnly));
    limits.write(R"({"default": {"median_max_s": 30, "timeouts_max": 0}})");
    limits.close();
    report::ReportCommand cmd;
    cmd.moveFile = rundata::csvPathForLog(b.f.w->logFilePath());
    cmd.criteriaFile = criteriaPath;
    cmd.output = out.filePath(QStringLiteral("again.pdf"));
    const int rc = report::runReportCommand(cmd, [&](const QString &c) { complaints << c; });
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints.join(QLatin1Char('\n'))));
    const QJsonObject again = readJson(report::recordPathForPdf(cmd.output));

    QCOMPARE(again.value(QStringLiteral("verdict")), window.value(QStringLiteral("verdict")));
    QCOMPARE(again.value(QStringLiteral("moves_by_source")), window.value(QStringLiteral("moves_by_source")));
    QCOMPARE(rc, report::exitStatusOf(
                     window.value(QStringLiteral("verdict")).toString() == QStringLiteral("fail")
                         ? run::Verdict::Fail
                     : window.value(QStringLiteral("verdict")).toString() == QStringLiteral("pass")
                         ? run::Verdict::Pass
                         : run::Verdict::None));
    const QJsonArray rows = window.value(QStringLiteral("rows")).toArray();
    const QJsonArray rowsAgain = again.value(QStringLiteral("rows")).toArray();
    QCOMPARE(rowsAgain.size(), rows.size());
    QVERIFY(rows.size() > 3);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        for (const char *field : {"name", "count", "done", "min_s", "median_s", "p99_s", "max_s", "mean_s",
                                  "timeouts", "alarms", "verdict", "reasons"})
            QVERIFY2(rowsAgain[i][QLatin1String(field)] == rows[i][QLatin1String(field)],
                     qPrintable(rows[i][QStringLiteral("name")].toString() + QLatin1Char(' ') +
                                QLatin1String(field)));
    }
}

void TestReport::thePastRunsReportButtonWritesBesideItsMoveFileAndReplacesNothing() {
    Bench b;
    b.selfTest(1);
    b.f.w->Bt_SelfStopClick(b.f.w->Bt_SelfStop);
    b.f.advance(3000);
    const run::ReportPaths run = reporterOf(b.f)->paths();
    QCOMPARE(reporterOf(b.f)->written(), 1);
    QFile recordFile(run.json);
    QVERIFY(recordFile.open(QIODevice::ReadOnly));
    const QByteArray recordBefore = recordFile.readAll();
    recordFile.close();
    const QString csv = rundata::csvPathForLog(b.f.w->logFilePath());

    // The past run opened alone, judged by criteria typed in its window.
    stats::StatsWindow past;
    auto *reporter = new report::FileReporter(past);
    QString error;
    QVERIFY2(past.openFile(csv, &error), qPrintable(error));
    run::Criteria criteria;
    QVERIFY(run::parseCriteria(R"({"default": {"median_max_s": 0.001}})", &criteria, &error));
    past.setCriteria(criteria);
    QTest::mouseClick(reporter->button(), Qt::LeftButton);
    QVERIFY(reporter->waitForReports());
    const run::ReportPaths written = run::reportPathsForPastRun(csv);
    QCOMPARE(QFileInfo(written.pdf).absolutePath(), QFileInfo(csv).absolutePath());
    QVERIFY(QFile::exists(written.pdf));
    const QJsonObject again = readJson(written.json);
    QCOMPARE(again.value(QStringLiteral("verdict")).toString(), QStringLiteral("fail"));
    QCOMPARE(again.value(QStringLiteral("rows")).toArray().size(),
             readJson(run.json).value(QStringLiteral("rows")).toArray().size());
    // The run's own record lends its facts and is left as it was.
    QCOMPARE(again.value(QStringLiteral("tests")).toArray().size(), 1);
    QVERIFY(recordFile.open(QIODevice::ReadOnly));
    QCOMPARE(recordFile.readAll(), recordBefore);
    recordFile.close();
    // The whole path, selectable, not cut short.
    QCOMPARE(reporter->notice()->text(), QStringLiteral("보고서: ") + QDir::toNativeSeparators(written.pdf));
    QVERIFY(reporter->notice()->isReadOnly());

    // A past run opened by "불러오기" in the live statistics window has the same button.
    stats::StatsWindow *opened = b.f.stats->openInNewWindow(csv);
    QVERIFY(opened);
    auto *openedReporter = opened->findChild<report::FileReporter *>();
    QVERIFY(openedReporter);
    QCOMPARE(openedReporter->button()->text(), QStringLiteral("보고서"));
    QVERIFY(openedReporter->write());
    delete opened;

    // A move file gone since it was opened is refused as --report refuses it, in one line.
    QVERIFY(QFile::remove(written.pdf));
    QVERIFY(QFile::remove(written.json));
    QVERIFY(QFile::rename(csv, csv + QStringLiteral(".away")));
    QVERIFY(!reporter->write());
    QVERIFY(!QFile::exists(written.pdf));
    QVERIFY(!QFile::exists(written.json));
    QVERIFY2(reporter->notice()->text().contains(QDir::toNativeSeparators(csv)),
             qPrintable(reporter->notice()->text()));
    QVERIFY(!reporter->notice()->text().contains(QLatin1Char('\n')));
}

void TestReport::aPastRunsReportsAreWrittenInTurnAndClosingWaitsForThem() {
    Bench b;
    b.f.w->Bt_Org1Click(b.f.w->Bt_Org1);
    b.f.advance(5000);
    const QString csv = rundata::csvPathForLog(b.f.w->logFilePath());
    const run::ReportPaths paths = run::reportPathsForPastRun(csv);
    HeldWriter writer;
    writer.writes = true;
    stats::StatsWindow past;
    auto *reporter = new report::FileReporter(past, QString(), writer.options());
    QString error;
    QVERIFY2(past.openFile(csv, &error), qPrintable(error));
    past.show();
    const auto judgeBy = [&](const QByteArray &json) {
        run::Criteria c;
        QVERIFY2(run::parseCriteria(json, &c, &error), qPrintable(error));
        past.setCriteria(c);
    };

    QTest::mouseClick(reporter->button(), Qt::LeftButton);
    QCOMPARE(reporter->notice()->text(), QStringLiteral("보고서 쓰는 중…"));
    QVERIFY(writer.entered.tryAcquire(1, 60000));
    // Asked for twice more while the first is written, each time judged otherwise: one waits its
    // turn, and it is the newest.
    judgeBy(kLooseCriteria);
    QTest::mouseClick(reporter->button(), Qt::LeftButton);
    judgeBy(kStrictCriteria);
    QTest::mouseClick(reporter->button(), Qt::LeftButton);
    QCOMPARE(reporter->pending(), 2);
    QVERIFY(!QFile::exists(paths.pdf));
    // Closing while they are written waits for both.
    writer.gate.release(2);
    QVERIFY(past.close());
    QCOMPARE(reporter->pending(), 0);
    QCOMPARE(writer.moves.size(), std::size_t(2));
    QVERIFY(writer.threads[0] != QThread::currentThread());
    QCOMPARE(readJson(paths.json).value(QStringLiteral("verdict")).toString(), QStringLiteral("fail"));
    QVERIFY2(pdfText(paths.pdf).contains(QStringLiteral("1원점")), qPrintable(pdfText(paths.pdf).left(2000)));
    QCOMPARE(reporter->notice()->text(), QStringLiteral("보고서: ") + QDir::toNativeSeparators(paths.pdf));
}

void TestReport::closingAPastRunsWindowLetsGoOfAReportThatDoesNotEnd() {
    Bench b;
    b.f.w->Bt_Org1Click(b.f.w->Bt_Org1);
    b.f.advance(5000);
    const QString csv = rundata::csvPathForLog(b.f.w->logFilePath());
    HeldWriter writer;
    writer.writes = true;
    {
        stats::StatsWindow past;
        auto *reporter = new report::FileReporter(past, QString(), writer.options(50));
        QSignalSpy said(reporter, &report::FileReporter::lettingGo);
        QString error;
        QVERIFY2(past.openFile(csv, &error), qPrintable(error));
        past.show();
        reporter->request();
        QVERIFY(writer.entered.tryAcquire(1, 60000));
        QVERIFY(past.close());
        QCOMPARE(reporter->pending(), 0);
        const QString text = QStringLiteral("보고서 쓰기가 1초 안에 끝나지 않아 기다리지 않고 닫음");
        QCOMPARE(reporter->notice()->text(), text);
        QCOMPARE(said.size(), 1);
        QCOMPARE(said[0][0].toString(), text);
    }
    // The report let go of ends by itself, its files whole, with nobody left to hear of it.
    writer.gate.release();
    QVERIFY(writer.done.tryAcquire(1, 60000));
    QVERIFY(!readJson(run::reportPathsForPastRun(csv).json).isEmpty());
}

void TestReport::theOperatorIsTheLiveRunsForEveryView() {
    Bench b;
    b.f.w->Bt_Org1Click(b.f.w->Bt_Org1);
    b.f.advance(5000);
    QLineEdit *box = reporterOf(b.f)->operatorBox();
    QVERIFY(box);
    QCOMPARE(box->objectName(), QStringLiteral("Ed_Operator"));
    box->setText(QStringLiteral(" 김 반장 "));
    QCOMPARE(b.f.run->facts().operatorName, QStringLiteral("김 반장"));
    QVERIFY(reporterOf(b.f)->write());
    const run::ReportPaths paths = reporterOf(b.f)->paths();
    QCOMPARE(readJson(paths.json).value(QStringLiteral("operator")).toString(), QStringLiteral("김 반장"));
    const QString text = pdfText(paths.pdf);
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("작업자\\s+김 반장"))),
             qPrintable(text.left(2000)));
}

void TestReport::aMillionMovesMakeAReportOfAtMostTwoMegabytes() {
    QTemporaryDir dir;
    rundata::MoveTable table;
    // Forty rows of 25,000 moves over thirty days, with noise.
    quint32 seed = 1;
    for (int i = 0; i < 1000000; ++i) {
        MoveRecord m;
        m.kind = rundata::MoveKind::Motion;
        m.name = QStringLiteral("모션(%1, 7, 0, 0)").arg(i % 40);
        m.boxes[3] = QStringLiteral("R");
        m.sinceStartSeconds = i * 2.6;
        seed = seed * 1664525u + 1013904223u;
        m.travelSeconds = 1.0 + (i % 40) * 0.01 + (seed >> 8) / double(1 << 24) * 0.2;
        table.add(m);
    }
    run::RunFacts facts;
    facts.log = QStringLiteral("M261216_070907.TXT");
    const run::Criteria criteria;
    const run::Judged judged = run::judgeTable(table, criteria);
    report::ReportInput in;
    in.facts = &facts;
    in.judged = &judged;
    in.criteria = &criteria;
    in.table = &table;
    const QString path = dir.filePath(QStringLiteral("million.pdf"));
    QString error;
    QVERIFY2(report::writePdf(path, in, &error), qPrintable(error));
    QVERIFY2(QFileInfo(path).size() <= 2 * 1024 * 1024, qPrintable(QString::number(QFileInfo(path).size())));
    QCOMPARE(pdfText(path).count(table.row(39).name), 2);
    if (qEnvironmentVariableIsSet("MORVIK_KEEP_REPORT"))
        QFile::copy(path, qEnvironmentVariable("MORVIK_KEEP_REPORT"));
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
