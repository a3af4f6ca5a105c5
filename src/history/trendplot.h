// The trend plot of "지난 실행": one row's median and p99 travel time in each chosen run, against
// the run's start date, with the row's limits as each run had them, so that a unit wearing between
// weekly tests shows as a line climbing towards its limit. It draws what it is given and keeps no
// run of its own.
#pragma once

#include "history/history.h"

#include <QWidget>

#include <vector>

namespace history {

class TrendPlot : public QWidget {
    Q_OBJECT
public:
    explicit TrendPlot(QWidget *parent = nullptr);

    // The row's figures, oldest run first (trendOf()).
    void setTrend(const QString &row, std::vector<TrendPoint> points);
    const QString &row() const { return m_row; }
    const std::vector<TrendPoint> &points() const { return m_points; }

    QSize sizeHint() const override { return {760, 260}; }
    QSize minimumSizeHint() const override { return {320, 180}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_row;
    std::vector<TrendPoint> m_points;
};

} // namespace history
