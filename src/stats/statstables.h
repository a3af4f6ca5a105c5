// The statistics window's two tables: the shown run's rows, sortable by any column, and the
// comparison with another run; and which rows the operator chose in each. Choosing names in the
// comparison chooses the same names in the run's table.
#pragma once

#include "stats/comparetablemodel.h"
#include "stats/movetablemodel.h"

#include <QList>
#include <QObject>
#include <QStringList>

class QSortFilterProxyModel;
class QTableView;

namespace stats {

class StatsTables : public QObject {
    Q_OBJECT
public:
    StatsTables(QTableView &rows, QTableView &compared, QObject *parent);

    MoveTableModel *model() const { return m_model; }
    CompareTableModel *comparison() const { return m_compare; }
    // The run's table shown; every row is made again.
    void setTable(const rundata::MoveTable *table);
    // The same with its rows made already (MoveTableModel::rowsOf).
    void setTable(const rundata::MoveTable *table, MoveTableModel::Rows rows);
    // Brings the rows up to date with judged, and the comparison with reference where there is
    // one. The first row to appear is chosen until the operator chooses.
    void refresh(const run::Judged &judged, const rundata::MoveTable *reference);
    // The source rows chosen in the run's table, in table order, at most the plot's colours.
    QList<int> chosenRows() const;
    // The names chosen in the comparison.
    QStringList chosenComparedNames() const;
    // Chooses the run's rows of these names.
    void chooseRows(const QStringList &names);
    // The run's rows, or the comparison, as shown (in its sort order) to a CSV file.
    bool saveCsv(const QString &path, bool comparison) const;

signals:
    // Other rows were chosen in the run's table.
    void rowsChosen();

private:
    QTableView &m_rows;
    QTableView &m_compared;
    MoveTableModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    CompareTableModel *m_compare = nullptr;
    const rundata::MoveTable *m_table = nullptr;
};

} // namespace stats
