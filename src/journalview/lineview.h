// A read-only list of journal lines for runs that last days: lines are only appended (or all
// cleared), kept compactly in a LineStore, and painted only where they are in sight, in the
// widget's font, one line a row, never wrapped. It follows the newest line unless the operator
// has scrolled away from the end. Text is selected as in a plain text edit: characters within
// and across lines with the mouse (Shift extends) and Shift with the arrow, Home, End and page
// keys, a word with a double click, whole lines with a triple click; Ctrl+C copies exactly the
// selection, Ctrl+A selects all, and the context menu offers both. A line wider than the list
// shows whole in its tooltip. Appending is cheap: the scroll bars, following the end and painting
// happen once, when the event loop next runs, for all lines appended until then.
#pragma once

#include "journalview/linestore.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QHash>

#include <algorithm>

#include <array>

class QAccessibleEvent;
class QHelpEvent;
class QMenu;

class LineView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LineView(QWidget *parent = nullptr);
    ~LineView() override;

    // Adds text as the newest line; line breaks in it (CR, LF, CR LF, U+2028, U+2029) start
    // further lines, as a plain text edit shows them.
    void append(const QString &text);
    // Removes every line at once.
    void clear();

    qsizetype lineCount() const { return m_store.count(); }
    QString line(qsizetype i) const { return m_store.line(i); }
    // Every line, joined by '\n'.
    QString text() const { return m_store.text(0, m_store.count() - 1); }
    const journalview::LineStore &store() const { return m_store; }

    // A place in the text: before the character at column of line (column = the line's length is
    // its end, before the line break).
    struct TextPos {
        qsizetype line = -1;
        qsizetype column = 0;
        bool operator==(const TextPos &o) const { return line == o.line && column == o.column; }
        bool operator!=(const TextPos &o) const { return !(*this == o); }
        bool operator<(const TextPos &o) const {
            return line < o.line || (line == o.line && column < o.column);
        }
    };

    // The selection runs from the anchor to the caret, in either order; it is empty when the two
    // meet. Without a click or a key yet there is no caret (line -1).
    bool hasSelection() const { return m_anchor.line >= 0 && m_anchor != m_caret; }
    TextPos anchor() const { return m_anchor; }
    TextPos caret() const { return m_caret; }
    TextPos selectionStart() const { return std::min(m_anchor, m_caret); }
    TextPos selectionEnd() const { return std::max(m_anchor, m_caret); }
    // The first and last line the selection touches (-1 without one).
    qsizetype selectionFirst() const { return hasSelection() ? selectionStart().line : -1; }
    qsizetype selectionLast() const { return hasSelection() ? selectionEnd().line : -1; }
    // Selects from anchor to caret (clamped into the text).
    void select(TextPos anchor, TextPos caret);
    // Selects whole lines, anchor's to current's, in either order.
    void selectLines(qsizetype anchor, qsizetype current);
    void selectAll();
    void clearSelection();
    // The selected text exactly, lines joined by '\n'; copy() puts it on the clipboard.
    QString selectedText() const;
    void copy();

    // A place as an offset into text() and back.
    qint64 offsetOf(TextPos pos) const;
    TextPos posAt(qint64 offset) const;
    // The place nearest to a viewport position, and the x on the viewport where a place is drawn.
    TextPos posAtPoint(const QPoint &viewportPos) const;
    qreal xOf(TextPos pos) const;

    // The line at the top of the view, and whether the view shows the newest line at its
    // bottom (and so follows new lines). Both as after the pending update.
    qsizetype firstVisibleLine();
    bool isAtEnd();
    // Shows line i at the top of the view (or as near as the end allows).
    void scrollToLine(qsizetype i);
    // The row of line i on the viewport, and the line at a viewport position (-1 for none).
    QRect lineRect(qsizetype i) const;
    qsizetype lineAt(const QPoint &viewportPos) const;
    int lineHeight() const { return m_lineHeight; }
    // Whole rows the viewport shows.
    int pageRows() const;
    // Width the widest line needs, margins included.
    int contentWidth() const;
    // Where the list's notes to assistive technology (text inserted and removed, caret and
    // selection moved) go: Qt's accessibility while a screen reader is active, or the given
    // function, which then hears every note (nullptr: Qt's again).
    using AccessibleNotifier = void (*)(QAccessibleEvent *);
    static void setAccessibleNotifier(AccessibleNotifier notifier);
    static bool tellsAssistiveTechnology();
    // The menu the right button opens: "복사" and "모두 선택".
    QMenu *createContextMenu(QWidget *parent);

    // Blank around the text inside the frame, as a plain text edit leaves it.
    static constexpr int kMargin = 4;

protected:
    bool event(QEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void timerEvent(QTimerEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void appendOne(QStringView line);
    void scheduleUpdate();
    void applyPending();
    void updateScrollBars(bool keepAtEnd);
    void updateFontMetrics();
    qreal lineWidth(QStringView line);
    // How a drag or Shift extends a selection: by characters, by the words of a double click or
    // by the lines of a triple click.
    enum class Unit { Character, Word, Line };
    void setSelection(TextPos anchor, TextPos caret);
    void extendTo(TextPos pos);
    void moveCaretByKey(int key, bool control);
    void ensureCaretVisible();
    void updateLines(qsizetype first, qsizetype last);
    void dragTo(const QPoint &viewportPos);
    qsizetype columnAt(qsizetype line, qreal viewportX) const;
    void showLineTip(QHelpEvent *e);

    journalview::LineStore m_store;
    // Lines the scroll bars and the painted rows account for; the rest are pending.
    qsizetype m_shown = 0;
    bool m_updatePending = false;
    TextPos m_anchor;
    TextPos m_caret;
    Unit m_unit = Unit::Character;
    // The word or line a double or triple click picked, which a drag keeps whole.
    TextPos m_unitStart;
    TextPos m_unitEnd;
    // When and where the last double click was, to tell a triple click.
    quint64 m_doubleClickTime = 0;
    QPoint m_doubleClickPos;
    bool m_dragging = false;
    QPoint m_dragPos;
    QBasicTimer m_autoScroll;

    int m_lineHeight = 1;
    int m_ascent = 0;
    qreal m_widest = 0;
    // Advances of the characters met so far in the current font, for the widest line.
    std::array<qreal, 128> m_asciiAdvance{};
    QHash<char32_t, qreal> m_advance;
};
