#include "journalview/lineview.h"

#include "journalview/lineviewaccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
const QString kCopy = QStringLiteral("복사");
const QString kSelectAll = QStringLiteral("모두 선택");

// Posted once for all lines appended until the event loop runs again.
QEvent::Type pendingLinesEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}
} // namespace

LineView::LineView(QWidget *parent) : QAbstractScrollArea(parent) {
    installLineViewAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    updateFontMetrics();
    updateScrollBars(true);
}

LineView::~LineView() = default;

void LineView::append(const QString &text) {
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const char16_t c = all[i].unicode();
        if (!isLineBreak(c))
            continue;
        appendOne(all.mid(start, i - start));
        if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    appendOne(all.mid(start));
    scheduleUpdate();
}

void LineView::appendOne(QStringView line) {
    m_store.append(line);
    m_widest = std::max(m_widest, lineWidth(line));
}

void LineView::scheduleUpdate() {
    if (m_updatePending)
        return;
    m_updatePending = true;
    QCoreApplication::postEvent(this, new QEvent(pendingLinesEvent()));
}

void LineView::applyPending() {
    if (!m_updatePending)
        return;
    m_updatePending = false;
    const qsizetype before = m_shown;
    QScrollBar *v = verticalScrollBar();
    updateScrollBars(v->value() >= v->maximum());
    // New lines in sight that scrolling has not brought in (a list not yet full).
    updateLines(before, m_store.count() - 1);
    m_shown = m_store.count();
    if (QAccessible::isActive() && m_shown > before) {
        const QString added =
            (before == 0 ? QString() : QStringLiteral("\n")) + m_store.text(before, m_shown - 1);
        QAccessibleTextInsertEvent inserted(this, int(m_store.characterCount() - added.size()), added);
        QAccessible::updateAccessibility(&inserted);
    }
}

void LineView::clear() {
    m_store.clear();
    m_shown = 0;
    m_anchor = m_current = -1;
    m_widest = 0;
    m_updatePending = false;
    updateScrollBars(true);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent cleared(this, 0, QString(), QString());
        QAccessible::updateAccessibility(&cleared);
    }
}

int LineView::pageRows() const {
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
    last = std::min<qsizetype>(last, top + pageRows());
    if (first > last)
        return;
    viewport()->update(lineRect(first).united(lineRect(last)));
}

void LineView::scrollContentsBy(int dx, int dy) {
    // Rows move by whole lines: what stays in sight is moved, only the rows coming in are painted.
    const qint64 pixels = qint64(dy) * m_lineHeight;
    if (std::abs(pixels) >= viewport()->height() || std::abs(dx) >= viewport()->width())
        viewport()->update();
    else
        viewport()->scroll(dx, int(pixels));
}

void LineView::paintEvent(QPaintEvent *e) {
    QPainter p(viewport());
    p.setFont(font());
    const QRect area = e->rect();
    const qsizetype top = verticalScrollBar()->value();
    const qsizetype first = top + std::max(0, area.top() - kMargin) / m_lineHeight;
    const qsizetype last =
        std::min<qsizetype>(m_shown - 1, top + std::max(0, area.bottom() - kMargin) / m_lineHeight);
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QPalette &pal = palette();
    const qsizetype selFirst = selectionFirst(), selLast = selectionLast();
    const qreal x = kMargin - horizontalScrollBar()->value();
    for (qsizetype i = first; i <= last; ++i) {
        const QRect row = lineRect(i);
        const bool selected = i >= selFirst && i <= selLast && selFirst >= 0;
        if (selected)
            p.fillRect(row, pal.brush(group, QPalette::Highlight));
        p.setPen(pal.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        p.drawText(QPointF(x, row.top() + m_ascent), m_store.line(i));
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
    m_lineHeight = std::max(1, int(std::ceil(fm.height())));
    m_ascent = int(std::ceil(fm.ascent()));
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

qsizetype LineView::selectionFirst() const {
    return std::min(m_anchor, m_current);
}

qsizetype LineView::selectionLast() const {
    return std::max(m_anchor, m_current);
}

void LineView::selectLines(qsizetype anchor, qsizetype current) {
    const qsizetype last = m_store.count() - 1;
    if (last < 0) {
        clearSelection();
        return;
    }
    m_anchor = std::clamp<qsizetype>(anchor, 0, last);
    m_current = std::clamp<qsizetype>(current, 0, last);
    viewport()->update();
}

void LineView::selectAll() {
    selectLines(0, m_store.count() - 1);
}

void LineView::clearSelection() {
    m_anchor = m_current = -1;
    viewport()->update();
}

QString LineView::selectedText() const {
    return hasSelection() ? m_store.text(selectionFirst(), selectionLast()) : QString();
}

void LineView::copy() {
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void LineView::extendSelectionTo(qsizetype row) {
    if (m_store.isEmpty())
        return;
    if (!hasSelection())
        m_anchor = std::clamp<qsizetype>(row, 0, m_store.count() - 1);
    selectLines(m_anchor, row);
    // Keep the moving end in sight.
    QScrollBar *v = verticalScrollBar();
    if (m_current < v->value())
        v->setValue(int(m_current));
    else if (m_current >= v->value() + pageRows())
        v->setValue(int(m_current - pageRows() + 1));
}

bool LineView::event(QEvent *e) {
    if (e->type() == pendingLinesEvent()) {
        applyPending();
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // Copy and select-all belong to the list while it has the focus.
        auto *key = static_cast<QKeyEvent *>(e);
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
    const qsizetype from = hasSelection() ? m_current : v->value();
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        const int step = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down ? 1 : pageRows();
        const bool back = e->key() == Qt::Key_Up || e->key() == Qt::Key_PageUp || e->key() == Qt::Key_Home;
        if (extend) {
            qsizetype to = back ? from - step : from + step;
            if (e->key() == Qt::Key_Home)
                to = 0;
            else if (e->key() == Qt::Key_End)
                to = m_store.count() - 1;
            extendSelectionTo(std::clamp<qsizetype>(to, 0, std::max<qsizetype>(m_store.count() - 1, 0)));
        } else if (e->key() == Qt::Key_Home || e->key() == Qt::Key_End) {
            v->triggerAction(back ? QAbstractSlider::SliderToMinimum : QAbstractSlider::SliderToMaximum);
        } else {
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
    const qsizetype row = lineAt(e->position().toPoint());
    if (row < 0 && !(e->modifiers() & Qt::ShiftModifier)) {
        clearSelection();
        return;
    }
    const qsizetype target = row < 0 ? m_shown - 1 : row;
    if ((e->modifiers() & Qt::ShiftModifier) && hasSelection())
        selectLines(m_anchor, target);
    else
        selectLines(target, target);
    m_dragging = true;
}

void LineView::mouseDoubleClickEvent(QMouseEvent *e) {
    mousePressEvent(e);
}

void LineView::dragTo(const QPoint &pos) {
    const int y = std::clamp(pos.y(), kMargin, std::max(kMargin, viewport()->height() - 1));
    qsizetype row = lineAt(QPoint(pos.x(), y));
    if (row < 0)
        row = m_shown - 1;
    if (row >= 0 && hasSelection())
        selectLines(m_anchor, row);
}

void LineView::mouseMoveEvent(QMouseEvent *e) {
    if (!m_dragging || !(e->buttons() & Qt::LeftButton))
        return;
    m_dragPos = e->position().toPoint();
    dragTo(m_dragPos);
    // Beyond the top or bottom edge the list scrolls on its own while the button is held.
    const bool outside = m_dragPos.y() < 0 || m_dragPos.y() >= viewport()->height();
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
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void LineView::focusInEvent(QFocusEvent *e) {
    QAbstractScrollArea::focusInEvent(e);
    if (hasSelection())
        viewport()->update();
}

void LineView::focusOutEvent(QFocusEvent *e) {
    QAbstractScrollArea::focusOutEvent(e);
    if (hasSelection())
        viewport()->update();
}
