// The rows of a MoveTable as the statistics window's table shows them: texts to show, numbers to
// sort by (Qt::UserRole), and each row's verdict as the one judge gave it. It keeps the texts of
// every row and makes them again only for the rows that had moves since the last refresh.
#pragma once

#include "run/judged.h"
#include "rundata/movestats.h"

#include <QAbstractTableModel>

#include <initializer_list>
#include <utility>
#include <vector>

class QTableView;

namespace stats {

// The table's columns, in order.
enum Column {
    ColName,
    ColCoordinates,
    ColCount,
    ColMin,
    ColMedian,
    ColP99,
    ColMax,
    ColMean,
    ColStddev,
    ColTimeouts,
    ColAlarms,
    ColDrift,
    ColVerdict,
    ColForecast,
    ColumnCount
};

// A statistics table as the window lays it out: the given columns at a width of their own (the
// operator may drag them), the rest sharing what is left.
void layOutColumns(QTableView *view, std::initializer_list<std::pair<int, int>> widths);

class MoveTableModel : public QAbstractTableModel {
    Q_OBJECT
    struct Shown;

public:
    // Every row of a table as the model shows it: texts, sort keys and verdicts, made by rowsOf
    // away from the window (where a past run is read) and taken in whole by setTable.
    struct Rows {
        std::vector<Shown> shown;
        quint64 forecastRound = 0;
    };
    static Rows rowsOf(const rundata::MoveTable &table, const run::Judged &judged);

    explicit MoveTableModel(QObject *parent = nullptr);
    // The table shown (nullptr for none); every row is made again at the next refresh.
    void setTable(const rundata::MoveTable *table);
    const rundata::MoveTable *table() const { return m_table; }
    // The table shown with its rows made already (rowsOf of this table and its rows judged).
    void setTable(const rundata::MoveTable *table, Rows rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Takes in what changed in the table since the last call: new rows, and new figures and
    // verdicts of the rows that had moves. judged: the table's rows judged (judgeTable).
    void refresh(const run::Judged &judged);
    // Forgets every row shown; the next refresh makes them again.
    void resetAll();

    // What the drift column compares, and from how many completed moves.
    static QString driftHint();
    // Every row's texts are made again at the next refresh (the criteria changed).
    void rejudge();

private:
    struct Shown {
        quint64 version = ~quint64(0);
        std::size_t done = 0; // completed moves
        QString cells[ColumnCount];
        double keys[ColumnCount] = {};
        run::RowJudgement judgement;
        QString reasons; // the tooltip of the verdict
        QString slope;   // the tooltip of the forecast
    };
    static void fill(Shown &s, const rundata::MoveRow &row, const run::RowResult &judged);
    static void fillForecast(Shown &s, const forecast::Forecast &f);
    // Takes in the rows' forecasts where they were worked out again; true when they were.
    bool refreshForecasts(const run::Judged &judged);
    const rundata::MoveTable *m_table = nullptr;
    std::vector<Shown> m_shown;
    // The forecasts' round shown (Judged::forecastRound).
    quint64 m_forecastRound = 0;
};

} // namespace stats
