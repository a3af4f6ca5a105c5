// Two runs side by side as the statistics window's 비교 tab shows them: one row a move name of
// either run (run::compareRows), both medians and p99 and the change in per cent.
#pragma once

#include "run/compare.h"

#include <QAbstractTableModel>

#include <vector>

namespace stats {

class CompareTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColName,
        ColMedian,
        ColRefMedian,
        ColMedianChange,
        ColP99,
        ColRefP99,
        ColP99Change,
        ColumnCount
    };

    explicit CompareTableModel(QObject *parent = nullptr);

    // The rows compared, in their order.
    void setRows(std::vector<run::RowComparison> rows);
    const std::vector<run::RowComparison> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<run::RowComparison> m_rows;
};

} // namespace stats
