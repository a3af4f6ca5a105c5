/*
 * Turns wheel, mouse and key events into zooming and scrolling of the chart. A middle press starts
 * a pan, each move scrolls by the distance since the last one, and the middle release ends it;
 * other buttons go on to QChartView, whose rubber band needs them.
 */
#include "stats/plotview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtCharts/QChart>

namespace stats {

PlotView::PlotView(QChart *chart, QWidget *parent) : QChartView(chart, parent) {
    setRubberBand(QChartView::RectangleRubberBand);
    setFocusPolicy(Qt::StrongFocus);
}

void PlotView::wheelEvent(QWheelEvent *e) {
    // The factors are reciprocals (1.25 * 0.8 = 1), so a step in and a step out cancel.
    chart()->zoom(e->angleDelta().y() > 0 ? 1.25 : 0.8);
    e->accept();
}

void PlotView::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::MiddleButton) {
        m_panFrom = e->position();
        m_panning = true;
        e->accept();
        return;
    }
    QChartView::mousePressEvent(e);
}

void PlotView::mouseMoveEvent(QMouseEvent *e) {
    if (m_panning) {
        const QPointF d = e->position() - m_panFrom;
        // Widget y grows downwards, chart y upwards: a drag by (10, 5) scrolls by (-10, 5) and the
        // plot follows the pointer.
        chart()->scroll(-d.x(), d.y());
        m_panFrom = e->position();
        e->accept();
        return;
    }
    QChartView::mouseMoveEvent(e);
}

void PlotView::mouseReleaseEvent(QMouseEvent *e) {
    if (m_panning && e->button() == Qt::MiddleButton) {
        m_panning = false;
        e->accept();
        return;
    }
    QChartView::mouseReleaseEvent(e);
}

void PlotView::keyPressEvent(QKeyEvent *e) {
    const qreal step = 20;
    switch (e->key()) {
    case Qt::Key_Left:
        chart()->scroll(-step, 0);
        break;
    case Qt::Key_Right:
        chart()->scroll(step, 0);
        break;
    case Qt::Key_Up:
        chart()->scroll(0, step);
        break;
    case Qt::Key_Down:
        chart()->scroll(0, -step);
        break;
    default:
        QChartView::keyPressEvent(e);
    }
}

} // namespace stats
