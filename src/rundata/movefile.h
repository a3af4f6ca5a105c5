// Reading a move file back: the records of its lines, in order, from byte chunks as they come, so
// that a file of any length (also one that a running program is still writing) is read without
// holding it. Files with and without the motion, step and utc_offset columns are read; a line that
// cannot be read is skipped and its line number kept; a file that is not a move file is refused
// with one Korean line that says why. Times are read without regard to the reader's time zone:
// with their UTC offset as the instant they name, without it (older files) as wall-clock times,
// kept as if they were UTC. A file holds one run or several: a log name used again appends a run,
// which starts at a header line or where elapsed_s starts again, and each run is told apart with
// its own span, never pooled with another. A line that repeats an earlier one byte for byte is read
// once and counted; a travel time no move can take makes its line unreadable with its reason; a time
// earlier than the line before in the same run is read and counted. Pure logic: bytes in, records
// out.
#pragma once

#include "rundata/csvline.h"
#include "rundata/moverecord.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rundata {

// One run of a move file: from its first line (the file's header, a header line within the file,
// or the line where elapsed_s starts again) to the line before the next run's first line.
struct MoveFileRun {
    quint64 firstLine = 0, lastLine = 0; // 1-based file line numbers
    quint64 records = 0;
    qint64 firstWrittenMs = 0, lastWrittenMs = 0; // of its first and last record
};

// A line with why it was set aside, where the reason is more than its form.
struct LineNote {
    quint64 line = 0;
    QString reason;
};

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
    // The runs in file order; the last one reaches the file's last line.
    std::vector<MoveFileRun> runs;
    // Unreadable lines whose form is right but whose values cannot be (also in unreadableLines).
    std::vector<LineNote> unreadableReasons;
    // Lines that repeat an earlier line byte for byte (read once: these are not records), and
    // lines whose time is earlier than the record before them in the same run (read).
    std::vector<quint64> duplicateLines;
    std::vector<quint64> backwardLines;
};

// How the file's times read: in its own offset, or, where a line had none (an older file), as
// wall-clock times in this machine's zone.
inline ClockZone zoneOf(const MoveFileSummary &s) {
    return ClockZone{s.utcOffsetSeconds, s.wallClock && !s.utcOffsetSeconds};
}
// The longest travel time a line can give: the longest reply time-out and a margin for the line's
// latency. A longer one is no move's.
qint64 longestTravelMs();

class MoveFileReader {
public:
    using Sink = std::function<void(const MoveRecord &)>;
    // A hash of a line's bytes. It only picks which earlier lines a line is compared with, byte
    // for byte, so two lines that share a hash are still two lines.
    using LineHash = quint64 (*)(const char *line, qsizetype size);
    static quint64 defaultLineHash(const char *line, qsizetype size);

    // fileName names the file in the refusal message.
    explicit MoveFileReader(const QString &fileName = QString(), LineHash lineHash = defaultLineHash);
    ~MoveFileReader();

    // The next bytes of the file: every line they complete goes to sink as a record, or to the
    // unreadable lines. False once the file is refused (and for every call after).
    bool feed(const char *data, qsizetype size, const Sink &sink);
    // Where the bytes fed can be read again (the file itself): the size bytes at offset from the
    // first byte fed, valid until the next call, or null. With one, an earlier line is read back
    // from it when a line may repeat it; without, a copy of every line is kept. Before feed().
    using LineSource = std::function<const char *(qint64 offset, qsizetype size)>;
    void setLineSource(LineSource source) { m_source = std::move(source); }
    // The end of the file. A last line without its line end is one still being written: it is
    // counted unreadable. False when the file is refused (also when it was empty).
    bool finish(const Sink &sink);

    // The index in summary().runs of the run of the record last given to the sink.
    std::size_t run() const { return m_summary.runs.empty() ? 0 : m_summary.runs.size() - 1; }

    const MoveFileSummary &summary() const { return m_summary; }

    // A line longer than this cannot be one of ours (they are about 80 bytes); it is unreadable,
    // and no more of it than this is held.
    static constexpr qsizetype kMaxLine = 1024;

private:
    void endOfLine(const Sink &sink);
    void lineEnded(const char *line, qsizetype size, bool overlong, const Sink &sink);
    void unreadable(quint64 firstLine, quint64 lastLine);
    bool readHeader(QByteArray line);
    // The columns of a header line (0 when the line is no header of ours).
    static int headerColumns(QByteArray line);
    // The record of a line, or null when it cannot be read (with the reason in m_reason when its
    // values, not its form, are at fault).
    MoveRecord *readRecord(const char *line, qsizetype size);
    // Whether the line repeats one read before, at the record's time; the line is kept if not.
    bool repeated(const char *line, qsizetype size, qint64 writtenMs);
    // Keeps a line to compare later ones with: where it lies in the file (with a line source), or
    // a copy of it in m_copies.
    quint64 keep(const char *line, qsizetype size);
    // The bytes of a line kept: the line being read, else from m_copies or the line source (null
    // when it cannot be read again).
    const char *bytesOf(quint64 kept);
    bool sameLines(quint64 a, quint64 b);
    void record(quint64 number, MoveRecord *r, const Sink &sink);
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
    // The last record's elapsed_s and time; the record being read's elapsed_s; whether a header
    // line within the file starts a run at the next record.
    qint64 m_lastElapsedMs = 0, m_lastWrittenMs = 0, m_elapsedMs = 0;
    bool m_runPending = false;
    quint64 m_runFirstLine = 1;
    QString m_reason;
    // Lines already read, each as where its bytes lie (its position << kSizeBits | its size): in
    // the file, read again through m_source, else in m_copies. While times only go up, a line can
    // only repeat one of the same time (the last few, whose copies m_recent holds), compared byte
    // for byte; once a time went back, every line is looked up among all of them by its hash, and
    // one of the same hash is compared byte for byte.
    static constexpr int kSizeBits = 11;
    static constexpr quint64 kSizeMask = (quint64(1) << kSizeBits) - 1;
    LineSource m_source;
    LineHash m_lineHash;
    qint64 m_fed = 0;       // the bytes fed before the current ones
    qint64 m_lineStart = 0; // where the line being read starts among the bytes fed
    std::string m_copies;
    std::vector<quint64> m_seen;
    std::string m_recent;
    std::vector<quint64> m_recentLines; // positions in m_recent
    qint64 m_seenUpToMs = 0;
    bool m_anySeen = false;
    // The line being read while it is looked up, and one line's bytes while another is read.
    const char *m_current = nullptr;
    quint64 m_currentKept = 0;
    std::string m_compared;
    struct AllSeen;
    std::unique_ptr<AllSeen> m_allSeen;
};

// Reads the move file at path into sink. True when the file is a move file (its unreadable lines
// then in out->unreadableLines); false, with out->error, when it is missing, cannot be opened, is
// empty, binary, or its first line is not the move file's header.
// readMoveFile reads the file this many bytes at a time.
inline constexpr qsizetype kMoveFileBlock = 1024 * 1024;

bool readMoveFile(const QString &path, const std::function<void(const MoveRecord &)> &sink,
                  MoveFileSummary *out);
// The same, each record with the index of its run in out->runs.
bool readMoveFileRuns(const QString &path, const std::function<void(const MoveRecord &, std::size_t)> &sink,
                      MoveFileSummary *out);

} // namespace rundata
