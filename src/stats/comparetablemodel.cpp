/*
 * Feeds a table view with two runs compared row by row. setRows() replaces the rows and tells the
 * views whether to rebuild or only repaint; after that data() formats one cell at a time straight
 * from m_rows, so no formatted text is stored. A side or a change that a row lacks becomes an
 * empty cell.
 */
#include "stats/comparetablemodel.h"

#include <algorithm>

namespace stats {

namespace {
// Indexed by column number, so the order must follow CompareTableModel::Column; the array's length
// does not catch two swapped titles.
const char *const kCompareHeaders[CompareTableModel::ColumnCount] = {
    "명령", "중앙값 (초)", "비교 중앙값 (초)", "중앙값 변화", "p99 (초)", "비교 p99 (초)", "p99 변화"};
const QString kChangeHint = QStringLiteral("(이 실행 − 비교 실행) ÷ 비교 실행: 양수면 이 실행이 느립니다");

// Three decimals, so 1.2 reads "1.200"; empty when the row has no figures for that run.
QString seconds(const std::optional<run::CompareSide> &side, bool median) {
    return side ? QString::number(median ? side->median : side->p99, 'f', 3) : QString();
}

QString change(const std::optional<double> &pct) {
    return pct ? run::changeText(*pct) : QString();
}
} // namespace

CompareTableModel::CompareTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void CompareTableModel::setRows(std::vector<run::RowComparison> rows) {
    // The same rows with new figures keep the operator's selection; other rows start afresh.
    const bool sameRows = std::equal(rows.begin(), rows.end(), m_rows.begin(), m_rows.end(),
                                     [](const auto &a, const auto &b) { return a.name == b.name; });
    // The reset has to open before m_rows is replaced. Names are matched by position, so the same
    // names in another order count as other rows, and so does a longer or shorter list.
    if (!sameRows)
        beginResetModel();
    m_rows = std::move(rows);
    if (!sameRows)
        endResetModel();
    else if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

// The table is flat: a valid parent is a cell, and cells have no children.
int CompareTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CompareTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CompareTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const run::RowComparison &r = m_rows[std::size_t(index.row())];
    if (role == Qt::TextAlignmentRole)
        return index.column() == ColName ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                         : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case ColName:
        return r.name;
    case ColMedian:
        return seconds(r.current, true);
    case ColRefMedian:
        return seconds(r.reference, true);
    case ColMedianChange:
        return change(r.medianChangePct);
    case ColP99:
        return seconds(r.current, false);
    case ColRefP99:
        return seconds(r.reference, false);
    case ColP99Change:
        return change(r.p99ChangePct);
    default:
        return {};
    }
}

QVariant CompareTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < ColumnCount) {
        if (role == Qt::DisplayRole)
            return QString::fromUtf8(kCompareHeaders[section]);
        // Both change columns share one hint, as they are worked out alike; the other titles get
        // the base class's answer.
        if (role == Qt::ToolTipRole && (section == ColMedianChange || section == ColP99Change))
            return kChangeHint;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace stats
