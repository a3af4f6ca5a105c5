#include "report/pdfreport.h"

#include "journal/alarmline.h"
#include "journal/wholelines.h"
#include "plan/planrules.h"
#include "reconnect/reconnecttext.h"
#include "run/outputfile.h"
#include "stats/plotaxis.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

const QString kTitle = QStringLiteral("이동 시간 시험 보고서");
const QString kLinesNotWritten = QStringLiteral("기록하지 못한 줄");
const QString kLog = QStringLiteral("로그 파일");
const QString kDeviceId = QStringLiteral("장치 번호");
const QString kPort = QStringLiteral("통신 포트");
const QString kVariant = QStringLiteral("장비 종류");
const QString kFirmware = QStringLiteral("펌웨어");
const QString kStarted = QStringLiteral("시작");
const QString kEnded = QStringLiteral("끝");
const QString kRunTime = QStringLiteral("총 동작 시간");
const QString kCycles = QStringLiteral("명령 횟수");
const QString kSettings = QStringLiteral("테스트 설정");
const QString kTimeOut = QStringLiteral("타임아웃 %1초");
const QString kRunPeriod = QStringLiteral("동작 시간 %1분");
const QString kRestPeriod = QStringLiteral("쉬는 시간 %1분");
const QString kRandom = QStringLiteral("랜덤");
const QString kSkipOrigin1 = QStringLiteral("1원점 건너 뛰기");
const QString kIgnoreAlarm = QStringLiteral("알람 무시");
const QString kVerdict = QStringLiteral("판정");
const QString kTests = QStringLiteral("테스트");
const QString kNoTests = QStringLiteral("자동 테스트가 없었습니다.");
const QString kOutages = QStringLiteral("통신 끊김");
const QString kNoOutages = QStringLiteral("통신 끊김이 없었습니다.");
const QString kStillDown = QStringLiteral("돌아오지 않음");
const QString kAlarms = QStringLiteral("알람");
const QString kNoAlarms = QStringLiteral("알람이 없었습니다.");
const QString kAlarmCount = QStringLiteral("%1회");
const QString kStatistics = QStringLiteral("이동 통계");
const QString kComparison = QStringLiteral("비교: 기준 %1, 이번 %2");
const QString kCriteria = QStringLiteral("판정 기준");
const QString kNoCriteria = QStringLiteral("판정 기준이 주어지지 않았습니다.");
const QString kDefaultLimits = QStringLiteral("기본");
const QString kCriteriaFile = QStringLiteral("기준 파일");
const QString kCriteriaSource = QStringLiteral("%1 (SHA-256 %2)");
const QString kCriteriaTyped = QStringLiteral("창에서 입력한 기준");
const QString kFailingRows = QStringLiteral("불합격 행");
const QString kUnreadable = QStringLiteral("읽지 못한 줄: %1");
const QString kPlots = QStringLiteral("이동 시간 그림");
const QString kPlotNote =
    QStringLiteral("점: 이동 시간 (세로 막대는 한 칸에 든 가장 짧은 것부터 가장 긴 것까지), "
                   "실선: 중앙값, 가로 점선: 판정 기준");
const QString kPlotNoteOther = QStringLiteral("진한 점과 실선: 이번 %1, 옅은 점과 점선: 기준 %2");
const QString kAxisY = QStringLiteral("이동 시간 (초)");
const QString kAxisSeconds = QStringLiteral("실행 시간 (초)");
const QString kAxisMinutes = QStringLiteral("실행 시간 (분)");
const QString kAxisHours = QStringLiteral("실행 시간 (시간)");
const QString kAxisClock = QStringLiteral("시각");
const QString kNoMoves = QStringLiteral("완료된 이동 없음");
const QString kForecasts = QStringLiteral("한계 예상");
const QString kPlotNoteForecast =
    QStringLiteral("굵은 파선: 중앙값(또는 p99)의 추세를 기준까지 연장한 예상, 기준선 위의 띠: 도달 시점의 "
                   "%1 % 구간");
const QString kLimitMedian = QStringLiteral("중앙값 기준 %1초");
const QString kLimitP99 = QStringLiteral("p99 기준 %1초");
const QString kPage = QStringLiteral("%1 / %2 쪽");
const QString kFooterDevice = QStringLiteral("장치 번호 %1");
const QString kFooterGap = QStringLiteral("  ·  ");
const QString kSignDate = QStringLiteral("날짜");
const QString kUnknown = QStringLiteral("알 수 없음");
const QString kNotRead = QStringLiteral("읽지 않음");
const QString kMovesOnly =
    QStringLiteral("이동 기록 파일만으로 만든 보고서: 시험 설정, 펌웨어, 통신 끊김 기록은 없습니다");
const QString kOperator = QStringLiteral("작업자");
// The signature block: the operator, the reviewer, the approver.
const QString kSigners[] = {kOperator, QStringLiteral("검토"), QStringLiteral("승인")};
const QString kVersion = QStringLiteral("Morvik 버전");
const QString kFirstMove = QStringLiteral("첫 이동");
const QString kLastMove = QStringLiteral("마지막 이동");
const QString kSources = QStringLiteral("이동 출처");
const QString kSourceCount = QStringLiteral("%1 %2회");
const char *const kTableHeads[] = {"명령", "횟수",     "최소",     "중앙값", "p99",      "최대",
                                   "평균", "표준편차", "타임아웃", "알람",   "변화 (%)", "판정"};
const double kTableWidths[] = {104, 38, 36, 36, 36, 36, 36, 38, 36, 30, 36, 33};
const char *const kCompareHeads[] = {"명령",     "기준 중앙값", "이번 중앙값", "변화",
                                     "기준 p99", "이번 p99",    "변화"};

// A4 in points, and the margins of every page.
constexpr double kPageW = 595.28, kPageH = 841.89, kMargin = 42.0;
constexpr double kWidth = kPageW - 2 * kMargin;
constexpr double kBodyPt = 9.0, kSmallPt = 7.5, kHeadPt = 12.0, kTitlePt = 17.0;
// The signature block's height at the foot of the first page.
constexpr double kSignatureH = 74.0;
// The plots: two a row, four rows a page; pixel columns of each plot's thinned points.
constexpr int kPlotsAcross = 2, kPlotsDown = 4, kPlotColumns = 180;
// A plotted point's side, in points.
constexpr double kPointPt = 2.4;

QString seconds(double s) {
    return QString::number(s, 'f', 3);
}

QString hms(quint64 s) {
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString sourceText(MoveRecord::Source s) {
    switch (s) {
    case MoveRecord::Source::Manual:
        return QStringLiteral("수동");
    case MoveRecord::Source::Self:
        return run::testKindText(run::TestRun::Kind::Self);
    case MoveRecord::Source::Repeat:
        return run::testKindText(run::TestRun::Kind::Repeat);
    }
    return QString();
}

// A limit as the criteria file wrote it.
QString limitValueText(double v) {
    return QString::number(v, 'g', 12);
}

QString optionalPct(const std::optional<double> &v) {
    return v ? QString::number(*v, 'f', 1) : QString();
}

QString changeCell(const std::optional<double> &v) {
    return v ? run::changeText(*v) : QString();
}

QString tickText(double v, double step) {
    return QString::number(v, 'f', stats::decimalsForStep(step));
}

QString settingsText(const TestSettings &s) {
    QStringList parts;
    if (!s.timeOut.isEmpty())
        parts << kTimeOut.arg(s.timeOut);
    if (!s.runPeriod.isEmpty())
        parts << kRunPeriod.arg(s.runPeriod);
    if (!s.restPeriod.isEmpty())
        parts << kRestPeriod.arg(s.restPeriod);
    auto tick = [](bool on, const QString &what) {
        return (on ? QStringLiteral("☑ ") : QStringLiteral("☐ ")) + what;
    };
    parts << tick(s.random, kRandom) << tick(s.skipOrigin1, kSkipOrigin1) << tick(s.ignoreAlarm, kIgnoreAlarm)
          << tick(s.reconnect, reconnect::checkBoxText());
    return parts.join(QStringLiteral(", "));
}

// Lays text out down the pages: a cursor that starts a new page when what comes next does not
// fit, and marks every page at its foot with the log, the device and "n / N 쪽". The first page
// ends with the signature block. Text too long for a page goes on to the next, line by line:
// nothing is drawn below the foot.
class Pages {
public:
    Pages(QPdfWriter &writer, const QString &family, const QString &footer, int pageCount)
        : m_writer(writer), m_family(family), m_footer(footer), m_pageCount(pageCount) {
        m_painter.begin(&m_writer);
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        m_y = kMargin;
    }
    bool ok() const { return m_painter.isActive(); }
    // False when the PDF could not be written out whole.
    bool finish() {
        endPage();
        return m_painter.end();
    }
    int pages() const { return m_page; }
    // The pass that only counts pages: plots are laid out but not drawn.
    bool dry() const { return m_pageCount == 0; }

    QPainter &painter() { return m_painter; }
    QFont font(double pt, bool bold = false) const {
        QFont f(m_family);
        f.setPointSizeF(pt);
        f.setBold(bold);
        return f;
    }
    double y() const { return m_y; }
    // The lowest y that the page's content may reach.
    double bottom() const { return kPageH - kMargin - (m_page == 0 ? kSignatureH : 0); }
    void skip(double h) { m_y += h; }
    void ensure(double h) {
        if (m_y + h > bottom())
            newPage();
    }
    void newPage() {
        endPage();
        m_writer.newPage();
        m_y = kMargin;
    }

    // Text wrapped in the page width (or from x, in width w), the cursor moved below it; a text
    // longer than the rest of the page goes on on the next.
    void paragraph(const QString &text, double pt, bool bold = false, double x = kMargin, double w = kWidth) {
        const QFont f = font(pt, bold);
        m_painter.setFont(f);
        m_painter.setPen(Qt::black);
        for (const QString &line : wrap(text, f, w)) {
            const double h = lineHeight(f);
            ensure(h);
            m_painter.setFont(f);
            m_painter.setPen(Qt::black);
            m_painter.drawText(QRectF(x, m_y, w, h + 1), Qt::AlignLeft | Qt::AlignTop, line);
            m_y += h;
        }
    }
    void heading(const QString &text) {
        ensure(kHeadPt * 4);
        skip(kHeadPt * 0.8);
        paragraph(text, kHeadPt, true);
        skip(3);
    }
    // A label and its value (the value wrapped beside the label, on as many pages as it takes).
    void field(const QString &label, const QString &value) {
        const double labelW = 90;
        const QFont f = font(kBodyPt);
        const double h = lineHeight(f);
        bool first = true;
        for (const QString &line : wrap(value, f, kWidth - labelW)) {
            ensure(h);
            if (first) {
                m_painter.setFont(font(kBodyPt, true));
                m_painter.setPen(Qt::black);
                m_painter.drawText(QRectF(kMargin, m_y, labelW, h + 1), Qt::AlignLeft | Qt::AlignTop, label);
                first = false;
            }
            m_painter.setFont(f);
            m_painter.setPen(Qt::black);
            m_painter.drawText(QRectF(kMargin + labelW, m_y, kWidth - labelW, h + 1),
                               Qt::AlignLeft | Qt::AlignTop, line);
            m_y += h;
        }
        m_y += 1.5;
    }

    // A table row: cells in columns of the given widths, the first left, the rest right; a
    // head row is bold and underlined, and comes again at the top of every new page.
    template <std::size_t N>
    void tableRow(const QStringList &cells, const double (&widths)[N], bool head, bool shade) {
        const QFont f = font(kSmallPt, head);
        const double h = QFontMetricsF(f, &m_writer).height() + 3;
        if (m_y + h > bottom()) {
            newPage();
            if (!head && !m_head.isEmpty())
                tableRow(m_head, widths, true, false);
        }
        if (head)
            m_head = cells;
        if (shade)
            m_painter.fillRect(QRectF(kMargin, m_y, kWidth, h), QColor(235, 235, 235));
        m_painter.setFont(f);
        m_painter.setPen(Qt::black);
        double x = kMargin;
        for (std::size_t c = 0; c < N && c < std::size_t(cells.size()); ++c) {
            const Qt::Alignment a = (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
            const QRectF cell(x + 2, m_y, widths[c] - 4, h);
            const QString text =
                QFontMetricsF(f, &m_writer).elidedText(cells[int(c)], Qt::ElideRight, cell.width());
            m_painter.drawText(cell, a, text);
            x += widths[c];
        }
        m_y += h;
        if (head) {
            m_painter.setPen(QPen(Qt::black, 0.6));
            m_painter.drawLine(QPointF(kMargin, m_y), QPointF(kMargin + kWidth, m_y));
        }
    }
    void endTable() { m_head.clear(); }

private:
    double lineHeight(const QFont &f) const { return QFontMetricsF(f, &m_writer).lineSpacing(); }

    // The lines of text broken at word ends to fit width (a word longer than a line is broken
    // where it must be), its own line breaks kept.
    QStringList wrap(const QString &text, const QFont &f, double width) const {
        QStringList out;
        for (const QString &para : text.split(QLatin1Char('\n'))) {
            QTextLayout layout(para, f, &m_writer);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            const qsizetype before = out.size();
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                out << para.mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
            if (out.size() == before)
                out << QString();
        }
        return out;
    }

    // The signature block at the foot of the first page: who ran, checked and approved the test,
    // each with a line to sign on and one for the date.
    void signatureBlock() {
        const double top = kPageH - kMargin - kSignatureH + 10;
        const double w = kWidth / 3;
        m_painter.setPen(QPen(Qt::black, 0.6));
        for (int i = 0; i < 3; ++i) {
            const QRectF box(kMargin + i * w, top, w - 8, kSignatureH - 14);
            m_painter.drawRect(box);
            m_painter.setFont(font(kBodyPt, true));
            m_painter.drawText(box.adjusted(5, 3, -5, 0), Qt::AlignLeft | Qt::AlignTop, kSigners[i]);
            m_painter.setFont(font(kSmallPt));
            const double dateY = box.bottom() - 8;
            m_painter.drawText(QRectF(box.left() + 5, dateY - 10, 30, 10), Qt::AlignLeft | Qt::AlignBottom,
                               kSignDate);
            m_painter.drawLine(QPointF(box.left() + 32, dateY), QPointF(box.right() - 6, dateY));
            m_painter.drawLine(QPointF(box.left() + 5, dateY - 18), QPointF(box.right() - 6, dateY - 18));
        }
    }

    void endPage() {
        if (m_page == 0)
            signatureBlock();
        ++m_page;
        m_painter.setFont(font(kSmallPt));
        m_painter.setPen(Qt::black);
        // One line, as a reader copies it: the log, the device, "n / N 쪽".
        const QString page =
            kPage.arg(m_page).arg(m_pageCount > 0 ? QString::number(m_pageCount) : QStringLiteral("?"));
        m_painter.drawText(QRectF(kMargin, kPageH - kMargin + 8, kWidth, 14), Qt::AlignRight,
                           m_footer + kFooterGap + page);
    }

    QPdfWriter &m_writer;
    QPainter m_painter;
    QString m_family;
    QString m_footer;
    int m_pageCount = 0;
    QStringList m_head;
    double m_y = 0;
    int m_page = 0; // pages finished
};

// The plots' time axis: seconds of the run from 0 to xMax, and the wall clock at second 0 (ms
// since the epoch; 0 when not known, then the axis counts run time) in a zone offsetMs east of UTC.
struct TimeAxis {
    double xMax = 0;
    double originMs = 0;
    qint64 offsetMs = 0;
};

struct Series {
    const stats::MoveRow *row = nullptr;
    bool reference = false;
};

// How far right of the run's last move a plot reaches to show a forecast's crossing: at most this
// many times the run's length, so that the points keep most of the width.
constexpr double kMostProjection = 3.0;

// One row's plot in the box r: its points thinned to a column each, the running median over them.
// The row's limits (median and p99 travel time, when criteria give them) are dashed level lines,
// labelled at their right end. A forecast that crosses a limit extends the time axis to the
// crossing (up to kMostProjection times the run) and is drawn as a bold dashed line from the
// trend at the last move to the limit, with its interval as a band on the limit line.
void drawPlot(Pages &pages, const QRectF &box, const QString &name, const std::vector<Series> &series,
              const TimeAxis &axis, const run::Limits &limits, const forecast::Forecast *fc) {
    const bool projects = fc && fc->state == forecast::State::Crossing;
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
    for (const auto &l : levels) {
        if (l.limit)
            yMax = std::max(yMax, float(*l.limit));
    }
    const double yStep = stats::niceStep(yMax > 0 ? double(yMax) * 1.1 : 1.0, 4);
    const double yTop = yMax > 0 ? std::ceil(double(yMax) * 1.1 / yStep) * yStep : 1.0;
    const double xRight = std::max(xMax, 1e-9);
    auto px = [&](double x) { return area.left() + x / xRight * area.width(); };
    auto py = [&](double y) { return area.bottom() - y / yTop * area.height(); };

    // Grid and tick labels.
    p.setFont(small);
    p.setPen(QPen(QColor(200, 200, 200), 0.4));
    for (double v = 0; v <= yTop + 1e-9; v += yStep) {
        p.drawLine(QPointF(area.left(), py(v)), QPointF(area.right(), py(v)));
        p.setPen(Qt::black);
        p.drawText(QRectF(box.left(), py(v) - 5, 27, 10), Qt::AlignRight | Qt::AlignVCenter,
                   tickText(v, yStep));
        p.setPen(QPen(QColor(200, 200, 200), 0.4));
    }
    // The time axis: the clock, as the window's plot reads it, its date where the day changes.
    const auto xTick = [&](double x, const QString &text, const QString &date) {
        p.drawLine(QPointF(px(x), area.top()), QPointF(px(x), area.bottom()));
        p.setPen(Qt::black);
        p.drawText(QRectF(px(x) - 24, area.bottom() + 2, 48, 8), Qt::AlignHCenter | Qt::AlignTop, text);
        if (!date.isEmpty())
            p.drawText(QRectF(px(x) - 24, area.bottom() + 9, 48, 8), Qt::AlignHCenter | Qt::AlignTop, date);
        p.setPen(QPen(QColor(200, 200, 200), 0.4));
    };
    if (axis.originMs != 0) {
        for (const stats::ClockTick &t :
             stats::clockTicks(axis.originMs, axis.originMs + xRight * 1000.0, 4, axis.offsetMs))
            xTick((t.ms - axis.originMs) / 1000.0, t.time, t.date);
    } else {
        const double xUnit = xMax > 3 * 3600 ? 3600 : xMax > 600 ? 60 : 1;
        const double xStep = stats::niceStep(xMax / xUnit, 5);
        for (double v = 0; v * xUnit <= xRight + 1e-9; v += xStep)
            xTick(v * xUnit, tickText(v, xStep), QString());
    }
    p.setPen(QPen(Qt::black, 0.6));
    p.drawRect(area);
    const QString xTitle = axis.originMs != 0 ? kAxisClock
                           : xMax > 3 * 3600  ? kAxisHours
                           : xMax > 600       ? kAxisMinutes
                                              : kAxisSeconds;
    // Below the dates of the ticks, so that it never covers the middle one.
    p.drawText(QRectF(area.left(), area.bottom() + 18, area.width(), 10), Qt::AlignHCenter, xTitle);

    if (pages.dry())
        return;
    bool any = false;
    std::vector<stats::PlotColumn> columns;
    std::vector<stats::MedianPoint> median;
    std::vector<float> scratch;
    // The reference first, so that this run's points lie over it.
    for (auto it = series.rbegin(); it != series.rend(); ++it) {
        const stats::MoveRow &row = *it->row;
        const std::size_t n = row.at.size();
        if (n == 0)
            continue;
        any = true;
        stats::decimate(row.at.data(), row.travel.data(), n, 0, xRight, kPlotColumns, columns);
        // A point is a square of kPointPt (about ten dots of a 300 dpi printer); a column's range a
        // bar as wide.
        QVector<QLineF> bars;
        bars.reserve(qsizetype(columns.size()));
        for (const stats::PlotColumn &c : columns) {
            const double top = py(c.yMax) - kPointPt / 2,
                         bottom = std::max(py(c.yMin) + kPointPt / 2, top + kPointPt);
            bars.append(QLineF(px(c.x), bottom, px(c.x), top));
        }
        QPen dots(it->reference ? QColor(190, 190, 190) : QColor(120, 120, 120), kPointPt);
        dots.setCapStyle(Qt::FlatCap);
        p.setPen(dots);
        p.drawLines(bars);
        stats::runningMedian(row.at.data(), row.travel.data(), n, 0, xRight,
                             stats::medianBuckets(n, kPlotColumns), median, scratch);
        QPolygonF line;
        for (const stats::MedianPoint &m : median)
            line << QPointF(px(m.x), py(m.y));
        QPen pen(Qt::black, 1.0);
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
        p.save();
        p.setClipRect(area);
        const double yLimit = py(fc->limitS);
        // The interval of the crossing: a band on the limit line.
        const double bandLeft = px(fc->lastAtS + fc->lowS), bandRight = px(fc->lastAtS + fc->highS);
        p.fillRect(
            QRectF(QPointF(bandLeft, yLimit - 2.5), QPointF(std::max(bandRight, bandLeft + 1), yLimit + 2.5)),
            QColor(230, 160, 160));
        QPen projection(QColor(150, 20, 20), 1.4, Qt::DashLine);
        projection.setCapStyle(Qt::FlatCap);
        p.setPen(projection);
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

QString firmwareText(const run::RunFacts &f) {
    if (f.movesOnly)
        return kUnknown;
    if (f.spVersion.isEmpty() && f.bpVersion.isEmpty())
        return kNotRead;
    const auto part = [](const QString &v) { return v.isEmpty() ? kNotRead : v; };
    return QStringLiteral("SP %1   BP %2").arg(part(f.spVersion), part(f.bpVersion));
}

QString sourcesText(const run::RunFacts &f) {
    QStringList parts;
    for (const auto &[source, count] : f.movesBySource)
        parts << kSourceCount.arg(sourceText(source)).arg(count);
    return parts.join(QStringLiteral(", "));
}

void writeHeading(Pages &pages, const ReportInput &in) {
    const run::RunFacts &f = *in.facts;
    pages.paragraph(kTitle, kTitlePt, true);
    if (f.movesOnly) {
        pages.skip(2);
        pages.paragraph(kMovesOnly, kBodyPt, true);
    }
    pages.skip(8);
    // What a move file alone cannot tell.
    const auto known = [&f](const QString &text) { return f.movesOnly ? kUnknown : text; };
    pages.field(kLog, f.log);
    pages.field(kDeviceId, f.deviceId);
    pages.field(kOperator, f.operatorName);
    pages.field(kPort, known(f.port));
    pages.field(kVariant, known(run::variantText(f)));
    pages.field(kFirmware, firmwareText(f));
    pages.field(f.movesOnly ? kFirstMove : kStarted, run::timeText(f, f.startedMs));
    pages.field(f.movesOnly ? kLastMove : kEnded, run::timeText(f, f.endedMs));
    pages.field(kRunTime, known(hms(f.totalRunSeconds)));
    pages.field(kCycles, known(QString::number(f.cycles)));
    if (!f.movesBySource.empty())
        pages.field(kSources, sourcesText(f));
    pages.field(kSettings, known(settingsText(f.settings)));
    pages.field(kVersion, f.morvikVersion);
    if (!f.unreadableLines.empty()) {
        QStringList numbers;
        for (quint64 n : f.unreadableLines)
            numbers << QString::number(n);
        pages.field(kUnreadable.arg(f.unreadableLines.size()), numbers.join(QStringLiteral(", ")));
    }
    pages.skip(6);
    const run::Verdict v = in.judged->verdict;
    pages.paragraph(kVerdict + QStringLiteral(": ") + run::verdictLine(*in.criteria, v), 15, true);
    if (v == run::Verdict::Fail)
        pages.paragraph(kFailingRows + QStringLiteral(": ") + in.judged->failing().join(QStringLiteral(", ")),
                        kBodyPt);
}

void writeEvents(Pages &pages, const run::RunFacts &f) {
    pages.heading(kTests);
    if (f.movesOnly)
        pages.paragraph(kUnknown, kBodyPt);
    else if (f.tests.empty())
        pages.paragraph(kNoTests, kBodyPt);
    for (const run::TestRun &t : f.tests) {
        pages.paragraph(QStringLiteral("%1  %2 ~ %3")
                            .arg(run::testTitle(t), run::timeText(f, t.startMs), run::timeText(f, t.endMs)),
                        kBodyPt);
        pages.paragraph(settingsText(t.settings), kSmallPt, false, kMargin + 14, kWidth - 14);
        if (t.end == run::TestEnd::Duration && f.plannedS)
            pages.paragraph(plan::plannedDoneLine(*f.plannedS), kSmallPt, false, kMargin + 14, kWidth - 14);
        if (t.end == run::TestEnd::Criteria)
            pages.paragraph(plan::criteriaStopText(t.failingRow) + QStringLiteral(": ") +
                                t.failingReasons.join(QStringLiteral("; ")),
                            kSmallPt, false, kMargin + 14, kWidth - 14);
        pages.skip(2);
    }
    pages.heading(kOutages);
    if (f.movesOnly)
        pages.paragraph(kUnknown, kBodyPt);
    else if (f.outages.empty())
        pages.paragraph(kNoOutages, kBodyPt);
    for (const run::Outage &o : f.outages)
        pages.paragraph(QStringLiteral("%1  %2 ~ %3  %4")
                            .arg(o.port, run::timeText(f, o.lostMs), run::timeText(f, o.backMs),
                                 o.downMs >= 0 ? reconnect::downtimeText(o.downMs) : kStillDown),
                        kBodyPt);
    pages.heading(kAlarms);
    if (f.movesOnly)
        pages.paragraph(kUnknown, kBodyPt);
    else if (f.alarms.empty())
        pages.paragraph(kNoAlarms, kBodyPt);
    for (const auto &[code, count] : f.alarms)
        pages.paragraph(QStringLiteral("%1 = %2   %3")
                            .arg(code)
                            .arg(journal::alarmText(code).trimmed(), kAlarmCount.arg(count)),
                        kBodyPt);
    // Lines the log or the move file could not take while the run went on (a full disk).
    const QString log = journal::linesNotWrittenText(journal::LineFile::Log, f.logLinesNotWritten);
    const QString moves = journal::linesNotWrittenText(journal::LineFile::Moves, f.moveLinesNotWritten);
    if (!log.isEmpty() || !moves.isEmpty())
        pages.heading(kLinesNotWritten);
    for (const QString &text : {log, moves})
        if (!text.isEmpty())
            pages.paragraph(text, kBodyPt);
}

// The rows' forecasts, for the rows with a travel-time limit, and how they are made.
void writeForecasts(Pages &pages, const ReportInput &in) {
    const auto &rows = in.judged->rows;
    if (std::none_of(rows.begin(), rows.end(),
                     [](const run::RowResult &r) { return r.forecast.state != forecast::State::NoLimit; }))
        return;
    pages.heading(kForecasts);
    // A row's forecast and its slope are too long for a table's cells: each row is a field whose
    // value wraps, so nothing is cut off.
    for (const run::RowResult &r : rows) {
        if (r.forecast.state == forecast::State::NoLimit)
            continue;
        const QString slope = forecast::slopeText(r.forecast);
        pages.field(r.name, slope.isEmpty() ? forecast::forecastText(r.forecast)
                                            : forecast::forecastText(r.forecast) + QLatin1Char('\n') + slope);
    }
    pages.skip(3);
    pages.paragraph(forecast::methodText(), kSmallPt);
}

void writeTable(Pages &pages, const ReportInput &in) {
    pages.heading(kStatistics);
    QStringList head;
    for (const char *h : kTableHeads)
        head << QString::fromUtf8(h);
    pages.tableRow(head, kTableWidths, true, false);
    bool shade = false;
    for (const run::RowResult &r : in.judged->rows) {
        const stats::Summary &t = r.figures.travel;
        auto fig = [&](double v) { return t.count ? seconds(v) : QString(); };
        pages.tableRow(QStringList{r.name, QString::number(r.count), fig(t.min),
                                   t.count ? stats::travelText(t.median) : QString(), fig(t.p99), fig(t.max),
                                   fig(t.mean), fig(t.stddev), QString::number(r.timeouts),
                                   QString::number(r.alarms), optionalPct(r.figures.drift),
                                   run::verdictText(r.judgement.verdict)},
                       kTableWidths, false, shade);
        shade = !shade;
    }
    pages.endTable();
    writeForecasts(pages, in);
    if (!in.reference)
        return;
    pages.heading(kComparison.arg(in.referenceName, in.facts->log));
    QStringList chead;
    for (const char *h : kCompareHeads)
        chead << QString::fromUtf8(h);
    static const double widths[] = {135, 65, 65, 55, 65, 65, 65};
    pages.tableRow(chead, widths, true, false);
    shade = false;
    auto median = [](const std::optional<run::CompareSide> &s) {
        return s ? stats::travelText(s->median) : QString();
    };
    auto p99 = [](const std::optional<run::CompareSide> &s) { return s ? seconds(s->p99) : QString(); };
    for (const run::RowComparison &c : in.compared) {
        pages.tableRow(QStringList{c.name, median(c.reference), median(c.current),
                                   changeCell(c.medianChangePct), p99(c.reference), p99(c.current),
                                   changeCell(c.p99ChangePct)},
                       widths, false, shade);
        shade = !shade;
    }
    pages.endTable();
}

void writeCriteria(Pages &pages, const ReportInput &in) {
    pages.heading(kCriteria);
    const run::Criteria &c = *in.criteria;
    if (!c.given) {
        pages.paragraph(kNoCriteria, kBodyPt);
        return;
    }
    if (!c.file.isEmpty() || !c.sha256.isEmpty())
        pages.field(kCriteriaFile,
                    kCriteriaSource.arg(c.file.isEmpty() ? kCriteriaTyped : c.file, c.sha256.left(12)));
    pages.field(kDefaultLimits, run::limitsText(c.defaults));
    for (const auto &[name, limits] : c.moves)
        pages.field(name, run::limitsText(limits));
    const run::Verdict v = in.judged->verdict;
    pages.skip(4);
    pages.paragraph(kVerdict + QStringLiteral(": ") + run::verdictLine(c, v), kHeadPt, true);
    // Every row with a reason: why it failed, or why it has no verdict.
    for (const run::RowResult &r : in.judged->rows) {
        if (r.judgement.reasons.empty())
            continue;
        pages.paragraph(r.name + QStringLiteral(": ") + r.judgement.reasonTexts().join(QStringLiteral(", ")),
                        kBodyPt);
    }
}

void writePlots(Pages &pages, const ReportInput &in) {
    const stats::MoveTable &table = *in.table;
    double xMax = 0;
    for (const stats::MoveTable *t : {in.table, in.reference}) {
        for (int i = 0; t && i < t->rowCount(); ++i) {
            if (!t->row(i).at.empty())
                xMax = std::max(xMax, double(t->row(i).at.back()));
        }
    }
    TimeAxis axis;
    axis.xMax = xMax;
    axis.originMs = in.clockOriginMs;
    // Ticks on the run's own clock: its offset, its wall clock, or this machine's zone.
    const run::RunFacts &f = *in.facts;
    axis.offsetMs =
        f.wallClock ? 0
        : f.utcOffsetSeconds
            ? qint64(*f.utcOffsetSeconds) * 1000
            : qint64(QDateTime::fromMSecsSinceEpoch(qint64(in.clockOriginMs)).offsetFromUtc()) * 1000;

    // Every row of this run, then the rows only the reference has.
    std::vector<std::vector<Series>> plots;
    std::vector<QString> names;
    QHash<QString, std::size_t> at;
    for (const stats::MoveTable *t : {in.table, in.reference}) {
        for (int i = 0; t && i < t->rowCount(); ++i) {
            const QString &name = t->row(i).name;
            auto found = at.constFind(name);
            if (found == at.constEnd()) {
                found = at.insert(name, plots.size());
                plots.emplace_back();
                names.push_back(name);
            }
            plots[*found].push_back(Series{&t->row(i), t != &table});
        }
    }
    if (plots.empty())
        return;
    const double gap = 14;
    const double w = (kWidth - gap * (kPlotsAcross - 1)) / kPlotsAcross;
    const double h = (kPageH - 2 * kMargin - 70 - gap * (kPlotsDown - 1)) / kPlotsDown;
    // The plots follow on the same page where their heading and a row of them fit.
    pages.ensure(kHeadPt * 2 + 40 + h);
    pages.skip(kHeadPt * 0.8);
    pages.paragraph(kPlots, kHeadPt, true);
    pages.paragraph(kPlotNote, kSmallPt);
    QHash<QString, const forecast::Forecast *> forecasts;
    for (const run::RowResult &r : in.judged->rows)
        if (r.forecast.state == forecast::State::Crossing)
            forecasts.insert(r.name, &r.forecast);
    if (!forecasts.isEmpty())
        pages.paragraph(kPlotNoteForecast.arg(forecast::kLevel * 100.0), kSmallPt);
    if (in.reference)
        pages.paragraph(kPlotNoteOther.arg(in.facts->log, in.referenceName), kSmallPt);
    pages.paragraph(kAxisY, kSmallPt);
    pages.skip(4);
    for (std::size_t i = 0; i < plots.size(); ++i) {
        const int col = int(i % kPlotsAcross);
        if (col == 0)
            pages.ensure(h);
        const run::Limits limits = in.criteria->given ? in.criteria->limitsFor(names[i]) : run::Limits{};
        drawPlot(pages, QRectF(kMargin + col * (w + gap), pages.y(), w, h), names[i], plots[i], axis, limits,
                 forecasts.value(names[i], nullptr));
        if (col == kPlotsAcross - 1 || i + 1 == plots.size())
            pages.skip(h + gap);
    }
}

} // namespace

QString reportFontFamily() {
    const QStringList families = QFontDatabase::families();
    for (const QString &f : {QStringLiteral("NanumBarunGothic"), QStringLiteral("Noto Sans CJK KR")}) {
        if (families.contains(f))
            return f;
    }
    return QFont().family();
}

namespace {
// Paints the report into device; false when the painting or its writing failed. pageCount is
// the number of pages the foot names (0: not known yet); *pages gets the number painted.
bool paintPdf(QIODevice *device, const ReportInput &in, int pageCount, int *pagesPainted) {
    QPdfWriter writer(device);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(kTitle + QStringLiteral(" ") + in.facts->log);
    writer.setCreator(QStringLiteral("Morvik ") + in.facts->morvikVersion);
    QString footer = in.facts->log;
    if (!in.facts->deviceId.isEmpty())
        footer += kFooterGap + kFooterDevice.arg(in.facts->deviceId);
    Pages pages(writer, reportFontFamily(), footer, pageCount);
    if (!pages.ok())
        return false;
    writeHeading(pages, in);
    writeEvents(pages, *in.facts);
    writeTable(pages, in);
    writeCriteria(pages, in);
    writePlots(pages, in);
    const bool ok = pages.finish();
    *pagesPainted = pages.pages();
    return ok;
}

// The PDF's bytes, laid out once to count the pages that every page's foot names, then painted
// for good.
std::function<bool(QIODevice &)> pdfPainter(const ReportInput &in) {
    return [&in](QIODevice &device) {
        QBuffer counting;
        counting.open(QIODevice::WriteOnly);
        int pageCount = 0, painted = 0;
        paintPdf(&counting, in, 0, &pageCount);
        counting.close();
        return paintPdf(&device, in, pageCount, &painted);
    };
}
} // namespace

bool writePdf(const QString &path, const ReportInput &in, QString *error) {
    // Whole or not at all, and never over a file that is not this run's report.
    return run::writeOutputs({{path, pdfPainter(in)}}, run::OutputRule{in.facts->log, false}, error);
}

bool writeReportFiles(const run::ReportPaths &paths, const ReportInput &in, QString *error) {
    // Both files are written whole before either takes its name.
    const QByteArray record =
        run::runRecordJson(*in.facts, *in.judged, *in.criteria, in.reference ? &in.compared : nullptr);
    return run::writeOutputs(
        {{paths.pdf, pdfPainter(in)},
         {paths.json, [&record](QIODevice &d) { return d.write(record) == record.size(); }}},
        run::OutputRule{in.facts->log, paths.force}, error);
}

} // namespace report
