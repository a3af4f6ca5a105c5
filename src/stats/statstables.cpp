/*
 * Joins the two table views to their models. The run's rows pass through a sorting proxy, so view
 * rows are mapped to source rows before they index the table, and back before they are selected;
 * the comparison has no proxy. A choice in the comparison becomes names, the names a selection in
 * the run's table, and that change goes out as rowsChosen.
 */
#include "stats/statstables.h"

#include "stats/statsfiles.h"
#include "stats/travelplot.h"

#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <algorithm>

namespace stats {

StatsTables::StatsTables(QTableView &rows, QTableView &compared, QObject *parent)
    : QObject(parent), m_rows(rows), m_compared(compared) {
    m_model = new MoveTableModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(Qt::UserRole);
    m_proxy->setDynamicSortFilter(true);
    m_rows.setModel(m_proxy);
    m_rows.setSortingEnabled(true);
    // Column -1 restores the source order. It has to follow setSortingEnabled, which itself sorts
    // at once by the header's current column.
    m_rows.sortByColumn(-1, Qt::AscendingOrder);
    layOutColumns(&m_rows, {{ColName, 170}, {ColCoordinates, 110}});
    m_compare = new CompareTableModel(this);
    m_compared.setModel(m_compare);
    layOutColumns(&m_compared, {{CompareTableModel::ColName, 170}});
    // setModel gives a view a new selection model, so both connections must come after the
    // setModel calls.
    connect(m_rows.selectionModel(), &QItemSelectionModel::selectionChanged, this, &StatsTables::rowsChosen);
    connect(m_compared.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { chooseRows(chosenComparedNames()); });
}

void StatsTables::setTable(const rundata::MoveTable *table) {
    m_table = table;
    m_model->setTable(table);
}

void StatsTables::setTable(const rundata::MoveTable *table, MoveTableModel::Rows rows) {
    m_table = table;
    m_model->setTable(table, std::move(rows));
}

void StatsTables::refresh(const run::Judged &judged, const rundata::MoveTable *reference) {
    m_model->refresh(judged);
    if (reference && m_table)
        m_compare->setRows(run::compareRows(*m_table, *reference));
    if (m_rows.selectionModel()->selectedRows().isEmpty() && m_model->rowCount() > 0)
        m_rows.selectRow(m_proxy->mapFromSource(m_model->index(0, 0)).row());
}

QList<int> StatsTables::chosenRows() const {
    QList<int> rows;
    for (const QModelIndex &i : m_rows.selectionModel()->selectedRows())
        rows.append(m_proxy->mapToSource(i).row());
    // Sorted before the cut, so that the rows first in the table stay: of 5, 1, 3 with room for
    // two, 1 and 3 remain.
    std::sort(rows.begin(), rows.end());
    if (rows.size() > TravelPlot::plotColours())
        rows.resize(TravelPlot::plotColours());
    return rows;
}

QStringList StatsTables::chosenComparedNames() const {
    QStringList names;
    for (const QModelIndex &i : m_compared.selectionModel()->selectedRows())
        names << m_compare->rows()[std::size_t(i.row())].name;
    return names;
}

void StatsTables::chooseRows(const QStringList &names) {
    QItemSelection selection;
    // i indexes both the table and the model, so the two must hold the same rows in the same
    // order. Without a table the selection stays empty, which clears the old choice.
    for (int i = 0; m_table && i < m_model->rowCount(); ++i) {
        if (names.contains(m_table->row(i).name)) {
            const QModelIndex at = m_proxy->mapFromSource(m_model->index(i, 0));
            selection.select(at, at.siblingAtColumn(ColumnCount - 1));
        }
    }
    // One call for all the rows, so that listeners are not told of each row separately.
    m_rows.selectionModel()->select(selection,
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool StatsTables::saveCsv(const QString &path, bool comparison) const {
    if (comparison)
        return saveTableCsv(*m_compare, path);
    return saveTableCsv(*m_proxy, path);
}

} // namespace stats
