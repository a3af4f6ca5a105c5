#include "history/trendplot.h"

#include "stats/plotaxis.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>

namespace history {

namespace {
const QString kEmpty =
    QStringLiteral("같은 장치의 실행이 있으면 이동마다 실행별 중앙값과 p99가 여기 그려집니다");
const QString kMedian = QStringLiteral("중앙값");
const QString kP99 = QStringLiteral("p99");
const QString kMedianLimit = QStringLiteral("중앙값 기준");
const QString kP99Limit = QStringLiteral("p99 기준");
const QString kAxisY = QStringLiteral("이동 시간 (초)");

// Room around the plot for the value ticks, the dates and the legend.
constexpr int kLeft = 48, kRight = 110, kTop = 22, kBottom = 34;
constexpr double kHalfDayMs = 12.0 * 3600 * 1000;

const QColor kMedianColour(31, 95, 168);
const QColor kP99Colour(192, 57, 43);

// A point's mark, drawn once and stamped at every point of its series: the runs of a whole folder
// are a thousand points, and as many ellipses drawn one by one would hold the window for a frame.
QImage mark(const QPen &pen, const QBrush &fill, double radius, qreal pixelRatio) {
    const int side = int(std::ceil(2 * radius + pen.widthF())) + 2;
    QImage image(QSize(side, side) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen);
    p.setBrush(fill);
    p.drawEllipse(QPointF(side / 2.0, side / 2.0), radius, radius);
    return image;
}

// One series of the plot: a figure of each point, drawn as a line through its runs.
struct Series {
    const QString &name;
    std::optional<double> RowPoint::*figure;
    QColor colour;
    Qt::PenStyle style;
    bool limit;
};
} // namespace

TrendPlot::TrendPlot(QWidget *parent) : QWidget(parent) {
    setMinimumHeight(minimumSizeHint().height());
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void TrendPlot::setTrend(const QString &row, std::vector<TrendPoint> points) {
    m_row = row;
    m_points = std::move(points);
    update();
}

void TrendPlot::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area(kLeft, kTop, std::max(10, width() - kLeft - kRight),
                      std::max(10, height() - kTop - kBottom));
    if (m_points.empty()) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, kEmpty);
        return;
    }
    const Series series[] = {{kMedian, &RowPoint::medianS, kMedianColour, Qt::SolidLine, false},
                             {kP99, &RowPoint::p99S, kP99Colour, Qt::SolidLine, false},
                             {kMedianLimit, &RowPoint::medianMaxS, kMedianColour, Qt::DashLine, true},
                             {kP99Limit, &RowPoint::p99MaxS, kP99Colour, Qt::DashLine, true}};

    // The dates of the first and last run, half a day wider so that no point sits on the frame.
    double x0 = double(m_points.front().startedMs), x1 = double(m_points.back().startedMs);
    const double pad = std::max(kHalfDayMs, (x1 - x0) * 0.05);
    x0 -= pad;
    x1 += pad;
    double yMax = 0;
    for (const TrendPoint &t : m_points)
        for (const Series &s : series)
            if (const std::optional<double> &v = t.row.*s.figure)
                yMax = std::max(yMax, *v);
    const double yStep = stats::niceStep(yMax > 0 ? yMax * 1.1 : 1.0, 5);
    const double yTop = yMax > 0 ? std::ceil(yMax * 1.1 / yStep) * yStep : 1.0;
    const auto px = [&](double ms) { return area.left() + (ms - x0) / (x1 - x0) * area.width(); };
    const auto py = [&](double s) { return area.bottom() - s / yTop * area.height(); };

    const QColor grid(215, 215, 215);
    const QColor text = palette().color(QPalette::Text);
    p.setFont(font());
    for (double v = 0; v <= yTop + yStep / 2; v += yStep) {
        p.setPen(QPen(grid, 0));
        p.drawLine(QPointF(area.left(), py(v)), QPointF(area.right(), py(v)));
        p.setPen(text);
        p.drawText(QRectF(0, py(v) - 8, kLeft - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v, 'f', stats::decimalsForStep(yStep)));
    }
    const qint64 offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(qint64(x0)).offsetFromUtc()) * 1000;
    for (const stats::ClockTick &t :
         stats::clockTicks(x0, x1, std::max(2, int(area.width() / 90)), offsetMs)) {
        p.setPen(QPen(grid, 0));
        p.drawLine(QPointF(px(t.ms), area.top()), QPointF(px(t.ms), area.bottom()));
        p.setPen(text);
        p.drawText(QRectF(px(t.ms) - 45, area.bottom() + 2, 90, 15), Qt::AlignHCenter | Qt::AlignTop,
                   t.date.isEmpty() ? t.time : t.date);
    }
    p.setPen(text);
    p.drawText(QRectF(area.left(), 2, area.width(), kTop - 4), Qt::AlignLeft | Qt::AlignVCenter,
               m_row + QStringLiteral("  ·  ") + kAxisY);
    p.setPen(QPen(text, 0));
    p.drawRect(area);

    // The limits first and the median last, so that a median equal to its p99 still shows; each
    // series keeps its place in the legend.
    for (int n = int(std::size(series)) - 1; n >= 0; --n) {
        const Series &s = series[n];
        QPolygonF line;
        for (const TrendPoint &t : m_points)
            if (const std::optional<double> &v = t.row.*s.figure)
                line << QPointF(px(double(t.startedMs)), py(*v));
        if (line.isEmpty())
            continue;
        // A limit the same in every run reaches across the whole plot.
        if (s.limit) {
            line.prepend(QPointF(area.left(), line.front().y()));
            line.append(QPointF(area.right(), line.back().y()));
        }
        p.setPen(QPen(s.colour, s.limit ? 1.2 : 2.0, s.style));
        p.drawPolyline(line);
        if (!s.limit) {
            // The median's points filled, the p99's hollow and larger.
            const bool median = s.figure == &RowPoint::medianS;
            const QImage image =
                mark(p.pen(), median ? QBrush(s.colour) : QBrush(palette().color(QPalette::Base)),
                     median ? 3.5 : 4.5, devicePixelRatioF());
            const QPointF centre(image.width() / image.devicePixelRatio() / 2.0,
                                 image.height() / image.devicePixelRatio() / 2.0);
            for (const QPointF &at : line)
                p.drawImage(at - centre, image);
        }
        const double ly = area.top() + 8 + n * 18;
        p.setPen(QPen(s.colour, s.limit ? 1.2 : 2.0, s.style));
        p.drawLine(QPointF(area.right() + 8, ly), QPointF(area.right() + 30, ly));
        p.setPen(text);
        p.drawText(QRectF(area.right() + 34, ly - 8, kRight - 36, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   s.name);
    }
}

} // namespace history
