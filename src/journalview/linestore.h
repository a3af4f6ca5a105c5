// The lines of a journal list, kept compactly for runs of millions of lines: the text of each line
// as UTF-8 in large shared blocks, an end offset a line, and the time stamp that begins nearly
// every journal line ("YYYY-MM-DD HH:MM:SS ") as one 32-bit number instead of 20 characters.
// Lines are only appended, read back exactly as given, and cleared all at once.
#pragma once

#include "func/func.h"

#include <QString>
#include <QStringView>

#include <string>
#include <vector>

namespace journalview {

class LineStore {
public:
    // Appends one line (it may hold any characters, line breaks included).
    void append(QStringView line);
    void clear();

    qsizetype count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // Line i (0 <= i < count()), exactly as appended.
    QString line(qsizetype i) const;
    // Its length in UTF-16 units, without building it.
    qsizetype lineLength(qsizetype i) const;

    // The lines as one text, joined by '\n': its length, where line i begins in it, which line
    // holds the character at offset (the '\n' after a line counts to that line), and the lines
    // first..last (inclusive) as text.
    qint64 characterCount() const;
    qint64 lineStart(qsizetype i) const;
    qsizetype lineAt(qint64 offset) const;
    QString text(qsizetype first, qsizetype last) const;

    // Memory the lines hold, in bytes (the store's own blocks, allocated capacity included).
    qint64 byteSize() const;

private:
    struct Chunk {
        std::string bytes;           // UTF-8 of the lines, time stamps taken out
        std::vector<quint32> ends;   // where each line's bytes end in `bytes`
        std::vector<quint32> stamps; // packed time stamp of each line, or 0 for none
        qint64 unitsBefore = 0;      // UTF-16 units of the lines of earlier chunks, '\n' included
        qint64 units = 0;            // UTF-16 units of this chunk's lines
    };
    const Chunk &chunkOf(qsizetype i, qsizetype *index) const;
    static quint32 startOf(const Chunk &c, qsizetype index);
    static qsizetype unitsOf(const Chunk &c, qsizetype index);

    std::vector<Chunk> m_chunks;
    qsizetype m_count = 0;
};

// The time stamp that begins a journal line, "YYYY-MM-DD HH:MM:SS " (years 2000 to 2135, a real
// date, a time of 00:00:00 to 23:59:59), as one nonzero number; 0 when the text does not begin
// with one. formatStamp writes the kTimeStampLength characters back.
quint32 packStamp(QStringView text);
void formatStamp(quint32 packed, char16_t out[kTimeStampLength]);

} // namespace journalview
