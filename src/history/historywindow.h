// "지난 실행": the runs of a log folder, one line each and newest first, filtered by device
// number; "열기" opens the chosen runs' move files each in a statistics window of its own, and
// "표 저장" writes the trend table of the runs shown (each row's median and p99 per run, with the
// limits) as CSV. Below the list, the trend plot of one row (chosen beside it) over the runs
// selected in the list, or over every run shown when fewer than two are selected.
#pragma once

#include "history/history.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class HistoryWindow;
}
class QComboBox;
class QTableWidget;

namespace stats {
class StatsWindow;
}

namespace history {

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget *parent = nullptr);
    ~HistoryWindow() override;

    // Reads every record of dir again and shows those of the device number typed.
    void openFolder(const QString &dir);
    void setDevice(const QString &deviceId);
    // The entries shown, in the list's order.
    const std::vector<RunEntry> &shown() const { return m_shown; }
    QTableWidget *list() const;
    QComboBox *rowChoice() const;
    class TrendPlot *trendPlot() const;
    // Writes the trend table of the entries shown; false when the file cannot be written.
    bool saveTrend(const QString &path) const;
    // Opens the move file of the shown entry at row in a statistics window of its own; it is
    // returned, or nothing when the run's move file cannot be read.
    stats::StatsWindow *openRun(int row, QString *error);

private:
    void showEntries();
    // The runs the trend plot is of, the row choice filled from them, and the plot.
    void showTrend();
    void chooseSave();

    std::unique_ptr<Ui::HistoryWindow> m_ui;
    std::vector<RunEntry> m_all;
    std::vector<RunEntry> m_shown;
};

// Puts "지난 실행" into a statistics window's row of buttons, on the folder dir() names.
void attach(stats::StatsWindow *stats, std::function<QString()> dir);

} // namespace history
