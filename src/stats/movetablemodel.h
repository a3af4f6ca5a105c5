// The rows of a MoveTable as the statistics window's table shows them: texts to show, numbers to
// sort by (Qt::UserRole). It keeps the texts of every row and makes them again only for the rows
// that had moves since the last refresh.
#pragma once

#include "forecast/forecast.h"
#include "report/criteria.h"
#include "stats/movestats.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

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

class MoveTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MoveTableModel(MoveTable &table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Takes in what changed in the table since the last call: new rows, and new figures of the
    // rows that had moves.
    void refresh();
    void resetAll();

    // What the drift column compares, and from how many completed moves.
    static QString driftHint();
    // The criteria the rows are judged by; every row is judged again at the next refresh.
    void setCriteria(const report::Criteria &c);
    const report::Criteria &criteria() const { return m_criteria; }
    // A row's verdict and its reasons, and the run's verdict, as of the last refresh.
    const report::RowJudgement &judgement(int row) const { return m_shown[std::size_t(row)].judgement; }
    report::Verdict runVerdict() const;
    // A row's forecast of wear, as of the last time the forecasts were worked out: at a refresh
    // once the run has gone on a minute of run time since, or when the criteria changed.
    const forecast::Forecast &rowForecast(int row) const { return m_shown[std::size_t(row)].forecast; }

private:
    struct Shown {
        quint64 version = ~quint64(0);
        std::size_t done = 0; // completed moves
        QString cells[ColumnCount];
        double keys[ColumnCount] = {};
        report::RowJudgement judgement;
        QString reasons; // the tooltip of the verdict
        forecast::Forecast forecast;
        QString slope; // the tooltip of the forecast
    };
    // Works the forecasts out again when due; true when it did.
    bool refreshForecasts();
    MoveTable &m_table;
    std::vector<Shown> m_shown;
    report::Criteria m_criteria;
    forecast::Workspace m_forecastSpace;
    // The latest move's run time when the forecasts were last worked out; none yet.
    std::optional<double> m_forecastAt;
};

} // namespace stats
