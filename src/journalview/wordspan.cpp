/*
 * Finds the span to select by growing outwards from one character. wordAt pins the column inside
 * the line, then the class of the character there decides: blanks gather blanks, a stray mark
 * stands alone, anything else spreads both ways over word characters. An empty line gives an empty
 * span.
 */
#include "journalview/wordspan.h"

#include <algorithm>

namespace journalview {

namespace {
// Surrogate halves count as word characters, so a letter stored in two units is not cut; combining
// marks stay with their letter.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c.isMark() || c.isSurrogate();
}
bool isJoiner(QChar c) {
    return c == u'-' || c == u':' || c == u'.' || c == u'/';
}
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}
} // namespace

WordSpan wordAt(QStringView line, qsizetype column) {
    const qsizetype n = line.size();
    if (n == 0)
        return {};
    qsizetype at = std::clamp<qsizetype>(column, 0, n - 1);
    if (line[at].isLowSurrogate() && at > 0)
        --at;
    const QChar c = line[at];
    WordSpan span{at, at + 1};
    if (isBlank(c)) {
        while (span.start > 0 && isBlank(line[span.start - 1]))
            --span.start;
        while (span.end < n && isBlank(line[span.end]))
            ++span.end;
        return span;
    }
    // A joiner clicked between two word characters is in the middle of a value.
    const bool inValue =
        isJoiner(c) && at > 0 && at + 1 < n && isWordChar(line[at - 1]) && isWordChar(line[at + 1]);
    if (!isWordChar(c) && !inValue) {
        if (c.isHighSurrogate() && span.end < n)
            ++span.end;
        return span;
    }
    // A joiner belongs to the word only between two word characters.
    while (span.start > 0) {
        // Taking a joiner together with the character beyond it keeps joiners off the span's edge.
        // From column 3 of "10:00:05", start goes 3, 1, 0 and end goes 4, 5, 7, 8.
        if (isWordChar(line[span.start - 1]))
            --span.start;
        else if (span.start > 1 && isJoiner(line[span.start - 1]) && isWordChar(line[span.start - 2]))
            span.start -= 2;
        else
            break;
    }
    while (span.end < n) {
        if (isWordChar(line[span.end]))
            ++span.end;
        else if (span.end + 1 < n && isJoiner(line[span.end]) && isWordChar(line[span.end + 1]))
            span.end += 2;
        else
            break;
    }
    return span;
}

} // namespace journalview
