// The run's two line files (the log and the move file) take every line whole or not at all: a
// line that does not fit (a full disk, a folder gone) is cut back off the file, kept, and written
// whole before the next line once there is room again; past a bound of kept lines the newest are
// lost. What could not be written is counted per file and dated, for every view of the run.
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <deque>
#include <functional>

class QFileDevice;

namespace rundata {

// The files a run writes line by line.
enum class LineFile : quint8 { Log, Moves };

// The word that names a file in the metrics' labels and the run record: "log", "moves".
const char *lineFileWord(LineFile file);

// What a file could not take when it was due.
struct LinesNotWritten {
    quint64 failed = 0;  // lines that could not be written when they came (kept or lost)
    quint64 waiting = 0; // of them, kept now to be written when there is room
    quint64 lost = 0;    // of them, never to be written (past the bound of kept lines)
    qint64 sinceMs = 0;  // the wall clock when the first of them was due; 0 while none
    bool operator==(const LinesNotWritten &o) const {
        return failed == o.failed && waiting == o.waiting && lost == o.lost && sinceMs == o.sinceMs;
    }
    bool operator!=(const LinesNotWritten &o) const { return !(*this == o); }
};

// "기록 실패 37줄, 14:02부터" (the time in this machine's zone), with the lines still waiting and
// the lines lost when there are any; empty while every line was written.
QString linesNotWrittenText(const LinesNotWritten &n);
// The same after the file's name: "로그 파일: 기록 실패 …", "이동 파일: 기록 실패 …".
QString linesNotWrittenText(LineFile file, const LinesNotWritten &n);

// Appends bytes to file (open for appending, unbuffered) whole: what the system takes only in
// part is cut back off, so that the file never ends in part of a line. False when it did not go in.
bool appendWhole(QFileDevice &file, const QByteArray &bytes);

// For tests: how many of size bytes a write to path takes before the disk is full (size for all);
// null for the real disk.
void setAppendRoom(std::function<qint64(const QString &path, qint64 size)> room);

class WholeLines {
public:
    // About 1 MB of log lines, a few hours of moves.
    static constexpr std::size_t kKeptMax = 10000;

    explicit WholeLines(std::size_t keptMax = kKeptMax) : m_keptMax(keptMax) {}

    // Writes the kept lines, then line, to file (null: it could not be opened), each whole, in
    // order; what does not go in is kept or, past the bound, lost. nowMs: the wall clock. True when
    // line and every line before it are in the file.
    bool write(QFileDevice *file, const QByteArray &line, qint64 nowMs);

    const LinesNotWritten &notWritten() const { return m_n; }

private:
    std::size_t m_keptMax;
    std::deque<QByteArray> m_kept;
    LinesNotWritten m_n;
};

} // namespace rundata

Q_DECLARE_METATYPE(rundata::LineFile)
Q_DECLARE_METATYPE(rundata::LinesNotWritten)
