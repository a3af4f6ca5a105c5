#include "stats/csvwriter.h"

#include "main/fmmain.h"
#include "platform/clock.h"

namespace stats {

namespace {
const QString kMoveFileFailed = QStringLiteral(" 이동 파일 저장 실패");
} // namespace

MoveCsvWriter::MoveCsvWriter(TFmMain *window) : QObject(window), m_window(window) {
    connect(window, &TFmMain::moveFinished, this, &MoveCsvWriter::write);
}

bool MoveCsvWriter::openFor(const QString &path) {
    if (m_file.isOpen() && m_file.fileName() == path)
        return true;
    m_file.close();
    m_file.setFileName(path);
    // Kept open between moves and flushed after every line: the line is with the system at once,
    // so a killed program loses nothing, without paying for an open and a close a move. A file
    // that exists already (a log name used again) is continued; a new or empty one gets the header.
    // Unbuffered: every line is with the system once written, and one that does not fit is cut
    // back off whole.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    if (m_file.size() == 0 && !rundata::appendWhole(m_file, QByteArray(rundata::kCsvHeader))) {
        m_file.close();
        return false;
    }
    return true;
}

void MoveCsvWriter::write(const MoveRecord &r) {
    // The log's path is asked for every move, so a renamed log takes its moves to a file of its
    // own from the next move on.
    const QString path = rundata::csvPathForLog(m_window->logFilePath());
    const QByteArray line = m_format.line(r);
    // Whole or kept for when there is room (a full disk), never in part.
    const rundata::LinesNotWritten before = m_lines.notWritten();
    const bool opened = openFor(path);
    const bool ok = m_lines.write(opened ? &m_file : nullptr, line, platform::wallClockMs());
    if (!ok) {
        // Opened again for the next line, which may find the folder or disk back.
        m_file.close();
        ++m_failures;
    }
    // The operator is told once when lines start to be lost, as for the log, in words of its own;
    // the log's name keeps its colour, the log is fine.
    m_window->reportJournalWrite(ok, path, kMoveFileFailed);
    m_failing = !ok;
    if (m_lines.notWritten() != before)
        m_window->tellLinesNotWritten(rundata::LineFile::Moves, m_lines.notWritten());
}

} // namespace stats
