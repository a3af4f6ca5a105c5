// The "이동 통계" window: one row a distinct move with its travel-time figures, drift and failed
// outcomes, and a plot of travel time against run time for the selected rows. It counts every
// move of the run from the start, shown or not; "초기화" starts the counts again.
#pragma once

#include "stats/movestats.h"
#include "stats/movetablemodel.h"

#include <QTimer>
#include <QWidget>

#include <vector>

class QChart;
class QChartView;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScatterSeries;
class QLineSeries;
class QSortFilterProxyModel;
class QTableView;
class QValueAxis;
class TFmMain;

namespace stats {

class StatsWindow : public QWidget {
    Q_OBJECT
public:
    explicit StatsWindow(TFmMain *window);
    ~StatsWindow() override;

    MoveTable &table() { return m_table; }
    MoveTableModel *model() const { return m_model; }
    QTableView *tableView() const { return m_view; }
    QChart *chart() const { return m_chart; }

    // Brings the table and the plot up to date with the moves recorded so far.
    void refresh();
    // Draws the plot again for the current axis ranges.
    void replot();
    // The table as shown (in its sort order) to a CSV file, the plot to a PNG.
    bool saveTable(const QString &path) const;
    bool savePlot(const QString &path);
    // "초기화": forgets every move counted so far.
    void resetCounts();
    // Selects the rows of the plot by their names.
    void selectRows(const QStringList &names);
    // The source rows the plot shows.
    QList<int> plottedRows() const;
    // Adds a control of another feature to the row of buttons, after those of the window's own.
    void addButton(QWidget *button);
    // The criteria the rows are judged by (column 판정) and the run's verdict beside the counts.
    const report::Criteria &criteria() const { return m_model->criteria(); }
    void setCriteria(const report::Criteria &c);
    // "판정 기준": the dialog that edits the criteria, opened beside the window.
    void openCriteriaDialog();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void record(const MoveRecord &r);
    void scheduleRefresh();
    void followData();
    void onRangeChanged();
    void chooseSaveTable();
    void chooseSavePlot();
    void noteSave(bool ok, const QString &path);
    void showSummary();

    MoveTable m_table;
    MoveTableModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    QTableView *m_view = nullptr;
    QChart *m_chart = nullptr;
    QChartView *m_chartView = nullptr;
    QValueAxis *m_axisX = nullptr;
    QValueAxis *m_axisY = nullptr;
    QLabel *m_summary = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    int m_addedButtons = 0;
    QTimer m_refreshTimer;
    QString m_saveNotice;
    std::vector<QScatterSeries *> m_points;
    std::vector<QLineSeries *> m_medians;
    // The axes follow the data until the operator zooms or pans; "전체 보기" follows again.
    bool m_follow = true;
    bool m_settingRange = false;
    std::vector<PlotColumn> m_columns;
    std::vector<MedianPoint> m_median;
    std::vector<float> m_scratch;
};

// Sets up the statistics of a main window: the move file beside the log, the statistics window
// (hidden) and its "통계" button.
void attach(TFmMain *window);

} // namespace stats
