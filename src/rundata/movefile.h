// Reading a move file back: the records of its lines, in order, from byte chunks as they come, so
// that a file of any length (also one that a running program is still writing) is read without
// holding it. Files with and without the motion, step and utc_offset columns are read; a line that
// cannot be read is skipped and its line number kept; a file that is not a move file is refused
// with one Korean line that says why. Times are read without regard to the reader's time zone:
// with their UTC offset as the instant they name, without it (older files) as wall-clock times,
// kept as if they were UTC. A move's time in the run follows its elapsed_s, and the time column
// where elapsed_s starts again (a file continued under a reused log name). Pure logic: bytes in,
// records out.
#pragma once

#include "rundata/moverecord.h"
#include "rundata/csvline.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rundata {

struct MoveFileSummary {
    quint64 records = 0;
    // The 1-based file line numbers of the lines that could not be read, in order.
    std::vector<quint64> unreadableLines;
    // Why the file was refused; empty when it was read.
    QString error;
    // The UTC offset of the last line that had one, in seconds; and whether any line had none
    // (its times then are wall-clock times of an unknown zone).
    std::optional<qint32> utcOffsetSeconds;
    bool wallClock = false;
};

// How the file's times read: in its own offset, or, where a line had none (an older file), as
// wall-clock times in this machine's zone.
inline ClockZone zoneOf(const MoveFileSummary &s) {
    return ClockZone{s.utcOffsetSeconds, s.wallClock && !s.utcOffsetSeconds};
}

class MoveFileReader {
public:
    using Sink = std::function<void(const MoveRecord &)>;

    // fileName names the file in the refusal message.
    explicit MoveFileReader(const QString &fileName = QString());

    // The next bytes of the file: every line they complete goes to sink as a record, or to the
    // unreadable lines. False once the file is refused (and for every call after).
    bool feed(const char *data, qsizetype size, const Sink &sink);
    // The end of the file. A last line without its line end is one still being written: it is
    // counted unreadable. False when the file is refused (also when it was empty).
    bool finish(const Sink &sink);

    const MoveFileSummary &summary() const { return m_summary; }

    // A line longer than this cannot be one of ours (they are about 80 bytes); it is unreadable,
    // and no more of it than this is held.
    static constexpr qsizetype kMaxLine = 1024;

private:
    void endOfLine(const Sink &sink);
    void lineEnded(const char *line, qsizetype size, bool overlong, const Sink &sink);
    void unreadable(quint64 firstLine, quint64 lastLine);
    bool readHeader(QByteArray line);
    // The record of a line, or null when it cannot be read.
    const MoveRecord *readRecord(const char *line, qsizetype size);
    bool refuse(const QString &what);

    QString m_fileName;
    MoveFileSummary m_summary;
    bool m_header = true; // the next complete line is the header
    bool m_refused = false;
    bool m_anyBytes = false;
    int m_columns = 0; // 12 without motion and step, 14 with them, 15 with utc_offset
    // The line being gathered, its first line number, and whether it outgrew kMaxLine.
    QByteArray m_line;
    quint64 m_lineNumber = 1;
    quint64 m_nextLineNumber = 1;
    bool m_overlong = false;
    // Quotes, as far as line ends need them: a quoted field of one character may be a line break.
    bool m_fieldStart = true;
    bool m_inQuotes = false;
    int m_quotedLength = 0;

    std::string m_scratch; // the fields of a line with quotes, without them
    // A record for each distinct movement (what a line names apart from its times and outcome),
    // its texts made once: each line's record is its movement's, with the line's times and outcome.
    QHash<quint64, MoveRecord> m_movements;
    // The last record's elapsed_s and time, and what is added to elapsed_s for a move's time in
    // the run since elapsed_s last started again.
    bool m_anyRecord = false;
    qint64 m_lastElapsedMs = 0, m_lastWrittenMs = 0, m_lastAtMs = 0, m_elapsedBaseMs = 0;
};

// Reads the move file at path into sink. True when the file is a move file (its unreadable lines
// then in out->unreadableLines); false, with out->error, when it is missing, cannot be opened, is
// empty, binary, or its first line is not the move file's header.
// readMoveFile reads the file this many bytes at a time.
inline constexpr qsizetype kMoveFileBlock = 1024 * 1024;

bool readMoveFile(const QString &path, const std::function<void(const MoveRecord &)> &sink,
                  MoveFileSummary *out);

} // namespace rundata
