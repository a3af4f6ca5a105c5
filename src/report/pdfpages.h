// The pages of the report: A4 with its margins and type sizes, and the cursor that lays text,
// fields and table rows down them, marks the foot of every page and ends the first with the
// signature block.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <cstddef>

namespace report {

// Words of the pages that the sections and the document use too.
inline const QString kFooterGap = QStringLiteral("  ·  ");
inline const QString kOperator = QStringLiteral("작업자");
// The foot of every page, and the signature block.
inline const QString kPage = QStringLiteral("%1 / %2 쪽");
inline const QString kSignDate = QStringLiteral("날짜");
// The signature block: the operator, the reviewer, the approver.
inline const QString kSigners[] = {kOperator, QStringLiteral("검토"), QStringLiteral("승인")};

// A4 in points, and the margins of every page.
inline constexpr double kPageW = 595.28, kPageH = 841.89, kMargin = 42.0;
inline constexpr double kWidth = kPageW - 2 * kMargin;
inline constexpr double kBodyPt = 9.0, kSmallPt = 7.5, kHeadPt = 12.0, kTitlePt = 17.0;
// The signature block's height at the foot of the first page.
inline constexpr double kSignatureH = 74.0;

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

} // namespace report
