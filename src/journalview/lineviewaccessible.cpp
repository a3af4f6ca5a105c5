/*
 * Lets screen readers and other assistive tools read, select and scroll a LineView through Qt's
 * text interface. A factory hands Qt an adapter that keeps no text of its own: it asks the view
 * and its LineStore afresh on each call. Positions are offsets into the lines joined by a
 * one-character line break, and the adapter translates them to line and column and back. Most text
 * queries pass through unitAt, which finds the span around an offset, and then text, which cuts
 * that span out. Selection and caret changes go back through the view's own select.
 */
#include "journalview/lineviewaccessible.h"

#include "journalview/lineview.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>

namespace {
// Returning nullptr tells Qt that this factory doesn't serve the class, so it goes on to ask
// others.
QAccessibleInterface *lineViewFactory(const QString &className, QObject *object) {
    if (className == QLatin1String("LineView") && object && object->isWidgetType())
        return new LineViewAccessible(static_cast<LineView *>(object));
    return nullptr;
}
} // namespace

void installLineViewAccessibility() {
    // The static's initializer runs once, so repeated calls don't register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(lineViewFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

LineViewAccessible::LineViewAccessible(LineView *view) : QAccessibleWidget(view, QAccessible::EditableText) {}

LineView *LineViewAccessible::view() const {
    return static_cast<LineView *>(widget());
}

void *LineViewAccessible::interface_cast(QAccessible::InterfaceType t) {
    // The cast must come before the conversion to void *: the text interface is a separate base
    // whose address within the object can differ, and the caller turns the raw pointer straight
    // back into that type.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessible::State LineViewAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // Qualifies the EditableText role given in the constructor: the text can be navigated and
    // selected but not typed into.
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

QString LineViewAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value)
        return view()->text();
    return QAccessibleWidget::text(t);
}

int LineViewAccessible::characterCount() const {
    // Qt's interface counts in int while the store counts in 64 bits, so a longer text is reported
    // as INT_MAX characters and offsets end there.
    return int(std::min<qint64>(view()->store().characterCount(), INT_MAX));
}

QString LineViewAccessible::text(int startOffset, int endOffset) const {
    const journalview::LineStore &store = view()->store();
    startOffset = std::clamp(startOffset, 0, characterCount());
    endOffset = std::clamp(endOffset, startOffset, characterCount());
    if (startOffset == endOffset)
        return QString();
    const qsizetype first = store.lineAt(startOffset);
    // The line of the offset after the span, so that a line break at its end is included.
    const qsizetype last = store.lineAt(endOffset);
    const qint64 base = store.lineStart(first);
    return store.text(first, last).mid(qsizetype(startOffset - base), endOffset - startOffset);
}

// Gives the half-open span of the unit holding offset. Out-of-range offsets are clamped first, and
// an empty text leaves an empty span at 0.
void LineViewAccessible::unitAt(int offset, QAccessible::TextBoundaryType boundaryType, int *start,
                                int *end) const {
    const int count = characterCount();
    offset = std::clamp(offset, 0, count);
    *start = *end = offset;
    if (count == 0)
        return;
    if (boundaryType == QAccessible::NoBoundary) {
        *start = 0;
        *end = count;
        return;
    }
    if (boundaryType == QAccessible::CharBoundary) {
        *end = std::min(offset + 1, count);
        return;
    }
    const journalview::LineStore &store = view()->store();
    const qsizetype line = store.lineAt(offset);
    const int lineStart = int(store.lineStart(line));
    const int lineEnd = lineStart + int(store.lineLength(line));
    if (boundaryType != QAccessible::WordBoundary) {
        // A line is a sentence and a paragraph of the journal.
        *start = lineStart;
        *end = lineEnd;
        return;
    }
    // For words, a line break is a unit of its own: in "ab\ncd" offset 2 gives 2 to 3. At the end
    // of the text the span is empty, 5 to 5.
    if (offset >= lineEnd) { // the line break itself
        *end = std::min(offset + 1, count);
        return;
    }
    const QString text = store.line(line);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(offset - lineStart);
    const qsizetype at = words.position();
    // An offset already on a boundary starts its own unit, so the gap between words counts too: in
    // "ab cd" offset 4 gives 3 to 5, but offset 2 gives the space, 2 to 3.
    const qsizetype before = words.isAtBoundary() ? at : words.toPreviousBoundary();
    words.setPosition(at);
    qsizetype after = words.toNextBoundary();
    if (after < 0)
        after = text.size();
    *start = lineStart + int(std::max<qsizetype>(before, 0));
    *end = lineStart + int(after);
}

QString LineViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int *startOffset, int *endOffset) const {
    unitAt(offset, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString LineViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const {
    int start = 0, end = 0;
    unitAt(offset, boundaryType, &start, &end);
    if (start == 0 || boundaryType == QAccessible::NoBoundary) {
        *startOffset = *endOffset = 0;
        return QString();
    }
    // The character before this unit lies in the previous one. For lines it is the line break,
    // which lineAt counts to the line it ends: in "ab\ncd" offset 4 has start 3, and offset 2
    // leads to "ab".
    unitAt(start - 1, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString LineViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int *startOffset, int *endOffset) const {
    int start = 0, end = 0;
    unitAt(offset, boundaryType, &start, &end);
    const int count = characterCount();
    if (end >= count || boundaryType == QAccessible::NoBoundary) {
        *startOffset = *endOffset = count;
        return QString();
    }
    // A line ends before its line break: the next line begins after it.
    const bool lines = boundaryType == QAccessible::LineBoundary ||
                       boundaryType == QAccessible::SentenceBoundary ||
                       boundaryType == QAccessible::ParagraphBoundary;
    // Without the extra step a line would find itself again, since its end still belongs to it. In
    // "ab\ncd" offset 1 has end 2, and offset 3 leads to "cd".
    unitAt(lines ? end + 1 : end, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

void LineViewAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const {
    *startOffset = *endOffset = 0;
    const LineView *v = view();
    if (selectionIndex != 0 || !v->hasSelection())
        return;
    *startOffset = int(std::min<qint64>(v->offsetOf(v->selectionStart()), INT_MAX));
    *endOffset = int(std::min<qint64>(v->offsetOf(v->selectionEnd()), INT_MAX));
}

int LineViewAccessible::selectionCount() const {
    return view()->hasSelection() ? 1 : 0;
}

void LineViewAccessible::addSelection(int startOffset, int endOffset) {
    // The view holds a single selection, so adding one replaces what was selected.
    setSelection(0, startOffset, endOffset);
}

void LineViewAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        view()->clearSelection();
}

void LineViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0)
        return;
    LineView *v = view();
    // The start becomes the anchor and the end the caret, so a caller passing them in reverse gets
    // the caret at the front.
    v->select(v->posAt(startOffset), v->posAt(endOffset));
}

int LineViewAccessible::cursorPosition() const {
    const LineView *v = view();
    return int(std::min<qint64>(v->offsetOf(v->caret()), INT_MAX));
}

void LineViewAccessible::setCursorPosition(int position) {
    LineView *v = view();
    const LineView::TextPos at = v->posAt(position);
    // Anchor and caret meet, which moves the caret and drops any selection.
    v->select(at, at);
    scrollToSubstring(position, position);
}

// The result is in screen coordinates, as Qt's accessibility expects, with horizontal scrolling
// taken off.
QRect LineViewAccessible::characterRect(int offset) const {
    LineView *v = view();
    const journalview::LineStore &store = v->store();
    if (store.isEmpty())
        return QRect();
    const qsizetype line = store.lineAt(offset);
    const QString text = store.line(line);
    const qsizetype column = std::clamp<qsizetype>(offset - store.lineStart(line), 0, text.size());
    const QFontMetricsF fm(v->font());
    const qreal x =
        LineView::kMargin - v->horizontalScrollBar()->value() + fm.horizontalAdvance(text.left(column));
    // At a line's end there is no character to measure, so an average width keeps the rectangle
    // from being empty.
    const qreal w = column < text.size() ? fm.horizontalAdvance(text.at(column)) : fm.averageCharWidth();
    const QRect row = v->lineRect(line);
    return QRect(v->viewport()->mapToGlobal(QPoint(int(x), row.top())), QSize(int(w + 0.5), row.height()));
}

// Walks the right edges of the characters until one passes the point. With no scrolling and
// advances of 8 the edges are 12, 20 and so on, so x = 15 hits the second character. A point left
// of the text gives the first character, one beyond it the line's end, and one on no line -1.
int LineViewAccessible::offsetAtPoint(const QPoint &point) const {
    LineView *v = view();
    const QPoint pos = v->viewport()->mapFromGlobal(point);
    const qsizetype line = v->lineAt(pos);
    if (line < 0)
        return -1;
    const QString text = v->store().line(line);
    const QFontMetricsF fm(v->font());
    qreal x = LineView::kMargin - v->horizontalScrollBar()->value();
    for (qsizetype i = 0; i < text.size(); ++i) {
        x += fm.horizontalAdvance(text.at(i));
        if (pos.x() < x)
            return int(v->store().lineStart(line) + i);
    }
    return int(v->store().lineStart(line) + text.size());
}

void LineViewAccessible::scrollToSubstring(int startIndex, int) {
    LineView *v = view();
    if (v->store().isEmpty())
        return;
    const qsizetype line = v->store().lineAt(startIndex);
    const qsizetype top = v->firstVisibleLine();
    if (line < top || line >= top + v->pageRows())
        v->scrollToLine(line);
}

// The text has no formatting, so any offset reports one run over the whole of it with no
// attributes.
QString LineViewAccessible::attributes(int offset, int *startOffset, int *endOffset) const {
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}
