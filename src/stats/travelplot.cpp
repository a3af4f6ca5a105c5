#include "stats/travelplot.h"

#include "stats/plotaxis.h"
#include "stats/plotview.h"

#include <QCursor>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QToolTip>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace stats {

namespace {
const QString kAxisX = QStringLiteral("시각");
const QString kAxisY = QStringLiteral("이동 시간 (초)");
const QString kOutage = QStringLiteral("통신 끊김");
const QString kPointTip = QStringLiteral("%1\n%2: %3초");
const QString kMedianNote = QStringLiteral("중앙값 선은 완료된 이동이 %1회 이상인 행에만 그립니다: %2");
const QString kMedianNoteRow = QStringLiteral("%1 %2회");
// Each plotted row gets a colour of its own, in this order; its reference run a lighter one.
const QColor kColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                           QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                           QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf)};
constexpr int kColourCount = int(sizeof(kColours) / sizeof(kColours[0]));
// Large enough to see one point on its own, small enough not to hide a cluster.
constexpr qreal kMarker = 7;
// About this many pixels between two labels of each axis.
constexpr int kPixelsPerTimeLabel = 110;
constexpr int kPixelsPerValueLabel = 40;

qint64 localOffsetMs(double ms) {
    return qint64(QDateTime::fromMSecsSinceEpoch(qint64(ms)).offsetFromUtc()) * 1000;
}

int rowIndex(const rundata::MoveTable *table, const QString &name) {
    for (int i = 0; table && i < table->rowCount(); ++i) {
        if (table->row(i).name == name)
            return i;
    }
    return -1;
}

const rundata::MoveRow *rowNamed(const rundata::MoveTable *table, const QString &name) {
    const int i = rowIndex(table, name);
    return i < 0 ? nullptr : &table->row(i);
}

// The longest travel time of a row with completed moves, as kept: from the row's figures, which
// are worked out once a change of the row (where a past run is read, before it is shown).
double longestTravel(const rundata::MoveTable &table, int row) {
    return double(float(table.figures(row).travel.max));
}

// The first completed move of a run, in its seconds since the start; 0 for none.
double firstAt(const rundata::MoveTable *table) {
    double first = std::numeric_limits<double>::infinity();
    for (int i = 0; table && i < table->rowCount(); ++i) {
        if (!table->row(i).at.empty())
            first = std::min(first, double(table->row(i).at.front()));
    }
    return std::isfinite(first) ? first : 0.0;
}

// The width of the last plot drawn in sight.
std::atomic<int> lastColumns{0};

struct Bounds {
    double x0, x1, yMax;
};

// The ranges that show the rows of the run (table) and of the reference run shifted by shift.
Bounds boundsOf(const rundata::MoveTable *table, const rundata::MoveTable *reference, double shift,
                const QStringList &rows) {
    Bounds b{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0.0};
    bool empty = true;
    for (const QString &name : rows) {
        const std::pair<const rundata::MoveTable *, double> sides[] = {{table, 0.0}, {reference, shift}};
        for (const auto &[t, dx] : sides) {
            const int i = rowIndex(t, name);
            if (i < 0 || t->row(i).at.empty())
                continue;
            const rundata::MoveRow &row = t->row(i);
            empty = false;
            b.x0 = std::min(b.x0, double(row.at.front()) + dx);
            b.x1 = std::max(b.x1, double(row.at.back()) + dx);
            b.yMax = std::max(b.yMax, longestTravel(*t, i));
        }
    }
    if (empty) {
        b.x0 = 0;
        b.x1 = 60;
        b.yMax = 1;
    }
    // A little room either side of the first and last move, and above the longest one.
    const double pad = std::max(1.0, (b.x1 - b.x0) * 0.01);
    b.x0 -= pad;
    b.x1 += pad;
    b.yMax = b.yMax > 0 ? b.yMax * 1.1 : 1.0;
    return b;
}

// A row's series between x0 and x1 of its own seconds, drawn shift seconds later.
RowSeries rowSeries(const rundata::MoveRow &row, double x0, double x1, double shift, int columns) {
    RowSeries s;
    std::vector<rundata::PlotColumn> cols;
    rundata::decimate(row.at.data(), row.travel.data(), row.at.size(), x0, x1, columns, cols);
    s.points.reserve(qsizetype(cols.size()) * 2);
    for (const rundata::PlotColumn &c : cols) {
        s.points.append(QPointF(c.x + shift, c.yMin));
        if (c.yMax != c.yMin)
            s.points.append(QPointF(c.x + shift, c.yMax));
    }
    std::vector<rundata::MedianPoint> median;
    std::vector<float> scratch;
    rundata::runningMedian(row.at.data(), row.travel.data(), row.at.size(), x0, x1,
                           rundata::medianBuckets(row.at.size(), columns), median, scratch);
    s.median.reserve(qsizetype(median.size()));
    for (const rundata::MedianPoint &m : median)
        s.median.append(QPointF(m.x + shift, m.y));
    return s;
}
} // namespace

ReadyPlot readyPlot(const rundata::MoveTable &table, const QStringList &rows, int columns) {
    ReadyPlot ready;
    ready.rows = rows.mid(0, kColourCount);
    ready.columns = columns;
    const Bounds b = boundsOf(&table, nullptr, 0.0, ready.rows);
    ready.x0 = b.x0;
    ready.x1 = b.x1;
    ready.yMax = b.yMax;
    for (const QString &name : ready.rows) {
        const rundata::MoveRow *row = rowNamed(&table, name);
        ready.series.push_back(row ? rowSeries(*row, b.x0, b.x1, 0.0, columns) : RowSeries());
    }
    return ready;
}

int TravelPlot::likelyColumns() {
    return lastColumns.load(std::memory_order_relaxed);
}

int TravelPlot::columns() const {
    return std::max(1, int(m_chart->plotArea().width()));
}

int TravelPlot::plotColours() {
    return kColourCount;
}

TravelPlot::TravelPlot(QWidget *parent) : QObject(parent) {
    m_chart = new QChart();
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_axisX = new QCategoryAxis(m_chart);
    m_axisX->setTitleText(kAxisX);
    m_axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_axisY = new QValueAxis(m_chart);
    m_axisY->setTitleText(kAxisY);
    m_axisY->setTickType(QValueAxis::TicksDynamic);
    m_axisY->setTickAnchor(0);
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);
    m_view = new PlotView(m_chart, parent);
    m_view->setObjectName(QStringLiteral("Cv_Stats"));
    m_view->setRenderHint(QPainter::Antialiasing, false);
    connect(m_axisX, &QValueAxis::rangeChanged, this, &TravelPlot::onRangeChanged);
    connect(m_axisY, &QValueAxis::rangeChanged, this, &TravelPlot::onRangeChanged);
    connect(m_chart, &QChart::plotAreaChanged, this, [this] {
        if (!m_settingRange)
            labelAxes();
    });
}

QValueAxis *TravelPlot::axisX() const {
    return m_axisX;
}

void TravelPlot::setRun(const rundata::MoveTable *table, double originMs) {
    if (table != m_table)
        m_ready.reset();
    m_table = table;
    m_originMs = originMs;
}

void TravelPlot::setReference(const rundata::MoveTable *table, double originMs, const QString &label) {
    m_reference = table;
    m_referenceOriginMs = originMs;
    m_referenceLabel = label;
    m_follow = true;
}

void TravelPlot::setRows(const QStringList &names) {
    m_rows = names.mid(0, kColourCount);
}

void TravelPlot::setOutages(std::vector<run::Outage> outages) {
    m_outages = std::move(outages);
}

void TravelPlot::follow() {
    m_follow = true;
    replot();
}

double TravelPlot::referenceShift() const {
    return firstAt(m_table) - firstAt(m_reference);
}

void TravelPlot::setRange(double x0, double x1, double y0, double y1) {
    m_settingRange = true;
    m_axisX->setRange(x0, x1);
    m_axisY->setRange(y0, y1);
    labelAxes();
    m_settingRange = false;
}

void TravelPlot::onRangeChanged() {
    if (m_settingRange)
        return;
    // The operator zoomed or panned: the axes stay where they were put, within the data (a zoom
    // out stops at the whole run, a pan at its ends, and time never goes below 0 s), and the
    // points are taken again from the range now in sight.
    m_follow = false;
    const Bounds b = boundsOf(m_table, m_reference, referenceShift(), m_rows);
    auto within = [](double &lo, double &hi, double min, double max) {
        if (hi - lo >= max - min) {
            lo = min;
            hi = max;
        } else if (lo < min) {
            hi += min - lo;
            lo = min;
        } else if (hi > max) {
            lo -= hi - max;
            hi = max;
        }
    };
    double x0 = m_axisX->min(), x1 = m_axisX->max(), y0 = m_axisY->min(), y1 = m_axisY->max();
    within(x0, x1, b.x0, b.x1);
    within(y0, y1, 0.0, b.yMax);
    setRange(x0, x1, y0, y1);
    replot();
}

void TravelPlot::labelAxes() {
    // Round steps at every zoom: the value axis by 1, 2 or 5 times a power of ten from 0, the
    // clock axis by round local times.
    const QRectF area = m_chart->plotArea();
    const double y0 = m_axisY->min(), y1 = m_axisY->max();
    const double step = niceStep(y1 - y0, std::max(2, int(area.height()) / kPixelsPerValueLabel));
    m_axisY->setTickInterval(step);
    m_axisY->setLabelFormat(QStringLiteral("%.%1f").arg(decimalsForStep(step)));

    const double x0 = m_axisX->min(), x1 = m_axisX->max();
    for (const QString &label : m_axisX->categoriesLabels())
        m_axisX->remove(label);
    m_axisX->setStartValue(x0);
    const double ms0 = clockMs(x0), ms1 = clockMs(x1);
    const int maxTicks = std::max(2, int(area.width()) / kPixelsPerTimeLabel);
    for (const ClockTick &t : clockTicks(ms0, ms1, maxTicks, localOffsetMs(ms0))) {
        // The date under the time where a day begins; the labels must differ, as the axis keys
        // its categories by them.
        const QString label = t.date.isEmpty() ? t.time : t.time + QStringLiteral("<br>") + t.date;
        if (!m_axisX->categoriesLabels().contains(label))
            m_axisX->append(label, xOfClock(t.ms));
    }
    m_axisX->setRange(x0, x1);
}

void TravelPlot::ensureSeries(std::size_t n) {
    // Per row, its points and median line; then the same for the reference run, lighter and
    // with square points so that the two runs differ also in black and white.
    while (m_points.size() < 2 * n) {
        const bool reference = m_points.size() % 2 != 0;
        const QColor base = kColours[m_points.size() / 2];
        const QColor colour = reference ? base.lighter(160) : base;
        auto *points = new QScatterSeries(m_chart);
        points->setMarkerSize(kMarker);
        points->setMarkerShape(reference ? QScatterSeries::MarkerShapeRectangle
                                         : QScatterSeries::MarkerShapeCircle);
        points->setColor(colour);
        points->setBorderColor(colour);
        points->setPen(Qt::NoPen);
        connect(points, &QScatterSeries::hovered, this, [this, points, reference](const QPointF &p, bool on) {
            if (!on) {
                QToolTip::hideText();
                return;
            }
            // A reference point is shown at its own run's clock time.
            const double ms =
                reference ? m_referenceOriginMs + (p.x() - referenceShift()) * 1000.0 : clockMs(p.x());
            const QString when = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)))
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            QToolTip::showText(QCursor::pos(),
                               kPointTip.arg(when, points->name(), QString::number(p.y(), 'f', 3)));
        });
        auto *median = new QLineSeries(m_chart);
        QPen pen(reference ? colour : colour.darker(160));
        pen.setWidthF(2);
        if (reference)
            pen.setStyle(Qt::DashLine);
        median->setPen(pen);
        for (QXYSeries *s : {static_cast<QXYSeries *>(points), static_cast<QXYSeries *>(median)}) {
            m_chart->addSeries(s);
            s->attachAxis(m_axisX);
            s->attachAxis(m_axisY);
        }
        m_points.push_back(points);
        m_medians.push_back(median);
    }
}

void TravelPlot::fill(std::size_t k, const rundata::MoveRow *row, double shift, int columns) {
    draw(k,
         row ? rowSeries(*row, m_axisX->min() - shift, m_axisX->max() - shift, shift, columns) : RowSeries(),
         row != nullptr);
}

void TravelPlot::draw(std::size_t k, const RowSeries &series, bool shown) {
    m_points[k]->replace(series.points);
    m_medians[k]->replace(series.median);
    m_points[k]->setVisible(shown);
    m_medians[k]->setVisible(shown);
    // The median line is named by its row's points in the legend.
    for (QLegendMarker *marker : m_chart->legend()->markers(m_medians[k]))
        marker->setVisible(false);
}

void TravelPlot::replot() {
    if (m_follow) {
        const Bounds b = boundsOf(m_table, m_reference, referenceShift(), m_rows);
        setRange(b.x0, b.x1, 0.0, b.yMax);
    }
    ensureSeries(std::size_t(m_rows.size()));
    const int columns = this->columns();
    if (m_view->isVisible())
        lastColumns.store(columns, std::memory_order_relaxed);
    const double shift = referenceShift();
    // The series made ready fit where the plot is in sight, its axes those they were made for and
    // it about as wide (a window's plot narrows a little as its labels are laid out); out of sight
    // (its width not yet known) the plot is drawn here and they wait for its showing.
    const bool inSight = m_view->isVisible();
    const bool readyFits = m_ready && inSight && m_ready->x0 == m_axisX->min() &&
                           m_ready->x1 == m_axisX->max() &&
                           std::abs(m_ready->columns - columns) <= columns / 8;
    bool drawnReady = false;
    for (std::size_t k = 0; k < m_points.size() / 2; ++k) {
        const QString name = k < std::size_t(m_rows.size()) ? m_rows[int(k)] : QString();
        const rundata::MoveRow *row = name.isEmpty() ? nullptr : rowNamed(m_table, name);
        const rundata::MoveRow *ref = name.isEmpty() ? nullptr : rowNamed(m_reference, name);
        m_points[2 * k]->setName(name);
        m_points[2 * k + 1]->setName(name + QStringLiteral(" (") + m_referenceLabel + QLatin1Char(')'));
        const qsizetype at = readyFits && row ? m_ready->rows.indexOf(name) : -1;
        if (at >= 0) {
            draw(2 * k, m_ready->series[std::size_t(at)], true);
            ++m_rowsDrawnReady;
            drawnReady = true;
        } else {
            fill(2 * k, row, 0.0, columns);
        }
        fill(2 * k + 1, ref, shift, columns);
    }
    // Drawn once; a later plot of the run is made here.
    if (drawnReady)
        m_ready.reset();
    placeOutages();
}

void TravelPlot::placeOutages() {
    // A band from the loss to the return over the whole height; an outage still open reaches the
    // right end of the plot.
    while (m_bands.size() < m_outages.size()) {
        auto *band = new QAreaSeries(new QLineSeries(m_chart), new QLineSeries(m_chart));
        band->setName(kOutage);
        band->setColor(QColor(0x80, 0x80, 0x80, 0x50));
        band->setBorderColor(Qt::transparent);
        band->setPen(Qt::NoPen);
        m_chart->addSeries(band);
        band->attachAxis(m_axisX);
        band->attachAxis(m_axisY);
        m_bands.push_back(band);
    }
    const double top = m_axisY->max();
    for (std::size_t i = 0; i < m_bands.size(); ++i) {
        QAreaSeries *band = m_bands[i];
        const bool shown = i < m_outages.size();
        band->setVisible(shown);
        for (QLegendMarker *marker : m_chart->legend()->markers(band))
            marker->setVisible(shown && i == 0);
        if (!shown)
            continue;
        const double a = xOfClock(double(m_outages[i].lostMs));
        const double b = m_outages[i].backMs > 0 ? xOfClock(double(m_outages[i].backMs)) : m_axisX->max();
        band->upperSeries()->replace(QList<QPointF>{{a, top}, {b, top}});
        band->lowerSeries()->replace(QList<QPointF>{{a, 0.0}, {b, 0.0}});
    }
}

QString TravelPlot::medianNote() const {
    QStringList few;
    for (const QString &name : m_rows) {
        const rundata::MoveRow *row = rowNamed(m_table, name);
        if (row && row->at.size() < rundata::kMedianLineMinimum)
            few << kMedianNoteRow.arg(name).arg(row->at.size());
    }
    return few.isEmpty() ? QString()
                         : kMedianNote.arg(rundata::kMedianLineMinimum).arg(few.join(QStringLiteral(", ")));
}

QImage TravelPlot::picture(const QString &title) {
    const QPixmap plot = m_view->grab();
    QFont font = m_view->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setBold(true);
    const int titleHeight = QFontMetrics(font).height() * 2;
    QImage image(plot.width(), plot.height() + titleHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(8, 0, plot.width() - 16, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.drawPixmap(0, titleHeight, plot);
    p.end();
    return image;
}

} // namespace stats
