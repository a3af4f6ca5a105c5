// The word a double click picks in a journal line: letters, digits and the underscore, joined
// across the marks that hold a journal's values together ("2026-12-16", "10:00:05", "01.23",
// "dev/ttyUSB0"), so that a date, a time, a travel time or an alarm code comes whole. Any other
// character is a word of its own, and a run of blanks is one.
#pragma once

#include <QStringView>

namespace journalview {

struct WordSpan {
    qsizetype start = 0;
    qsizetype end = 0; // one past the last character
};

// The word that holds the character at column (the last character when column is the line's end).
WordSpan wordAt(QStringView line, qsizetype column);

} // namespace journalview
