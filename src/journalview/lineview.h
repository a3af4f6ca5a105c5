// A read-only list of journal lines for runs that last days: lines are only appended (or all
// cleared), kept compactly in a LineStore, and painted only where they are in sight, in the
// widget's font, one line a row, never wrapped. It follows the newest line unless the operator
// has scrolled away from the end; whole lines are selected with the mouse (Shift extends),
// Ctrl+C copies them as text, Ctrl+A selects all, and the context menu offers both. Appending is
// cheap: the scroll bars, following the end and painting happen once, when the event loop next
// runs, for all lines appended until then.
#pragma once

#include "journalview/linestore.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QHash>

#include <array>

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

    // The selection: whole lines from the anchor to the current line, in either order.
    bool hasSelection() const { return m_anchor >= 0; }
    qsizetype selectionFirst() const;
    qsizetype selectionLast() const;
    void selectLines(qsizetype anchor, qsizetype current);
    void selectAll();
    void clearSelection();
    // The selected lines as text, joined by '\n'; copy() puts them on the clipboard.
    QString selectedText() const;
    void copy();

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
    // The menu the right button opens: "복사" and "모두 선택".
    QMenu *createContextMenu(QWidget *parent);

    // Blank around the text inside the frame, as a plain text edit leaves it.
    static constexpr int kMargin = 4;

protected:
    bool event(QEvent *e) override;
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
    void extendSelectionTo(qsizetype row);
    void updateLines(qsizetype first, qsizetype last);
    void dragTo(const QPoint &viewportPos);

    journalview::LineStore m_store;
    // Lines the scroll bars and the painted rows account for; the rest are pending.
    qsizetype m_shown = 0;
    bool m_updatePending = false;
    qsizetype m_anchor = -1;
    qsizetype m_current = -1;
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
