/*
 * Gathers what a list of runs and its trend plot need, then serves the cells to a table view.
 * makeList does the work that grows with the number of entries: it filters them, writes and
 * measures the cell texts and picks the trend. It touches no widget, and HistoryModel then takes
 * the finished result by swapping one pointer. A row number means the same entry in shown, cells,
 * widest and the model.
 */
#include "history/historylist.h"

#include <QFontMetricsF>

namespace history {

namespace {
// A text's width as the list lays it out: the widest of its lines.
qreal textWidth(const QFontMetricsF &metrics, const QString &text) {
    if (!text.contains(QLatin1Char('\n')))
        return metrics.horizontalAdvance(text);
    qreal widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}
} // namespace

ListContents makeList(const std::vector<RunEntry> &entries, const QString &deviceId, const QFont &font,
                      const QString &row) {
    ListContents c;
    c.deviceId = deviceId;
    c.shown = ofDevice(entries, deviceId);
    const qsizetype columns = columnTitles().size();
    // Starting the widths at -1 lets even a text measured as 0 wide claim its column.
    c.widest.assign(std::size_t(columns), -1);
    std::vector<qreal> widths(std::size_t(columns), -1);
    const QFontMetricsF metrics(font);
    c.cells.reserve(c.shown.size());
    for (const RunEntry &e : c.shown) {
        const int r = int(c.cells.size());
        c.cells.push_back(cells(e));
        const QStringList &texts = c.cells.back();
        for (qsizetype col = 0; col < columns && col < texts.size(); ++col) {
            if (texts[col].isEmpty())
                continue;
            const qreal w = textWidth(metrics, texts[col]);
            // Only a strictly wider text takes over, so widths 40, 55, 55 leave row 1.
            if (w > widths[std::size_t(col)]) {
                widths[std::size_t(col)] = w;
                c.widest[std::size_t(col)] = r;
            }
        }
    }
    c.rowNames = rowNames(c.shown);
    // With no rows at all, value(0) is an empty name and the trend gets no points.
    c.trendRow = c.rowNames.contains(row) ? row : c.rowNames.value(0);
    c.trend = trendOf(c.shown, c.trendRow);
    return c;
}

HistoryModel::HistoryModel(QObject *parent)
    : QAbstractTableModel(parent), m_titles(columnTitles()), m_contents(std::make_shared<ListContents>()) {}

void HistoryModel::setContents(std::shared_ptr<const ListContents> contents) {
    beginResetModel();
    // Contents still held in m_replaced from an earlier swap are let go of here, on the calling
    // thread, unless takeReplaced() fetched them first.
    m_replaced = std::exchange(m_contents, std::move(contents));
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_contents->cells.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const {
    // checkIndex() also refuses rows past the end, which the unchecked access to cells relies on.
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    return m_contents->cells[std::size_t(index.row())].value(index.column());
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_titles.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace history
