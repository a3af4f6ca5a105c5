/*
 * Draws one plot of travel times against run time into a box on a report page, with the limits
 * and, when given, a forecast of the crossing. The ranges come first, from the data, the limits
 * and the forecast, because the px and py mappings that place everything later are built on them.
 * Then come the grid, the ticks and the axis title, and a counting pass ends there. Otherwise the
 * layers follow from back to front: the series, the limit lines and the projection. The page's
 * cursor is never moved, so the caller must reserve the box.
 */
#include "report/pdfplot.h"

#include "report/pdfpages.h"
#include "stats/plotaxis.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

const QString kAxisSeconds = QStringLiteral("실행 시간 (초)");
const QString kAxisMinutes = QStringLiteral("실행 시간 (분)");
const QString kAxisHours = QStringLiteral("실행 시간 (시간)");
const QString kAxisClock = QStringLiteral("시각 (%1)");
const QString kNoMoves = QStringLiteral("완료된 이동 없음");
const QString kLimitMedian = QStringLiteral("중앙값 기준 %1초");
const QString kLimitP99 = QStringLiteral("p99 기준 %1초");

// Pixel columns of each plot's thinned points.
constexpr int kPlotColumns = 180;
// A plotted point's side, in points.
constexpr double kPointPt = 2.4;

// A limit as the criteria file wrote it.
QString limitValueText(double v) {
    // Twelve significant digits hide binary rounding: 0.30000000000000004 prints as 0.3, and 2.5
    // stays 2.5.
    return QString::number(v, 'g', 12);
}
QString tickText(double v, double step) {
    return QString::number(v, 'f', stats::decimalsForStep(step));
}

// How far right of the run's last move a plot reaches to show a forecast's crossing: at most this
// many times the run's length, so that the points keep most of the width.
constexpr double kMostProjection = 3.0;

} // namespace

void drawPlot(Pages &pages, const QRectF &box, const QString &name, const std::vector<Series> &series,
              const TimeAxis &axis, const run::Limits &limits, const forecast::Forecast *fc) {
    const bool projects = fc && fc->state == forecast::State::Crossing;
    // The axis reaches 5% of highS past the late end of the crossing interval, but to no more than
    // four run lengths and never to less than the run itself. With a run of 1000 s ending at 1000,
    // a highS of 1000 gives 2050 s, while 5000 would give 6250 and is held to 4000. Runs under a
    // second count as one second for this bound.
    const double xMax =
        projects ? std::max(axis.xMax, std::min(fc->lastAtS + fc->highS * 1.05,
                                                std::max(axis.xMax, 1.0) * (1.0 + kMostProjection)))
                 : axis.xMax;
    QPainter &p = pages.painter();
    const QFont small = pages.font(6.5);
    const QFontMetricsF fm(small, p.device());
    p.setFont(pages.font(kBodyPt, true));
    p.setPen(Qt::black);
    p.drawText(QRectF(box.left(), box.top(), box.width(), 13), Qt::AlignLeft | Qt::AlignVCenter, name);
    // Room is kept for the tick labels at the left, the name above, and 28 points below, which the
    // ticks, their dates and the axis title fill exactly (18 + 10).
    const QRectF area(box.left() + 30, box.top() + 16, box.width() - 36, box.height() - 16 - 28);

    float yMax = 0;
    for (const Series &s : series) {
        if (!s.row->travel.empty())
            yMax = std::max(yMax, *std::max_element(s.row->travel.begin(), s.row->travel.end()));
    }
    const struct {
        const std::optional<double> &limit;
        const QString &label;
    } levels[] = {{limits.medianMaxS, kLimitMedian}, {limits.p99MaxS, kLimitP99}};
    // The limits widen the range too, so their lines stay inside the plot even when every move is
    // far below them.
    for (const auto &l : levels) {
        if (l.limit)
            yMax = std::max(yMax, float(*l.limit));
    }
    const double yStep = stats::niceStep(yMax > 0 ? double(yMax) * 1.1 : 1.0, 4);
    // Rounded up to a whole step, so the top grid line falls on the frame: a yMax of 10 with a
    // step of 5 gives 11 / 5, rounded up to 3 steps, so 15. With nothing above zero the top is 1,
    // which keeps py from dividing by zero.
    const double yTop = yMax > 0 ? std::ceil(double(yMax) * 1.1 / yStep) * yStep : 1.0;
    // Keeps px from dividing by zero when the run has no length.
    const double xRight = std::max(xMax, 1e-9);
    auto px = [&](double x) { return area.left() + x / xRight * area.width(); };
    // The painter's y grows downwards, so values are taken off the bottom edge.
    auto py = [&](double y) { return area.bottom() - y / yTop * area.height(); };

    // Grid and tick labels.
    p.setFont(small);
    p.setPen(QPen(QColor(200, 200, 200), 0.4));
    // The small allowance keeps the last line when repeated adding leaves v a hair above yTop.
    for (double v = 0; v <= yTop + 1e-9; v += yStep) {
        p.drawLine(QPointF(area.left(), py(v)), QPointF(area.right(), py(v)));
        p.setPen(Qt::black);
        p.drawText(QRectF(box.left(), py(v) - 5, 27, 10), Qt::AlignRight | Qt::AlignVCenter,
                   tickText(v, yStep));
        p.setPen(QPen(QColor(200, 200, 200), 0.4));
    }
    // The time axis: the clock, as the window's plot reads it, its date where the day changes.
    const auto xTick = [&](double x, const QString &text, const QString &date) {
        // Drawn with the pen current on entry, so the grid pen must be set before the first tick;
        // it is put back at the end for the next one.
        p.drawLine(QPointF(px(x), area.top()), QPointF(px(x), area.bottom()));
        p.setPen(Qt::black);
        p.drawText(QRectF(px(x) - 24, area.bottom() + 2, 48, 8), Qt::AlignHCenter | Qt::AlignTop, text);
        if (!date.isEmpty())
            p.drawText(QRectF(px(x) - 24, area.bottom() + 9, 48, 8), Qt::AlignHCenter | Qt::AlignTop, date);
        p.setPen(QPen(QColor(200, 200, 200), 0.4));
    };
    // An originMs of 0 means there is no clock time to show, and the ticks count from the start of
    // the run instead.
    if (axis.originMs != 0) {
        for (const stats::ClockTick &t :
             stats::clockTicks(axis.originMs, axis.originMs + xRight * 1000.0, 4, axis.offsetMs))
            xTick((t.ms - axis.originMs) / 1000.0, t.time, t.date);
    } else {
        // Ticks are stepped in the unit shown and turned back to seconds to be placed: at 7200 s
        // the unit is a minute, and the tick reading 60 sits at 3600 s. The axis title below must
        // use the same thresholds.
        const double xUnit = xMax > 3 * 3600 ? 3600 : xMax > 600 ? 60 : 1;
        const double xStep = stats::niceStep(xMax / xUnit, 5);
        for (double v = 0; v * xUnit <= xRight + 1e-9; v += xStep)
            xTick(v * xUnit, tickText(v, xStep), QString());
    }
    p.setPen(QPen(Qt::black, 0.6));
    p.drawRect(area);
    const QString xTitle = axis.originMs != 0 ? kAxisClock.arg(axis.zone)
                           : xMax > 3 * 3600  ? kAxisHours
                           : xMax > 600       ? kAxisMinutes
                                              : kAxisSeconds;
    // Below the dates of the ticks, so that it never covers the middle one.
    p.drawText(QRectF(area.left(), area.bottom() + 18, area.width(), 10), Qt::AlignHCenter, xTitle);

    // The counting pass needs no points, and nothing further down could change the number of
    // pages.
    if (pages.dry())
        return;
    bool any = false;
    std::vector<rundata::PlotColumn> columns;
    std::vector<rundata::MedianPoint> median;
    std::vector<float> scratch;
    // The reference first, so that this run's points lie over it.
    for (auto it = series.rbegin(); it != series.rend(); ++it) {
        const rundata::MoveRow &row = *it->row;
        const std::size_t n = row.at.size();
        if (n == 0)
            continue;
        any = true;
        rundata::decimate(row.at.data(), row.travel.data(), n, 0, xRight, kPlotColumns, columns);
        // A point is a square of kPointPt (about ten dots of a 300 dpi printer); a column's range a
        // bar as wide.
        QVector<QLineF> bars;
        bars.reserve(qsizetype(columns.size()));
        for (const rundata::PlotColumn &c : columns) {
            // A column whose lowest and highest values agree still gets a full square: with both
            // at 100, the bar runs from 98.8 to 101.2.
            const double top = py(c.yMax) - kPointPt / 2,
                         bottom = std::max(py(c.yMin) + kPointPt / 2, top + kPointPt);
            bars.append(QLineF(px(c.x), bottom, px(c.x), top));
        }
        QPen dots(it->reference ? QColor(190, 190, 190) : QColor(120, 120, 120), kPointPt);
        // Qt's default square cap would lengthen each bar by half the pen's width at both ends.
        dots.setCapStyle(Qt::FlatCap);
        p.setPen(dots);
        p.drawLines(bars);
        rundata::runningMedian(row.at.data(), row.travel.data(), n, 0, xRight,
                               rundata::medianBuckets(n, kPlotColumns), median, scratch);
        QPolygonF line;
        for (const rundata::MedianPoint &m : median)
            line << QPointF(px(m.x), py(m.y));
        QPen pen(Qt::black, 1.0);
        // Both medians are black, so the dashes are what tells the reference from this run.
        if (it->reference)
            pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.drawPolyline(line);
    }
    for (const auto &l : levels) {
        if (!l.limit)
            continue;
        QPen pen(Qt::black, 0.8, Qt::DashLine);
        p.setPen(pen);
        const double y = py(*l.limit);
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setFont(small);
        p.drawText(QRectF(area.left(), y - 9, area.width() - 2, 8), Qt::AlignRight | Qt::AlignBottom,
                   l.label.arg(limitValueText(*l.limit)));
    }
    if (projects) {
        // The crossing may lie beyond the capped right edge, so the projection is clipped to the
        // frame; restore() then undoes the clip, the pen and the white brush.
        p.save();
        p.setClipRect(area);
        const double yLimit = py(fc->limitS);
        // The interval of the crossing: a band on the limit line.
        const double bandLeft = px(fc->lastAtS + fc->lowS), bandRight = px(fc->lastAtS + fc->highS);
        // At least one point wide, so that an interval with equal ends can still be seen.
        p.fillRect(
            QRectF(QPointF(bandLeft, yLimit - 2.5), QPointF(std::max(bandRight, bandLeft + 1), yLimit + 2.5)),
            QColor(230, 160, 160));
        QPen projection(QColor(150, 20, 20), 1.4, Qt::DashLine);
        projection.setCapStyle(Qt::FlatCap);
        p.setPen(projection);
        // The forecast's times are offsets from the last move, hence lastAtS added to each.
        const QPointF from(px(fc->lastAtS), py(fc->levelAtLastS)),
            to(px(fc->lastAtS + fc->crossingS), yLimit);
        p.drawLine(from, to);
        p.setPen(QPen(QColor(150, 20, 20), 1.0));
        p.setBrush(Qt::white);
        p.drawEllipse(to, 2.2, 2.2);
        p.restore();
    }
    if (!any) {
        p.setFont(pages.font(kSmallPt));
        p.setPen(Qt::black);
        p.drawText(area, Qt::AlignCenter, kNoMoves);
    }
}

} // namespace report
