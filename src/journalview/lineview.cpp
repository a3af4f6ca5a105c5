/*
 * Shows a LineStore as a scrolling list of fixed-height rows with a caret and a selection. The
 * vertical scroll bar counts lines, so its value is the index of the top row; the horizontal one
 * counts pixels. append stores lines at once but posts a single event; applyPending then brings
 * the scroll bars, the painted rows and m_shown up to date, and the key, press and menu handlers
 * call it before they work on the list. Mouse and keyboard changes to the selection end in
 * setSelection, which repaints and reports to assistive technology.
 */
#include "journalview/lineview.h"

#include "journalview/lineviewaccessible.h"
#include "journalview/wordspan.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
const QString kCopy = QStringLiteral("복사");
const QString kSelectAll = QStringLiteral("모두 선택");

// Posted once for all lines appended until the event loop runs again.
QEvent::Type pendingLinesEvent() {
    // The static takes one type number from Qt for the whole program; a new number at each call
    // would make event() miss the posted events.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// Shared by all views. While it is set, events go to it instead of QAccessible and are built even
// when no assistive technology is active.
LineView::AccessibleNotifier g_notifier = nullptr;

void notify(QAccessibleEvent *event) {
    if (g_notifier)
        g_notifier(event);
    else
        QAccessible::updateAccessibility(event);
}
} // namespace

LineView::LineView(QWidget *parent) : QAbstractScrollArea(parent) {
    installLineViewAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    // The line height comes first, because updateScrollBars divides by it to count the rows of a
    // page.
    updateFontMetrics();
    updateScrollBars(true);
}

LineView::~LineView() = default;

void LineView::append(const QString &text) {
    const QStringView all(text);
    qsizetype start = 0;
    // A break ends a line and the text after the last break is a line too: "a\r\nb\n" appends "a",
    // "b" and "", and an empty text appends one empty line.
    for (qsizetype i = 0; i < all.size(); ++i) {
        const char16_t c = all[i].unicode();
        if (!isLineBreak(c))
            continue;
        appendOne(all.mid(start, i - start));
        // A carriage return with its line feed is one break; without the skip an empty line would
        // follow each such pair.
        if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    appendOne(all.mid(start));
    scheduleUpdate();
}

void LineView::appendOne(QStringView line) {
    m_store.append(line);
    // The widest line seen so far sets the horizontal range. It grows with appends and starts over
    // from 0 on clear and on a font change.
    m_widest = std::max(m_widest, lineWidth(line));
}

void LineView::scheduleUpdate() {
    if (m_updatePending)
        return;
    m_updatePending = true;
    QCoreApplication::postEvent(this, new QEvent(pendingLinesEvent()));
}

void LineView::applyPending() {
    // Callers that could not wait for the event have already done this work, and so has clear; the
    // event still queued then finds nothing to do.
    if (!m_updatePending)
        return;
    m_updatePending = false;
    const qsizetype before = m_shown;
    QScrollBar *v = verticalScrollBar();
    // The position is compared before the range grows. A list at its end follows the new lines,
    // and one scrolled back stays where it is.
    updateScrollBars(v->value() >= v->maximum());
    // New lines in sight that scrolling has not brought in (a list not yet full).
    updateLines(before, m_store.count() - 1);
    m_shown = m_store.count();
    if (tellsAssistiveTechnology() && m_shown > before) {
        // The new lines join the old text with a '\n' that counts as added: with "ab" shown and
        // "c" new, "\nc" goes in at 4 - 2 = 2.
        const QString added =
            (before == 0 ? QString() : QStringLiteral("\n")) + m_store.text(before, m_shown - 1);
        QAccessibleTextInsertEvent inserted(this, int(m_store.characterCount() - added.size()), added);
        notify(&inserted);
    }
}

void LineView::setAccessibleNotifier(AccessibleNotifier notifier) {
    g_notifier = notifier;
}

bool LineView::tellsAssistiveTechnology() {
    return g_notifier || QAccessible::isActive();
}

void LineView::clear() {
    // Assistive technology has been told of the lines shown so far: it is told they all went, by
    // their real length, so that the text it keeps matches the list again.
    QString removed;
    // Taken before the store is emptied. Lines appended but not yet applied were not reported, so
    // they are left out.
    if (tellsAssistiveTechnology() && m_shown > 0)
        removed = m_store.text(0, m_shown - 1);
    const bool hadCaret = m_caret.line >= 0;
    m_store.clear();
    m_shown = 0;
    m_anchor = m_caret = m_unitStart = m_unitEnd = TextPos();
    m_unit = Unit::Character;
    m_widest = 0;
    m_updatePending = false;
    updateScrollBars(true);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    if (!removed.isEmpty()) {
        QAccessibleTextRemoveEvent cleared(this, 0, removed);
        notify(&cleared);
    }
    if (hadCaret && tellsAssistiveTechnology()) {
        QAccessibleTextCursorEvent moved(this, 0);
        notify(&moved);
    }
}

int LineView::pageRows() const {
    // Counts whole rows, and at least one, so that page steps and ranges still work in a view
    // lower than a single line.
    return std::max(1, (viewport()->height() - 2 * kMargin) / m_lineHeight);
}

int LineView::contentWidth() const {
    // The advances are summed a character at a time; one average character more keeps the end
    // of the widest line in reach however the font pairs its characters.
    return int(std::ceil(m_widest)) + 2 * kMargin + (m_widest > 0 ? fontMetrics().averageCharWidth() : 0);
}

void LineView::updateScrollBars(bool keepAtEnd) {
    m_shown = std::min(m_shown, m_store.count());
    QScrollBar *v = verticalScrollBar();
    const int rows = pageRows();
    const qsizetype count = m_store.count();
    v->setPageStep(rows);
    // The largest value leaves a full page in sight: 100 lines with 20 rows give 0..80. Fewer
    // lines than rows give 0..0. A scroll bar holds an int, hence the cap.
    v->setRange(0, int(std::min<qsizetype>(std::max<qsizetype>(count - rows, 0), INT_MAX)));
    if (keepAtEnd)
        v->setValue(v->maximum());
    QScrollBar *h = horizontalScrollBar();
    h->setPageStep(viewport()->width());
    h->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
    h->setRange(0, std::max(0, contentWidth() - viewport()->width()));
}

qsizetype LineView::firstVisibleLine() {
    applyPending();
    return verticalScrollBar()->value();
}

bool LineView::isAtEnd() {
    applyPending();
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void LineView::scrollToLine(qsizetype i) {
    applyPending();
    verticalScrollBar()->setValue(int(std::clamp<qsizetype>(i, 0, INT_MAX)));
}

QRect LineView::lineRect(qsizetype i) const {
    const qint64 row = qint64(i) - verticalScrollBar()->value();
    // Rows far out of sight would overflow an int. Those above are held one line height over the
    // top edge and those below at half the int range, both outside the view.
    return QRect(0, int(std::clamp<qint64>(kMargin + row * m_lineHeight, -m_lineHeight, INT_MAX / 2)),
                 viewport()->width(), m_lineHeight);
}

qsizetype LineView::lineAt(const QPoint &pos) const {
    if (pos.y() < kMargin)
        return -1;
    const qsizetype i = verticalScrollBar()->value() + (pos.y() - kMargin) / m_lineHeight;
    return i < m_shown ? i : -1;
}

void LineView::updateLines(qsizetype first, qsizetype last) {
    const qsizetype top = verticalScrollBar()->value();
    first = std::max(first, top);
    // Row top + pageRows() follows the last whole row and may be in sight in part, so it is
    // repainted too.
    last = std::min<qsizetype>(last, top + pageRows());
    if (first > last)
        return;
    viewport()->update(lineRect(first).united(lineRect(last)));
}

void LineView::scrollContentsBy(int dx, int dy) {
    // Rows move by whole lines: what stays in sight is moved, only the rows coming in are painted.
    const qint64 pixels = qint64(dy) * m_lineHeight;
    // dy counts lines. A jump of a page or more leaves nothing to move, and testing the 64-bit
    // product first keeps the cast to int below in range.
    if (std::abs(pixels) >= viewport()->height() || std::abs(dx) >= viewport()->width())
        viewport()->update();
    else
        viewport()->scroll(dx, int(pixels));
}

bool LineView::viewportEvent(QEvent *e) {
    if (e->type() == QEvent::ToolTip) {
        showLineTip(static_cast<QHelpEvent *>(e));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void LineView::showLineTip(QHelpEvent *e) {
    applyPending();
    const qsizetype i = lineAt(e->pos());
    const QString text = i >= 0 ? m_store.line(i) : QString();
    // Only a line the list cuts off shows in a tooltip: wider than the list, or scrolled aside.
    const int scrolled = horizontalScrollBar()->value();
    // The right end is compared in view coordinates. Scrolling within the left margin hides no
    // character, so it does not count.
    const bool cut = !text.isEmpty() && (kMargin + lineWidth(text) - scrolled > viewport()->width() ||
                                         (scrolled > kMargin && lineWidth(text) > 0));
    if (!cut) {
        QToolTip::hideText();
        e->ignore();
        return;
    }
    // The line as plain text, blanks kept, whatever characters it holds.
    const QString tip = Qt::mightBeRichText(text) ? QStringLiteral("<p style='white-space:pre'>") +
                                                        text.toHtmlEscaped() + QStringLiteral("</p>")
                                                  : text;
    QToolTip::showText(e->globalPos(), tip, viewport(), lineRect(i));
}

void LineView::paintEvent(QPaintEvent *e) {
    QPainter p(viewport());
    p.setFont(font());
    const QRect area = e->rect();
    const qsizetype top = verticalScrollBar()->value();
    // Covers the rows the exposed area touches, so that painting costs the same however long the
    // list is.
    const qsizetype first = top + std::max(0, area.top() - kMargin) / m_lineHeight;
    const qsizetype last =
        std::min<qsizetype>(m_shown - 1, top + std::max(0, area.bottom() - kMargin) / m_lineHeight);
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QPalette &pal = palette();
    const bool selection = hasSelection();
    const TextPos selStart = selectionStart(), selEnd = selectionEnd();
    const qreal x = kMargin - horizontalScrollBar()->value();
    const QFontMetricsF fm(font());
    for (qsizetype i = first; i <= last; ++i) {
        const QRect row = lineRect(i);
        const QString text = m_store.line(i);
        const QPointF baseline(x, row.top() + m_ascent);
        p.setPen(pal.color(group, QPalette::Text));
        p.drawText(baseline, text);
        if (selection && i >= selStart.line && i <= selEnd.line) {
            // The selected part of the row: from its first selected character to its last, or on
            // to the row's end where the selection goes on past the line break or takes whole lines.
            const qsizetype from = i == selStart.line ? std::min(selStart.column, text.size()) : 0;
            const qsizetype to = i == selEnd.line ? std::min(selEnd.column, text.size()) : text.size();
            const bool toEdge = i < selEnd.line || m_unit == Unit::Line;
            // A selection from column 0 also fills the left margin, so that selected rows join up
            // in one block.
            const qreal left = from == 0 ? row.left() : x + fm.horizontalAdvance(text.left(from));
            const qreal right = toEdge ? row.right() + 1 : x + fm.horizontalAdvance(text.left(to));
            if (right > left) {
                const QRectF part(left, row.top(), right - left, row.height());
                // The whole line is drawn again in the highlight colour, clipped to the selected
                // part. Drawing the part alone as its own string could shift glyphs where the font
                // pairs characters.
                p.save();
                p.setClipRect(part);
                p.fillRect(part, pal.brush(group, QPalette::Highlight));
                p.setPen(pal.color(group, QPalette::HighlightedText));
                p.drawText(baseline, text);
                p.restore();
            }
        }
        if (m_caret.line == i && hasFocus()) {
            const qreal at = x + fm.horizontalAdvance(text.left(std::min(m_caret.column, text.size())));
            p.fillRect(QRectF(at, row.top(), 1, row.height()), pal.color(group, QPalette::Text));
        }
    }
}

void LineView::resizeEvent(QResizeEvent *e) {
    QAbstractScrollArea::resizeEvent(e);
    QScrollBar *v = verticalScrollBar();
    updateScrollBars(v->value() >= v->maximum());
}

void LineView::changeEvent(QEvent *e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // Must come before the loop: it empties the cached advances, which lineWidth would
        // otherwise add up in the old font. The loop reads and measures each stored line, so its
        // cost grows with the list.
        updateFontMetrics();
        m_widest = 0;
        for (qsizetype i = 0; i < m_store.count(); ++i)
            m_widest = std::max(m_widest, lineWidth(m_store.line(i)));
        QScrollBar *v = verticalScrollBar();
        updateScrollBars(v->value() >= v->maximum());
        viewport()->update();
    }
}

void LineView::updateFontMetrics() {
    const QFontMetricsF fm(font());
    // Rounded up to whole pixels so that rows do not overlap, and at least 1 because it is a
    // divisor.
    m_lineHeight = std::max(1, int(std::ceil(fm.height())));
    m_ascent = int(std::ceil(fm.ascent()));
    // ASCII widths are measured once per font; other characters are measured when they first turn
    // up and kept in m_advance by code point.
    for (int c = 0; c < 128; ++c)
        m_asciiAdvance[size_t(c)] = fm.horizontalAdvance(QChar(c));
    m_advance.clear();
}

qreal LineView::lineWidth(QStringView line) {
    qreal width = 0;
    const QFontMetricsF fm(font());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        if (c < 128) {
            width += m_asciiAdvance[c];
            continue;
        }
        char32_t code = c;
        qsizetype n = 1;
        // Both halves of a surrogate pair are measured as one character and share one cache entry;
        // a half without its partner is measured by itself.
        if (QChar::isHighSurrogate(c) && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, line[i + 1].unicode());
            n = 2;
        }
        auto it = m_advance.find(code);
        if (it == m_advance.end())
            it = m_advance.insert(code, fm.horizontalAdvance(line.mid(i, n).toString()));
        width += *it;
        i += n - 1;
    }
    return width;
}

qint64 LineView::offsetOf(TextPos pos) const {
    if (pos.line < 0 || m_store.isEmpty())
        return 0;
    return m_store.lineStart(pos.line) + pos.column;
}

LineView::TextPos LineView::posAt(qint64 offset) const {
    const qsizetype line = m_store.lineAt(offset);
    if (line < 0)
        return TextPos();
    return {line,
            std::clamp<qsizetype>(qsizetype(offset - m_store.lineStart(line)), 0, m_store.lineLength(line))};
}

qreal LineView::xOf(TextPos pos) const {
    const QString text = m_store.line(pos.line);
    return kMargin - horizontalScrollBar()->value() +
           QFontMetricsF(font()).horizontalAdvance(
               text.left(std::clamp<qsizetype>(pos.column, 0, text.size())));
}

qsizetype LineView::columnAt(qsizetype line, qreal viewportX) const {
    const QString text = m_store.line(line);
    const QFontMetricsF fm(font());
    const qreal x = viewportX - kMargin + horizontalScrollBar()->value();
    // The last place at or left of x, then the nearer of it and the next one.
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        // Rounding the middle up makes lo move when hi is lo + 1; rounded down the loop would not
        // end. With characters 10 wide and x at 27 it stops at column 2, and the step below picks
        // 3, as 7 is more than 3.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(text.left(mid)) <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo < text.size() &&
        x - fm.horizontalAdvance(text.left(lo)) > fm.horizontalAdvance(text.left(lo + 1)) - x)
        ++lo;
    if (lo > 0 && lo < text.size() && text.at(lo).isLowSurrogate())
        ++lo; // never between the halves of one character
    return lo;
}

LineView::TextPos LineView::posAtPoint(const QPoint &pos) const {
    if (m_shown == 0)
        return TextPos();
    const qsizetype top = verticalScrollBar()->value();
    // A place in the top margin is tested apart, because the division would round a small negative
    // distance to row 0. Row -1 means the line before the top one, or the start of the text when
    // the list is not scrolled.
    const qint64 row = pos.y() < kMargin ? -1 : (pos.y() - kMargin) / m_lineHeight;
    const qsizetype line = std::clamp<qsizetype>(top + row, 0, m_shown - 1);
    // Above the first line a place is its start, below the last its end.
    if (top + row < 0)
        return {0, 0};
    if (top + row >= m_shown)
        return {line, m_store.lineLength(line)};
    return {line, columnAt(line, pos.x())};
}

void LineView::setSelection(TextPos anchor, TextPos caret) {
    const TextPos oldStart = selectionStart(), oldEnd = selectionEnd(), oldCaret = m_caret;
    const bool had = hasSelection();
    m_anchor = anchor;
    m_caret = caret;
    // An unchanged caret without a selection needs no repaint and no report. With a selection the
    // same caret can still mean that it collapses.
    if (m_anchor == oldCaret && m_caret == oldCaret && !had)
        return;
    viewport()->update();
    if (!tellsAssistiveTechnology())
        return;
    // Assistive technology follows the caret and the selection as offsets of the text.
    const int caretOffset = int(std::min<qint64>(offsetOf(m_caret), INT_MAX));
    if (had || hasSelection()) {
        if (!had || !hasSelection() || selectionStart() != oldStart || selectionEnd() != oldEnd) {
            const bool has = hasSelection();
            // With the selection gone both ends are the caret's offset, which reports an empty
            // range.
            QAccessibleTextSelectionEvent selected(this, has ? int(offsetOf(selectionStart())) : caretOffset,
                                                   has ? int(offsetOf(selectionEnd())) : caretOffset);
            selected.setCursorPosition(caretOffset);
            notify(&selected);
        }
    }
    if (m_caret != oldCaret) {
        QAccessibleTextCursorEvent moved(this, caretOffset);
        notify(&moved);
    }
}

void LineView::select(TextPos anchor, TextPos caret) {
    const qsizetype last = m_store.count() - 1;
    if (last < 0) {
        clearSelection();
        return;
    }
    auto clamp = [&](TextPos p) {
        p.line = std::clamp<qsizetype>(p.line, 0, last);
        p.column = std::clamp<qsizetype>(p.column, 0, m_store.lineLength(p.line));
        return p;
    };
    m_unit = Unit::Character;
    setSelection(clamp(anchor), clamp(caret));
}

void LineView::selectLines(qsizetype anchor, qsizetype current) {
    const qsizetype last = m_store.count() - 1;
    if (last < 0) {
        clearSelection();
        return;
    }
    anchor = std::clamp<qsizetype>(anchor, 0, last);
    current = std::clamp<qsizetype>(current, 0, last);
    m_unit = Unit::Line;
    m_unitStart = {anchor, 0};
    m_unitEnd = {anchor, m_store.lineLength(anchor)};
    // The anchor sits on the far side of its line, so that this line stays selected whole in both
    // directions: from 5 back to 3 the selection runs from the end of 5 to the start of 3.
    if (anchor <= current)
        setSelection(m_unitStart, {current, m_store.lineLength(current)});
    else
        setSelection(m_unitEnd, {current, 0});
}

void LineView::selectAll() {
    const qsizetype last = m_store.count() - 1;
    if (last < 0)
        return;
    m_unit = Unit::Character;
    setSelection({0, 0}, {last, m_store.lineLength(last)});
}

void LineView::clearSelection() {
    m_unit = Unit::Character;
    setSelection(m_caret, m_caret);
}

QString LineView::selectedText() const {
    if (!hasSelection())
        return QString();
    const TextPos start = selectionStart(), end = selectionEnd();
    const QString lines = m_store.text(start.line, end.line);
    const qsizetype after = m_store.lineLength(end.line) - end.column;
    // Cuts the ends off the joined lines: "hello" and "world" from column 3 to column 2 give 11 -
    // 3 - 3 = 5 characters, "lo\nwo".
    return lines.mid(start.column, lines.size() - start.column - after);
}

void LineView::copy() {
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void LineView::extendTo(TextPos pos) {
    if (pos.line < 0)
        return;
    if (m_anchor.line < 0) {
        m_anchor = pos;
        m_unit = Unit::Character;
    }
    if (m_unit == Unit::Character) {
        setSelection(m_anchor, pos);
        return;
    }
    // A word or line selection grows by whole words or lines and keeps the one it began with.
    TextPos start = pos, end = pos;
    if (m_unit == Unit::Line) {
        start.column = 0;
        end.column = m_store.lineLength(pos.line);
    } else {
        const journalview::WordSpan word = journalview::wordAt(m_store.line(pos.line), pos.column);
        start.column = word.start;
        end.column = word.end;
    }
    // Going back past the unit first selected turns the anchor to that unit's end, otherwise it is
    // the unit's start. With a word at 6..11 clicked, dragging to a word at 0..5 selects from 11
    // back to 0, and returning restores 6..11.
    if (start < m_unitStart)
        setSelection(m_unitEnd, start);
    else
        setSelection(m_unitStart, std::max(end, m_unitEnd));
}

void LineView::moveCaretByKey(int key, bool control) {
    const qsizetype last = m_store.count() - 1;
    if (last < 0)
        return;
    if (m_caret.line < 0) // no caret yet: it starts at the first line in sight
        m_anchor = m_caret = {std::min<qsizetype>(verticalScrollBar()->value(), last), 0};
    TextPos to = m_caret;
    const qsizetype length = m_store.lineLength(to.line);
    const QString text = (key == Qt::Key_Left || key == Qt::Key_Right) ? m_store.line(to.line) : QString();
    const bool lines = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                       key == Qt::Key_PageDown || (control && (key == Qt::Key_Home || key == Qt::Key_End));
    switch (key) {
    case Qt::Key_Left:
        // A surrogate pair is stepped over whole. At column 0 the caret goes to the end of the
        // line before, and at the start of the text it stays.
        if (to.column > 0)
            to.column -= to.column > 1 && text.at(to.column - 1).isLowSurrogate() ? 2 : 1;
        else if (to.line > 0)
            to = {to.line - 1, m_store.lineLength(to.line - 1)};
        break;
    case Qt::Key_Right:
        if (to.column < length)
            to.column += to.column + 1 < length && text.at(to.column).isHighSurrogate() ? 2 : 1;
        else if (to.line < last)
            to = {to.line + 1, 0};
        break;
    case Qt::Key_Home:
        to = control ? TextPos{0, 0} : TextPos{to.line, 0};
        break;
    case Qt::Key_End:
        to = control ? TextPos{last, m_store.lineLength(last)} : TextPos{to.line, length};
        break;
    default: {
        // Up and down keep the caret's place across the row, as near as the other line allows.
        const qsizetype step = key == Qt::Key_Up || key == Qt::Key_Down ? 1 : pageRows();
        const bool back = key == Qt::Key_Up || key == Qt::Key_PageUp;
        const qsizetype line = std::clamp<qsizetype>(back ? to.line - step : to.line + step, 0, last);
        // The place is taken afresh from the caret at each step, so after crossing a short line
        // the caret goes on from that line's end. xOf and columnAt both allow for the scroll
        // position, which cancels out.
        const qreal x = xOf(to);
        to = {line, columnAt(line, x)};
        break;
    }
    }
    // Moves by rows keep a line selection in whole lines; the other moves turn it into a selection
    // by characters.
    if (m_unit == Unit::Line && lines) {
        extendTo(to);
    } else {
        m_unit = Unit::Character;
        setSelection(m_anchor, to);
    }
    ensureCaretVisible();
}

void LineView::ensureCaretVisible() {
    QScrollBar *v = verticalScrollBar();
    if (m_caret.line < v->value())
        v->setValue(int(m_caret.line));
    else if (m_caret.line >= v->value() + pageRows())
        v->setValue(int(m_caret.line - pageRows() + 1));
    QScrollBar *h = horizontalScrollBar();
    // Measured in view coordinates. The 1 added to each shift makes up for the fraction that the
    // cast to int drops.
    const qreal x = xOf(m_caret);
    if (x < kMargin)
        h->setValue(h->value() - int(kMargin - x) - 1);
    else if (x > viewport()->width() - kMargin)
        h->setValue(h->value() + int(x - viewport()->width() + kMargin) + 1);
}

bool LineView::event(QEvent *e) {
    if (e->type() == pendingLinesEvent()) {
        applyPending();
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // Copy and select-all belong to the list while it has the focus.
        auto *key = static_cast<QKeyEvent *>(e);
        // Qt asks this before it triggers a shortcut; accepting sends the key on to keyPressEvent
        // instead of to a window's action with the same keys.
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void LineView::keyPressEvent(QKeyEvent *e) {
    applyPending();
    if (e->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QScrollBar *v = verticalScrollBar();
    const bool extend = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (extend) {
            // Shift moves the caret and the selection's end with it; the keys alone scroll.
            moveCaretByKey(e->key(), e->modifiers() & Qt::ControlModifier);
            return;
        }
        break;
    default:
        break;
    }
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        const int step = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down ? 1 : pageRows();
        const bool back = e->key() == Qt::Key_Up || e->key() == Qt::Key_PageUp || e->key() == Qt::Key_Home;
        if (e->key() == Qt::Key_Home || e->key() == Qt::Key_End) {
            v->triggerAction(back ? QAbstractSlider::SliderToMinimum : QAbstractSlider::SliderToMaximum);
        } else {
            // In a view of a single row the page keys take the single step too, which is then the
            // same distance.
            v->triggerAction(
                step == 1
                    ? (back ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd)
                    : (back ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd));
        }
        return;
    }
    case Qt::Key_Left:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return;
    case Qt::Key_Right:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(e);
    }
}

void LineView::mousePressEvent(QMouseEvent *e) {
    applyPending();
    if (e->button() != Qt::LeftButton || m_shown == 0) {
        e->ignore();
        return;
    }
    const QPoint at = e->position().toPoint();
    const TextPos pos = posAtPoint(at);
    // Qt reports the second click as a double click and the third as a plain press, so the third
    // is known by its time and distance from the double click.
    const bool triple = m_doubleClickTime != 0 &&
                        e->timestamp() - m_doubleClickTime <=
                            quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                        (at - m_doubleClickPos).manhattanLength() <= QApplication::startDragDistance();
    // Forgotten at once, so that a fourth press begins a new selection.
    m_doubleClickTime = 0;
    m_dragging = true;
    if (triple) {
        selectLines(pos.line, pos.line);
    } else if (e->modifiers() & Qt::ShiftModifier) {
        extendTo(pos);
    } else {
        m_unit = Unit::Character;
        setSelection(pos, pos);
    }
}

void LineView::mouseDoubleClickEvent(QMouseEvent *e) {
    applyPending();
    if (e->button() != Qt::LeftButton || m_shown == 0) {
        e->ignore();
        return;
    }
    const TextPos pos = posAtPoint(e->position().toPoint());
    const journalview::WordSpan word = journalview::wordAt(m_store.line(pos.line), pos.column);
    m_unit = Unit::Word;
    // The word clicked is remembered as the unit that extendTo keeps selected while the drag goes
    // on.
    m_unitStart = {pos.line, word.start};
    m_unitEnd = {pos.line, word.end};
    setSelection(m_unitStart, m_unitEnd);
    // 0 stands for no double click, so a time stamp of 0 is stored as 1.
    m_doubleClickTime = std::max<quint64>(e->timestamp(), 1);
    m_doubleClickPos = e->position().toPoint();
    m_dragging = true;
}

void LineView::dragTo(const QPoint &pos) {
    // Held within the view, so that a drag outside reaches the edge row and the timer does the
    // rest. The inner max keeps the bounds in order in a very low view.
    const int y = std::clamp(pos.y(), kMargin, std::max(kMargin, viewport()->height() - 1));
    if (m_shown > 0)
        extendTo(posAtPoint(QPoint(pos.x(), y)));
}

void LineView::mouseMoveEvent(QMouseEvent *e) {
    if (!m_dragging || !(e->buttons() & Qt::LeftButton))
        return;
    // Kept for timerEvent, as a pointer held still outside the view sends no moves.
    m_dragPos = e->position().toPoint();
    dragTo(m_dragPos);
    // Beyond the top or bottom edge the list scrolls on its own while the button is held.
    const bool outside = m_dragPos.y() < 0 || m_dragPos.y() >= viewport()->height();
    // A running timer is left alone: starting it again at each move would put off its next tick.
    if (outside && !m_autoScroll.isActive())
        m_autoScroll.start(50, this);
    else if (!outside)
        m_autoScroll.stop();
}

void LineView::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    m_autoScroll.stop();
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LineView::timerEvent(QTimerEvent *e) {
    if (e->timerId() != m_autoScroll.timerId()) {
        QAbstractScrollArea::timerEvent(e);
        return;
    }
    QScrollBar *v = verticalScrollBar();
    v->triggerAction(m_dragPos.y() < 0 ? QAbstractSlider::SliderSingleStepSub
                                       : QAbstractSlider::SliderSingleStepAdd);
    // The rows have moved under the pointer, so the selection is carried on to the row now at the
    // edge.
    dragTo(m_dragPos);
}

QMenu *LineView::createContextMenu(QWidget *parent) {
    auto *menu = new QMenu(parent);
    QAction *copyAction = menu->addAction(kCopy, this, &LineView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    copyAction->setObjectName(QStringLiteral("copy"));
    QAction *all = menu->addAction(kSelectAll, this, &LineView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!m_store.isEmpty());
    all->setObjectName(QStringLiteral("selectAll"));
    return menu;
}

void LineView::contextMenuEvent(QContextMenuEvent *e) {
    applyPending();
    QMenu *menu = createContextMenu(this);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void LineView::focusInEvent(QFocusEvent *e) {
    QAbstractScrollArea::focusInEvent(e);
    // paintEvent picks the selection's colours by focus and draws the caret with focus alone, so a
    // view with neither needs no repaint.
    if (hasSelection() || m_caret.line >= 0)
        viewport()->update();
}

void LineView::focusOutEvent(QFocusEvent *e) {
    QAbstractScrollArea::focusOutEvent(e);
    if (hasSelection() || m_caret.line >= 0)
        viewport()->update();
}
