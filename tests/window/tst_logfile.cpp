// The log file as bytes, its failures, renaming it through the dialog, and clearing the lists.
#include "func/func.h"
#include "journal/logname.h"
#include "platform/clock.h"
#include "remote/pagedata.h"
#include "remote/scrape.h"
#include "run/liverun.h"
#include "rundata/wholelines.h"
#include "stats/csvwriter.h"
#include "stats/statswindow.h"
#include "support/bytes.h"
#include "support/loglocks.h"
#include "support/windowfixture.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Checks the window's log file from the outside: the tests act through the window and its name
// dialog, then compare the bytes on disk, the notice in panel 2, the log name's colour and the
// failure counters. Qt Test runs the private slots in order of declaration, and each test body
// builds its own WindowFixture. The log's folder and name are the shared _LOG_DIR and _LOG_FILE,
// which some tests set directly to make writing fail or to choose a starting name. The last test
// limits the room for appending instead, and follows the failure counts into the statistics
// window, the status JSON and the scrape text.
class TestLogFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linesAreAppendedInOrderEachEndingInCrLf();
    void unwritableLogShowsFailureAndTheNextLineTriesAgain();
    void anotherJournalFileReportsItsFailureOnceWithoutTouchingTheLogName();
    // A slot ending in _data is not a test of its own: Qt Test calls it for the table of the slot
    // with the same name, then runs that slot once per row.
    void dialogRenamesTheLogOnlyWithOkAndAName_data();
    void dialogRenamesTheLogOnlyWithOkAndAName();
    void nameTakesOnlyLettersDigitsAndTheAutomaticUnderscore_data();
    void nameTakesOnlyLettersDigitsAndTheAutomaticUnderscore();
    void automaticNameIsStampedAndAccepted();
    void numberedStartupNameSurvivesTheDialog_data();
    void numberedStartupNameSurvivesTheDialog();
    void nameAnotherRunningProgramHoldsIsRefusedInTheDialog();
    void clearButtonsEmptyTheirOwnListOnly();
    void aFullDiskNeverLeavesHalfALineAndEveryViewCountsWhatWasNotWritten();
};

namespace {
// A file that cannot be opened gives the same empty array as an empty file. It is opened without
// the Text flag, so CR LF arrives as the two bytes on disk.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// WriteOnly truncates, so earlier content is replaced. The QFile closes on return, which puts the
// bytes on disk before the window opens the same path. A failing QVERIFY leaves only this helper;
// the calling test carries on, marked as failed.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Types text key by key as a keyboard would deliver it, Korean included.
void typeInto(QWidget *w, const QString &text) {
    // Each character is its own press and release, so a refused one drops out alone and the rest
    // still arrive. The key code is unknown, which leaves the text of the event to say what was
    // typed.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
} // namespace

// Status and time lines share one file in the order of the calls, behind what was already there.
// An empty line is still a line: it adds a bare CR LF.
void TestLogFile::linesAreAppendedInOrderEachEndingInCrLf() {
    WindowFixture f;
    writeFile(f.w->logFilePath(), "earlier\r\n");
    f.w->addStatusLine(QStringLiteral("status 1"));
    f.w->addTimeLine(QStringLiteral("time 1"));
    f.w->addStatusLine(QString());
    QCOMPARE(f.logBytes(), QByteArray("earlier\r\nstatus 1\r\ntime 1\r\n\r\n"));
#ifndef Q_OS_WIN
    // The system encoding here is UTF-8, with no byte-order mark.
    f.w->addTimeLine(QStringLiteral("모션 이동"));
    // The CR LF at the front ends the previous line, so a byte-order mark before the first
    // syllable would break the match. Each syllable takes three bytes, for example eb aa a8 for
    // the first.
    QVERIFY(f.logBytes().endsWith("\r\n\xeb\xaa\xa8\xec\x85\x98 \xec\x9d\xb4\xeb\x8f\x99\r\n"));
#endif
}

// Walks through failing, still failing, recovering and failing anew. The panel text is given when
// failing starts, while the colour of the name lasts as long as the failure does.
void TestLogFile::unwritableLogShowsFailureAndTheNextLineTriesAgain() {
    WindowFixture f;
    const QString goodDir = _LOG_DIR;
    const QString blocker = f.dir.filePath(QStringLiteral("blocker"));
    writeFile(blocker, "a regular file");
    // A folder cannot exist below a regular file, so opening the log fails here whatever rights
    // the user has.
    _LOG_DIR = blocker + QStringLiteral("/Log");
    f.w->addStatusLine(QStringLiteral("lost"));
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 로그 파일 저장 실패"));
    // The list on screen takes the line even though the file did not.
    QCOMPARE(f.statusLines(), QStringList({"lost"}));
    QVERIFY(f.w->La_logfile->styleSheet().contains(QStringLiteral("color")));

    // While it keeps failing the outcome texts show as usual; the name stays red.
    f.connect();
    f.receive(bytes({'S', 'R', 'O', 0, 'B', 'E'}));
    // The timer pass handles the received reply; its success text replaces the failure notice
    // because this is not a new failure.
    f.w->Tmr_MRunTimer(nullptr);
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 상태 읽기 성공"));
    QVERIFY(f.w->La_logfile->styleSheet().contains(QStringLiteral("color")));
    // One failure is the line "lost", the other a line logged while connecting and handling the
    // reply. That second line is also why three lines are expected after recovery.
    QCOMPARE(f.w->logFailures(), quint64(2));

    _LOG_DIR = goodDir;
    // Emptied first, so that the later check shows a good write puts no text of its own in the
    // panel.
    f.w->SetPanel(2, QString());
    f.w->addStatusLine(QStringLiteral("kept"));
    // The lines that could not be written were kept, and go first, in order, once it can be.
    QCOMPARE(f.logLines().size(), 3);
    QCOMPARE(f.logLines().constFirst(), QStringLiteral("lost"));
    QCOMPARE(f.logLines().constLast(), QStringLiteral("kept"));
    QCOMPARE(f.logMismatch(), QString());
    QCOMPARE(f.w->logLinesNotWritten().waiting, quint64(0));
    QCOMPARE(f.w->Panel(2), QString());
    QVERIFY(f.w->La_logfile->styleSheet().isEmpty());

    // Failing anew after a good write is said again, and a reply drained in the same pass does
    // not hide it behind its success text.
    _LOG_DIR = blocker + QStringLiteral("/Log");
    f.receive(bytes({'S', 'R', 'O', 0, 'B', 'E'}));
    f.w->Tmr_MRunTimer(nullptr);
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 로그 파일 저장 실패"));
    QVERIFY(f.w->La_logfile->styleSheet().contains(QStringLiteral("color")));
    _LOG_DIR = goodDir;
}

// Calls reportJournalWrite directly, so no CSV file is needed. The notice belongs to the change
// from good to failing, remembered per path: a repeated failure is silent, and only a success for
// the same path makes the next failure speak again.
void TestLogFile::anotherJournalFileReportsItsFailureOnceWithoutTouchingTheLogName() {
    WindowFixture f;
    const QString csv = f.dir.filePath(QStringLiteral("beside.csv"));
    f.w->reportJournalWrite(false, csv);
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 로그 파일 저장 실패"));
    QVERIFY(f.w->La_logfile->styleSheet().isEmpty());
    // A different text is put in the panel so that an unwanted second notice would show by
    // overwriting it.
    f.w->SetPanel(2, QStringLiteral(" 모션 이동 성공"));
    f.w->reportJournalWrite(false, csv);
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 모션 이동 성공"));
    // The log file's own state is its own: a good log line does not clear the other file's.
    f.w->addStatusLine(QStringLiteral("kept"));
    f.w->reportJournalWrite(false, csv);
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 모션 이동 성공"));
    // This success ends the failing state of the CSV path, so the next false counts as a new
    // failure.
    f.w->reportJournalWrite(true, csv);
    f.w->reportJournalWrite(false, csv);
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 로그 파일 저장 실패"));
}

// The rows separate the two conditions: OK without a name and a name without OK must both leave
// the old name.
void TestLogFile::dialogRenamesTheLogOnlyWithOkAndAName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("OK with Run01") << "Run01" << true << true;
    QTest::newRow("OK with an empty name") << "" << true << false;
    QTest::newRow("Cancel with Run01") << "Run01" << false << false;
}

void TestLogFile::dialogRenamesTheLogOnlyWithOkAndAName() {
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(bool, renamed);
    WindowFixture f;
    TFmLogName *dlg = f.w->FmLogName;
    const QString oldName = _LOG_FILE;
    const QString newPath = QDir(_LOG_DIR).filePath(QStringLiteral("Run01.TXT"));
    // The target exists beforehand, which shows that renaming to it appends to the file and does
    // not replace it.
    writeFile(newPath, "before\r\n");

    QString shownAtOpen;
    // The click on Bt_LogFile does not return until the dialog closes, so the input is queued
    // first and runs from the dialog's own event loop. The captured locals are still alive then,
    // as this function is waiting in that click.
    QTimer::singleShot(0, dlg, [&] {
        shownAtOpen = dlg->Edit1->text();
        dlg->Edit1->clear();
        typeInto(dlg->Edit1, typed);
        (ok ? dlg->BitBtn1 : dlg->BitBtn2)->click();
    });
    f.w->Bt_LogFileClick(f.w->Bt_LogFile);
    QCOMPARE(shownAtOpen, oldName);

    // Written after the dialog has closed, so the file that receives this line shows which name is
    // in use.
    f.w->addStatusLine(QStringLiteral("next"));
    QCOMPARE(_LOG_FILE, renamed ? QStringLiteral("Run01") : oldName);
    QCOMPARE(f.w->La_logfile->text(), _LOG_FILE + QStringLiteral(".TXT"));
    QCOMPARE(fileBytes(newPath), renamed ? QByteArray("before\r\nnext\r\n") : QByteArray("before\r\n"));
}

// Typing is judged per character, pasting as a whole: of the seven typed characters in the second
// row only x gets in, while a pasted "a\b" adds nothing, not even its letters. An underscore is
// refused from the keyboard but accepted from the clipboard.
void TestLogFile::nameTakesOnlyLettersDigitsAndTheAutomaticUnderscore_data() {
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("result");
    QTest::newRow("typed letters and digits") << false << "Run01"
                                              << "LogRun01";
    QTest::newRow("typed underscore, dash, dot, blank, slash") << false << "_-. /\\x"
                                                               << "Logx";
    QTest::newRow("typed Korean") << false << "가나"
                                  << "Log";
    QTest::newRow("pasted name with underscore") << true << "_01"
                                                 << "Log_01";
    QTest::newRow("pasted parent folder") << true << "../x"
                                          << "Log";
    QTest::newRow("pasted backslash") << true << "a\\b"
                                      << "Log";
    QTest::newRow("pasted Korean") << true << "가나"
                                   << "Log";
}

void TestLogFile::nameTakesOnlyLettersDigitsAndTheAutomaticUnderscore() {
    QFETCH(bool, pasted);
    QFETCH(QString, input);
    QFETCH(QString, result);
    WindowFixture f;
    TFmLogName *dlg = f.w->FmLogName;
    // Set before show(), because the box takes its text from the current name on opening; the
    // expected results therefore begin with "Log".
    _LOG_FILE = QStringLiteral("Log");
    dlg->show();
    if (pasted) {
        QGuiApplication::clipboard()->setText(input);
        // Reading the text back finds platforms where the clipboard does not work; the row is then
        // skipped, not failed.
        if (QGuiApplication::clipboard()->text() != input)
            QSKIP("this platform has no clipboard");
        // Moves the cursor to the end with nothing selected, so the paste adds to "Log" and does
        // not replace it.
        dlg->Edit1->end(false);
        dlg->Edit1->paste();
    } else {
        typeInto(dlg->Edit1, input);
    }
    QCOMPARE(dlg->Edit1->text(), result);
    dlg->reject();
}

void TestLogFile::automaticNameIsStampedAndAccepted() {
    WindowFixture f;
    TFmLogName *dlg = f.w->FmLogName;
    dlg->show();
    dlg->BitBtn3->click();
    // M, six digits, an underscore and six digits make 14 characters, which fits the limit of 15.
    // The anchors rule out anything before or after.
    QVERIFY(QRegularExpression(QStringLiteral("^M\\d{6}_\\d{6}$")).match(dlg->Edit1->text()).hasMatch());
    // The name holds an underscore that the keyboard could not enter, yet the box must count it as
    // valid.
    QVERIFY(dlg->Edit1->hasAcceptableInput());
    dlg->reject();
}

void TestLogFile::numberedStartupNameSurvivesTheDialog_data() {
    QTest::addColumn<QStringList>("keys"); // typed into the box as it opened ("<bs>": backspace)
    QTest::addColumn<QString>("box");      // what the box then holds
    QTest::addColumn<QString>("name");     // the run's name after "확인"
    // This name has 16 characters, one over the limit for typed names. It may stay as it is, but x
    // cannot be added. One backspace leaves 15, so the 3 is refused. The 17 letters of the last
    // row are cut after O, the fifteenth.
    const QString numbered = QStringLiteral("M260305_140709_2");
    QTest::newRow("confirmed as shown keeps it") << QStringList() << numbered << numbered;
    QTest::newRow("typing at its end is held to the rule") << QStringList{"x"} << numbered << numbered;
    QTest::newRow("shortened, it cannot grow past 15 again")
        << QStringList{"<bs>", "3"} << QStringLiteral("M260305_140709_") << QStringLiteral("M260305_140709_");
    QTest::newRow("a typed name keeps to 15 characters")
        << QStringList{"<clear>", "ABCDEFGHIJKLMNOPQ"} << QStringLiteral("ABCDEFGHIJKLMNO")
        << QStringLiteral("ABCDEFGHIJKLMNO");
}

void TestLogFile::numberedStartupNameSurvivesTheDialog() {
    QFETCH(QStringList, keys);
    QFETCH(QString, box);
    QFETCH(QString, name);
    WindowFixture f;
    // Another program started in the same second holds the plain name; this run has the next form.
    const QString numbered = QStringLiteral("M260305_140709_2");
    _LOG_FILE = numbered;
    f.w->La_logfile->setText(numbered + QStringLiteral(".TXT"));
    TFmLogName *dlg = f.w->FmLogName;
    // Values are collected inside the callback and compared after the dialog has closed. A failing
    // check in the lambda would return before the click on OK and leave the dialog waiting.
    QString shownAtOpen, boxBeforeOk;
    QTimer::singleShot(0, dlg, [&] {
        shownAtOpen = dlg->Edit1->text();
        // The box opens with the cursor at the end and nothing selected, so a backspace removes
        // just the final 2.
        for (const QString &k : keys) {
            if (k == QLatin1String("<bs>"))
                QTest::keyClick(dlg->Edit1, Qt::Key_Backspace);
            else if (k == QLatin1String("<clear>"))
                dlg->Edit1->clear();
            else
                typeInto(dlg->Edit1, k);
        }
        boxBeforeOk = dlg->Edit1->text();
        dlg->BitBtn1->click();
    });
    f.w->Bt_LogFileClick(f.w->Bt_LogFile);
    QCOMPARE(shownAtOpen, numbered);
    QCOMPARE(boxBeforeOk, box);
    QCOMPARE(_LOG_FILE, name);
    QCOMPARE(f.w->La_logfile->text(), name + QStringLiteral(".TXT"));
    f.w->addStatusLine(QStringLiteral("next"));
    QCOMPARE(fileBytes(QDir(_LOG_DIR).filePath(name + QStringLiteral(".TXT"))), QByteArray("next\r\n"));
}

// A name is held through a lock file beside the log. Taking a new name must fail while another
// holder lives, and must release the old name once it succeeds.
void TestLogFile::nameAnotherRunningProgramHoldsIsRefusedInTheDialog() {
    WindowFixture f;
    TFmLogName *dlg = f.w->FmLogName;
    const QString startName = _LOG_FILE;
    // The window already holds its start-up name before the dialog is used.
    QVERIFY(QFile::exists(logLockPath(_LOG_DIR, startName)));
    // Another running program writes under SN0123; one that crashed left its lock behind.
    QLockFile other(logLockPath(_LOG_DIR, QStringLiteral("SN0123")));
    // A second QLockFile object conflicts even within one process, so no other program has to be
    // started. The timeout of 0 means it does not wait.
    QVERIFY(other.tryLock(0));
    const QString crashed = logLockPath(_LOG_DIR, QStringLiteral("M260101_000000"));
    QVERIFY(writeStaleLogLock(crashed));

    bool openAfterRefusal = false;
    QString said, nameAfterRefusal, saidAfterTyping;
    QTimer::singleShot(0, dlg, [&] {
        dlg->Edit1->clear();
        typeInto(dlg->Edit1, QStringLiteral("SN0123"));
        dlg->BitBtn1->click();
        // Read straight after the click: a refused OK must keep the dialog open and leave
        // _LOG_FILE alone, so another name can be tried in the same dialog.
        openAfterRefusal = dlg->isVisible();
        said = dlg->lblNameRule->text();
        nameAfterRefusal = _LOG_FILE;
        dlg->Edit1->clear();
        typeInto(dlg->Edit1, QStringLiteral("SN0124"));
        // Typing again replaces the refusal with the usual rule text.
        saidAfterTyping = dlg->lblNameRule->text();
        dlg->BitBtn1->click();
    });
    f.w->Bt_LogFileClick(f.w->Bt_LogFile);
    QVERIFY(openAfterRefusal);
    QCOMPARE(said, QStringLiteral("실행 중인 다른 Morvik이 쓰는 이름입니다"));
    QCOMPARE(nameAfterRefusal, startName);
    QCOMPARE(saidAfterTyping, QStringLiteral("영문자·숫자·_ 만, 최대 15자 (_ 는 자동 설정·붙여넣기로)"));
    QCOMPARE(_LOG_FILE, QStringLiteral("SN0124"));
    f.w->addStatusLine(QStringLiteral("mine"));
    // The refused name must not have produced a log file either.
    QVERIFY(!QFile::exists(QDir(_LOG_DIR).filePath(QStringLiteral("SN0123.TXT"))));
    // The run holds its new name and has let the start-up name go; the crashed run's lock is gone.
    QVERIFY(QFile::exists(logLockPath(_LOG_DIR, QStringLiteral("SN0124"))));
    QVERIFY(!QFile::exists(logLockPath(_LOG_DIR, startName)));
    QVERIFY(!QFile::exists(crashed));

    // Once the other program has ended, the name is free.
    other.unlock();
    // A single-shot timer fires once, so the second opening of the dialog needs its own.
    QTimer::singleShot(0, dlg, [&] {
        dlg->Edit1->clear();
        typeInto(dlg->Edit1, QStringLiteral("SN0123"));
        dlg->BitBtn1->click();
    });
    f.w->Bt_LogFileClick(f.w->Bt_LogFile);
    QCOMPARE(_LOG_FILE, QStringLiteral("SN0123"));
    QVERIFY(QFile::exists(logLockPath(_LOG_DIR, QStringLiteral("SN0123"))));
    // Changing names again passes the hold on: SN0123 is taken and SN0124 is let go.
    QVERIFY(!QFile::exists(logLockPath(_LOG_DIR, QStringLiteral("SN0124"))));
}

void TestLogFile::clearButtonsEmptyTheirOwnListOnly() {
    WindowFixture f;
    f.w->addStatusLine(QStringLiteral("status"));
    f.w->addTimeLine(QStringLiteral("time"));
    // Kept for comparison, because clearing a list concerns the screen only and must leave the
    // file byte for byte the same.
    const QByteArray logged = f.logBytes();

    // This is the window's own BitBtn1, not the OK button of the same name in the dialog.
    f.w->BitBtn1->click();
    QCOMPARE(f.statusLines(), QStringList());
    QCOMPARE(f.timeLines(), QStringList({"time"}));

    f.w->BitBtn2->click();
    QCOMPARE(f.timeLines(), QStringList());
    QCOMPARE(f.logBytes(), logged);
}

// Runs both files through good writing, a full disk and recovery. While the disk is full, the same
// counts must appear in the window, the live run, the statistics summary, the JSON and the scrape.
void TestLogFile::aFullDiskNeverLeavesHalfALineAndEveryViewCountsWhatWasNotWritten() {
    WindowFixture f;
    f.stats->show();
    // The disk: room for so many more bytes (negative: as much as is written), for both files.
    qint64 room = -1;
    // The hook is asked how many bytes of a write fit. With room at 5, a request for 28 bytes gets
    // 5 and leaves 0, so later requests get nothing until room is set back to -1.
    rundata::setAppendRoom([&room](const QString &, qint64 size) {
        const qint64 taken = room < 0 ? size : qMin(room, size);
        if (room >= 0)
            room -= taken;
        return taken;
    });
    // Set up before the first good writes, so the count of signals further down also shows that
    // those writes sent none.
    QSignalSpy told(f.w.get(), &TFmMain::linesNotWritten);
    MoveRecord move;
    move.kind = rundata::MoveKind::Origin1;
    move.name = QStringLiteral("1원점");
    move.writtenMs = platform::wallClockMs();
    move.travelSeconds = 1.25;
    f.w->addStatusLine(QStringLiteral("first"));
    f.moveFile->write(move);
    // The baseline for the move file: after a failed write it must be back to exactly these bytes.
    const QByteArray moves = fileBytes(f.moveFile->path());
    QVERIFY(moves.endsWith('\n'));

    // Room for half a line: it is cut back off and kept; so is the next, behind it.
    room = 5;
    // The two clock readings enclose the failing writes, which gives a range for the start time
    // without knowing the exact millisecond.
    const qint64 before = platform::wallClockMs();
    f.w->addStatusLine(QStringLiteral("second, which does not fit"));
    f.w->addTimeLine(QStringLiteral("third"));
    f.moveFile->write(move);
    const qint64 after = platform::wallClockMs();
    QCOMPARE(f.logBytes(), QByteArray("first\r\n"));
    QCOMPARE(fileBytes(f.moveFile->path()), moves);
    // The journal says it as it always did, once.
    QCOMPARE(f.w->Panel(2), QStringLiteral(" 이동 파일 저장 실패"));
    QCOMPARE(f.statusLines(), QStringList({"first", "second, which does not fit"}));

    const rundata::LinesNotWritten log = f.w->logLinesNotWritten();
    // failed is a running total and waiting the present backlog. After recovery waiting falls to 0
    // while failed stays at 2.
    QCOMPARE(log.failed, quint64(2));
    QCOMPARE(log.waiting, quint64(2));
    QCOMPARE(log.lost, quint64(0));
    QVERIFY(log.sinceMs >= before && log.sinceMs <= after);
    const rundata::LinesNotWritten mv = f.moveFile->notWritten();
    QCOMPARE(mv.failed, quint64(1));
    QCOMPARE(mv.waiting, quint64(1));
    // The live run heard it from the window, per file.
    QCOMPARE(told.size(), 3);
    QCOMPARE(told.last().at(0).value<rundata::LineFile>(), rundata::LineFile::Moves);
    QCOMPARE(f.run->state().facts().logLinesNotWritten, log);
    QCOMPARE(f.run->state().facts().moveLinesNotWritten, mv);

    // Every view says how many and since when.
    const QString hhmm = QDateTime::fromMSecsSinceEpoch(log.sinceMs).toString(QStringLiteral("HH:mm"));
    const QString moveHhmm = QDateTime::fromMSecsSinceEpoch(mv.sinceMs).toString(QStringLiteral("HH:mm"));
    const QString logText = QStringLiteral("로그 파일: 기록 실패 2줄, %1부터, 기다리는 줄 2").arg(hhmm);
    const QString moveText = QStringLiteral("이동 파일: 기록 실패 1줄, %1부터, 기다리는 줄 1").arg(moveHhmm);
    f.stats->refresh();
    // Only the end is compared, since the summary has other text in front of the two notices.
    QVERIFY2(f.stats->La_StatsSummary->text().endsWith(QStringLiteral("   ") + logText +
                                                       QStringLiteral("   ") + moveText),
             qPrintable(f.stats->La_StatsSummary->text()));
    const remote::PageFacts page = remote::pageFacts(f.run->state(), 0);
    const QJsonObject status = QJsonDocument::fromJson(remote::statusJson(f.w->snapshot(), page)).object();
    const QJsonObject logJson = status[QStringLiteral("lines_not_written")][QStringLiteral("log")].toObject();
    QCOMPARE(logJson[QStringLiteral("text")].toString(), logText);
    QCOMPARE(logJson[QStringLiteral("failed")].toInt(), 2);
    // The ISO text carries no milliseconds, so both sides are compared in whole seconds.
    QCOMPARE(
        QDateTime::fromString(logJson[QStringLiteral("since")].toString(), Qt::ISODate).toSecsSinceEpoch(),
        log.sinceMs / 1000);
    remote::TravelCounts counts;
    const QByteArray scrape = remote::scrapeBytes(f.w->snapshot(), page, remote::ScrapeInfo{}, f.run->table(),
                                                  counts, f.run->criteria());
    // The line breaks on both sides tie the match to a complete line; without the last one, 2
    // would also match 20.
    QVERIFY(scrape.contains("\nmorvik_lines_not_written_total{file=\"log\"} 2\n"));
    QVERIFY(scrape.contains("\nmorvik_lines_not_written_total{file=\"moves\"} 1\n"));
    QVERIFY(scrape.contains("\nmorvik_lines_waiting{file=\"log\"} 2\n"));
    QVERIFY(scrape.contains("\nmorvik_lines_lost_total{file=\"moves\"} 0\n"));

    // Room again: the kept lines go first, whole and in order, and nothing is waiting.
    room = -1;
    // Adding a line is what sends the kept ones, so the backlog goes out ahead of "fourth".
    f.w->addStatusLine(QStringLiteral("fourth"));
    f.moveFile->write(move);
    QCOMPARE(f.logBytes(), QByteArray("first\r\nsecond, which does not fit\r\nthird\r\nfourth\r\n"));
    QCOMPARE(f.logMismatch(), QString());
    const QByteArray movesNow = fileBytes(f.moveFile->path());
    // Two more line ends: the move kept from the full disk and the one just written.
    QCOMPARE(movesNow.count('\n'), moves.count('\n') + 2);
    QVERIFY(movesNow.startsWith(moves) && movesNow.endsWith('\n'));
    QCOMPARE(f.w->logLinesNotWritten().waiting, quint64(0));
    QCOMPARE(f.w->logLinesNotWritten().failed, quint64(2));
    f.stats->refresh();
    // With nothing waiting, the summary drops that part but still gives the number of failures and
    // their start time.
    QVERIFY2(f.stats->La_StatsSummary->text().endsWith(
                 QStringLiteral("로그 파일: 기록 실패 2줄, %1부터   이동 파일: 기록 실패 1줄, %2부터")
                     .arg(hhmm, moveHhmm)),
             qPrintable(f.stats->La_StatsSummary->text()));
    // Takes the hook out; it refers to the local room and must not be called after this function
    // has ended.
    rundata::setAppendRoom({});
}

// Provides main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestLogFile)
#include "tst_logfile.moc"
