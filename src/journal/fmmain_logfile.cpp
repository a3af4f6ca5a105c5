// The run's log file: every line of the two lists, appended as it is added.
#include "func/func.h"
#include "journal/logclaim.h"
#include "journal/logname.h"
#include "main/fmmain.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStringEncoder>

namespace {
const QString kLogFailed = QStringLiteral(" 로그 파일 저장 실패");

// Whether two log names are one file: Windows' file names ignore case.
bool sameLogFile(const QString &a, const QString &b) {
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}
} // namespace

QString TFmMain::logFilePath() const {
    return _LOG_DIR + QStringLiteral("/") + _LOG_FILE + QStringLiteral(".TXT");
}

void TFmMain::_log_save(const QString &_log) {
    // Opened, extended and closed for every line, so that another program may read it while
    // the run goes on; the system's own encoding, CR LF.
    // A line is written whole or kept for when there is room (a full disk), never in part.
    QFile out(logFilePath());
    QStringEncoder encode(QStringConverter::System);
    QByteArray bytes = encode(_log);
    bytes.append("\r\n", 2);
    const bool opened = out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    const rundata::LinesNotWritten before = m_logLines.notWritten();
    const bool ok = m_logLines.write(opened ? &out : nullptr, bytes, platform::wallClockMs());
    out.close();
    if (!ok)
        ++m_logFailures;
    reportJournalWrite(ok, logFilePath());
    if (m_logLines.notWritten() != before)
        tellLinesNotWritten(rundata::LineFile::Log, m_logLines.notWritten());
}

void TFmMain::tellLinesNotWritten(rundata::LineFile file, const rundata::LinesNotWritten &lines) {
    emit linesNotWritten(file, lines);
}

void TFmMain::reportJournalWrite(bool ok, const QString &path, const QString &failedText) {
    // A failing file is said once, when it starts to fail, so that the outcome texts of the
    // commands stay readable while it goes on failing; the next write tries again from the start.
    // The run's log is one journal whatever its current path (renamed, or its folder changed).
    const bool isLog = path == logFilePath();
    const QString key = isLog ? QString() : path;
    const bool wasFailing = m_failingJournalFiles.contains(key);
    if (ok)
        m_failingJournalFiles.remove(key);
    else
        m_failingJournalFiles.insert(key);
    if (!ok && !wasFailing) {
        ++m_journalFailureNotices;
        m_journalFailureText = failedText.isEmpty() ? kLogFailed : failedText;
        showLogFailure();
    }
    if (!isLog)
        return;
    // The run's log file keeps its name red for as long as it fails.
    if (!ok) {
        La_logfile->setStyleSheet(QStringLiteral("color: #c00000;"));
        La_logfile->setToolTip(kLogFailed.trimmed() + QStringLiteral(": ") + QDir::toNativeSeparators(path));
    } else if (wasFailing || !La_logfile->styleSheet().isEmpty()) {
        La_logfile->setStyleSheet(QString());
        La_logfile->setToolTip(QDir::toNativeSeparators(_LOG_DIR));
    }
}

void TFmMain::showLogFailure() {
    // In the words of the file that began to fail last.
    SetPanel(2, m_journalFailureText.isEmpty() ? kLogFailed : m_journalFailureText);
}

void TFmMain::addStatusLine(const QString &line) {
    Memo_Status->append(line);
    _log_save(line);
    emit journalLine(0, line);
}

void TFmMain::addTimeLine(const QString &line) {
    Memo_Time->append(line);
    _log_save(line);
    emit journalLine(1, line);
}

void TFmMain::Bt_LogFileClick(QObject *) {
    // The new name takes effect with the next line; lines written so far stay where they are.
    m_typedLogLock.reset();
    const bool ok = FmLogName->exec() == QDialog::Accepted;
    std::unique_ptr<QLockFile> typed = std::move(m_typedLogLock);
    const QString name = FmLogName->Edit1->text();
    if (!ok || name.isEmpty() || name == _LOG_FILE)
        return;
    // The run holds its new name from now on and lets the old one go.
    if (!sameLogFile(name, _LOG_FILE))
        m_logLock = std::move(typed);
    _LOG_FILE = name;
    La_logfile->setText(_LOG_FILE + QStringLiteral(".TXT"));
}

bool TFmMain::claimTypedLogName(const QString &name) {
    m_typedLogLock.reset();
    if (sameLogFile(name, _LOG_FILE))
        return true; // the run's own file, held already
    journal::NameClaim outcome = journal::NameClaim::Held;
    m_typedLogLock = journal::claimExactLogName(_LOG_DIR, name, &outcome);
    // A folder that cannot hold a lock cannot hold the log either; its failure shows when the
    // next line is written, as before.
    return outcome != journal::NameClaim::Held;
}

void TFmMain::BitBtn1Click(QObject *Sender) {
    // Only the screen is cleared; the log file keeps every line.
    if (Sender == BitBtn1)
        Memo_Status->clear();
    else if (Sender == BitBtn2)
        Memo_Time->clear();
}
