// "지난 실행": the runs of a log folder, one line each and newest first, filtered by device
// number; "열기" opens the chosen runs' move files each in a statistics window of its own, and
// "표 저장" writes the trend table of the runs shown (each row's median and p99 per run, with the
// limits) as CSV. Below the list, the trend plot of one row (chosen beside it) over the runs
// selected in the list, or over every run shown when fewer than two are selected.
//
// The folder's records and a run's move file are read on the list's worker while the windows go
// on: the line above the list says "불러오는 중…" until what was asked for is shown, then the
// folder, or why a run could not be opened. Runs asked for while others are read wait their turn
// and are all opened, in the order asked: each is a window the operator asked for, as each press
// of "열기" opened one. A folder asked for while another still waits to be read takes its place:
// the list shows the folder as it is last asked for.
//
// The list itself (the device's entries, their cells, the columns' widths, the trend plot's series)
// is made on the same worker, from the records read and the device number typed, and swapped in
// whole: the window's thread does not measure every row. A device number typed while the list is
// being made is the one the list is made for in the end.
#pragma once

#include "history/history.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class HistoryWindow;
}
class QComboBox;
class QTableView;

namespace platform {
class Worker;
}
namespace run {
struct RunFile;
}
namespace stats {
class StatsWindow;
}

namespace history {

class HistoryModel;
struct ListContents;

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget *parent = nullptr);
    ~HistoryWindow() override;

    // Reads every record of dir again and shows those of the device number typed.
    void openFolder(const QString &dir);
    // The same, the records read on the list's worker.
    void openFolderLater(const QString &dir);
    // Types deviceId as the device number and shows its entries at once.
    void setDevice(const QString &deviceId);
    // The entries shown, in the list's order.
    const std::vector<RunEntry> &shown() const;
    QTableView *list() const;
    QComboBox *rowChoice() const;
    class TrendPlot *trendPlot() const;
    // Writes the trend table of the entries shown; false when the file cannot be written.
    bool saveTrend(const QString &path) const;
    // Opens the move file of the shown entry at row in a statistics window of its own; it is
    // returned, or nothing when the run's move file cannot be read.
    stats::StatsWindow *openRun(int row, QString *error);
    // "열기" on the shown entry at row: its move file read on the list's worker, then shown in a
    // window of its own, or the reason on the folder's line.
    void openRunLater(int row);
    // Waits at most ms (forever when negative) for the folders and runs asked for; true when none
    // is left.
    bool waitForFiles(int ms = -1);
    // Folders and runs asked for and not yet shown.
    int filesPending() const;

Q_SIGNALS:
    // A run opened from the list is shown in a window of its own (features give it theirs).
    void runWindowOpened(stats::StatsWindow *window);

private:
    // The list of the device number typed, made at once, or on the list's worker.
    void showEntries();
    void showEntriesLater();
    // Swaps the list made in, fits the columns to its widest texts and their titles, and shows
    // the trend plot.
    void showList(std::shared_ptr<const ListContents> contents);
    // The records read from dir, as every list is made from them from now on.
    void setFolder(const QString &dir, std::vector<RunEntry> entries);
    // The runs the trend plot is of, the row choice filled from them, and the plot.
    void showTrend();
    void chooseSave();
    // A statistics window of its own for a run read.
    stats::StatsWindow *windowFor(std::unique_ptr<run::RunFile> file);
    // The folder's line: that files are being read, else why the last run asked for could not be
    // opened, else the folder.
    void showFolderLine();

    std::unique_ptr<Ui::HistoryWindow> m_ui;
    HistoryModel *m_model = nullptr;
    // Every entry of the folder, shared with the lists being made from it.
    std::shared_ptr<const std::vector<RunEntry>> m_all;
    // Lists asked for so far: one made for an earlier request than the last is not shown.
    quint64 m_listsAsked = 0;
    QString m_folder;
    // Why a run asked for since the line last showed the folder could not be opened.
    QString m_openError;
    // Where the folder's records and the runs' move files are read.
    platform::Worker *m_files = nullptr;
};

// Puts "지난 실행" into a statistics window's row of buttons, on the folder dir() names.
void addHistoryButton(stats::StatsWindow &stats, std::function<QString()> dir);

} // namespace history
