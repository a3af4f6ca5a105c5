// The plot of the statistics window: the chart view's own rubber band (drag to zoom in, right
// click to zoom out), zoom by the wheel, pan by the middle button or the arrow keys.
#pragma once

#include <QPointF>
#include <QtCharts/QChartView>

namespace stats {

class PlotView : public QChartView {
public:
    explicit PlotView(QChart *chart, QWidget *parent);

protected:
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QPointF m_panFrom;
    bool m_panning = false;
};

} // namespace stats
