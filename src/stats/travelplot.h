// The plot of the statistics window: travel time against the run's clock time for the chosen
// rows, a running median line for each, the same rows of a reference run in a lighter shade, and
// the outages as shaded bands. The clock axis is labelled with local date and time at round
// intervals, so that a point is found again by its journal line; zooming and panning stay
// within the data.
#pragma once

#include "run/runfacts.h"
#include "rundata/movestats.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QStringList>

#include <memory>
#include <vector>

class QAreaSeries;
class QCategoryAxis;
class QChart;
class QImage;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class QWidget;

namespace stats {

class PlotView;

// One row's series as the plot draws them: its points in sight (at most two a pixel column, its
// lowest and highest time) and its running median line.
struct RowSeries {
    QList<QPointF> points;
    QList<QPointF> median;
    bool operator==(const RowSeries &o) const { return points == o.points && median == o.median; }
};

// The plot of a run made ready where the run was read: the series of the rows it will first show,
// for a plot columns wide whose axes follow the data (x0 to x1 seconds since the start, 0 to yMax).
struct ReadyPlot {
    QStringList rows;
    int columns = 0;
    double x0 = 0, x1 = 0, yMax = 0;
    std::vector<RowSeries> series;
};

// Makes the plot of rows of table ready, as a plot columns wide following the data draws it.
ReadyPlot readyPlot(const rundata::MoveTable &table, const QStringList &rows, int columns);

class TravelPlot : public QObject {
    Q_OBJECT
public:
    explicit TravelPlot(QWidget *parent);

    PlotView *view() const { return m_view; }
    QChart *chart() const { return m_chart; }

    // The run shown, and the wall clock (ms since the epoch) at its second 0, so that a move's
    // seconds since the start become its clock time.
    void setRun(const rundata::MoveTable *table, double originMs);
    // A reference run with its own clock origin, drawn lighter and shifted so that its first move
    // lines up with the shown run's first move; nullptr takes it away.
    void setReference(const rundata::MoveTable *table, double originMs, const QString &label);
    // The rows to plot, by name, at most plotColours() of them.
    void setRows(const QStringList &names);
    void setOutages(std::vector<run::Outage> outages);
    // "전체 보기": the axes follow the data again.
    void follow();
    // The same at the next replot, without drawing now.
    void followNext() { m_follow = true; }
    void replot();
    // Series made ready where the run was read: drawn in place of making them anew where they are
    // of the rows, axes and width drawn; let go of when the run changes.
    void takeReady(std::shared_ptr<const ReadyPlot> ready) { m_ready = std::move(ready); }
    // How many rows were drawn from series made ready.
    int rowsDrawnReady() const { return m_rowsDrawnReady; }
    // The plot's width in pixel columns, and the width the last plot in sight was drawn at (a
    // new window's plot is likely as wide).
    int columns() const;
    static int likelyColumns();

    // The plotted rows whose median line is missing because they have too few completed moves,
    // said in one line; empty when every line is drawn.
    QString medianNote() const;
    // The plot as a picture with a title line above it.
    QImage picture(const QString &title);
    // The clock time of a point's x, and the x of a clock time.
    double clockMs(double x) const { return m_originMs + x * 1000.0; }
    double xOfClock(double ms) const { return (ms - m_originMs) / 1000.0; }
    QValueAxis *axisX() const;
    QValueAxis *axisY() const { return m_axisY; }

    static int plotColours();

private:
    void setRange(double x0, double x1, double y0, double y1);
    void onRangeChanged();
    void labelAxes();
    void ensureSeries(std::size_t n);
    void fill(std::size_t k, const rundata::MoveRow *row, double shift, int columns);
    void draw(std::size_t k, const RowSeries &series, bool shown);
    void placeOutages();
    double referenceShift() const;

    PlotView *m_view = nullptr;
    QChart *m_chart = nullptr;
    QCategoryAxis *m_axisX = nullptr;
    QValueAxis *m_axisY = nullptr;
    const rundata::MoveTable *m_table = nullptr;
    const rundata::MoveTable *m_reference = nullptr;
    QString m_referenceLabel;
    double m_originMs = 0;
    double m_referenceOriginMs = 0;
    QStringList m_rows;
    std::vector<run::Outage> m_outages;
    // Per plotted row: its points and median line, then the reference run's.
    std::vector<QScatterSeries *> m_points;
    std::vector<QLineSeries *> m_medians;
    std::vector<QAreaSeries *> m_bands;
    bool m_follow = true;
    bool m_settingRange = false;
    std::shared_ptr<const ReadyPlot> m_ready;
    int m_rowsDrawnReady = 0;
};

} // namespace stats
