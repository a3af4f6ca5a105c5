// The "이동 통계" window: one row a distinct move with its travel-time figures, drift and failed
// outcomes, and a plot of travel time against the run's clock time for the selected rows. Live,
// beside the main window, it counts every move of the run from the start, shown or not, and
// "초기화" starts the counts again. Opened on a move file ("불러오기", `--stats`), it shows that
// run as the live window showed it. "비교" lays a second run beside the shown one.
#pragma once

#include "stats/movestats.h"
#include "stats/movetablemodel.h"
#include "stats/outages.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QChart;
class QFileDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTableWidget;
class QTabWidget;
class TFmMain;

namespace stats {

class TravelPlot;

// What the window says about the run it shows: its log name, the folder of its files, the
// device's number where one is known.
struct RunInfo {
    QString logName;
    QString folder;
    QString deviceId;
};

class StatsWindow : public QWidget {
    Q_OBJECT
public:
    explicit StatsWindow(QWidget *parent = nullptr);
    ~StatsWindow() override;

    MoveTable &table() { return m_table; }
    MoveTableModel *model() const { return m_model; }
    QTableView *tableView() const { return m_view; }
    QChart *chart() const;
    TravelPlot *plot() const { return m_plot; }

    // Live: the run's moves and journal lines as the main window announces them, and where the
    // run's facts are asked for when the window names or saves it.
    void record(const MoveRecord &r);
    void takeJournalLine(const QString &line);
    void followRun(std::function<RunInfo()> info);
    // The device's number of the live run, where another feature asks the operator for it.
    void followDeviceId(std::function<QString()> id);

    // Shows the moves of a move file (this window's own counts are replaced): its table, plot,
    // unreadable lines, outages from the log beside it and the facts of the run record beside
    // it. False, with one line saying why in error, when the file cannot be used.
    bool openFile(const QString &path, QString *error);
    // Lays a second run's move file beside the shown one (replacing an earlier one).
    bool compareWith(const QString &path, QString *error);
    // The move file shown (empty for the live window) and the one compared with.
    QString filePath() const { return m_path; }
    QString referencePath() const { return m_referencePath; }
    // The comparison table: one row a move name of either run.
    QTableWidget *comparisonTable() const { return m_compare; }
    // The line under the table naming the lines of the file that could not be read.
    QLabel *unreadableNotice() const { return m_unreadable; }
    QLabel *plotNote() const { return m_plotNote; }
    QLabel *summary() const { return m_summary; }
    RunInfo runInfo() const;

    // Brings the table and the plot up to date with the moves recorded so far.
    void refresh();
    // Draws the plot again for the current axis ranges.
    void replot();
    // The table as shown (in its sort order) to a CSV file, the plot to a PNG with a title line.
    bool saveTable(const QString &path) const;
    bool savePlot(const QString &path);
    // The title line of a saved plot: log name, device number, the run's dates.
    QString plotTitle() const;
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

    enum class SaveKind { Table, Plot };
    // The save dialog as it opens: in the log folder, a name from the log name, the extension
    // added to a typed name that lacks it.
    std::unique_ptr<QFileDialog> saveDialog(SaveKind kind);
    // The open dialog of "불러오기" and "비교": move files, in the log folder.
    std::unique_ptr<QFileDialog> openDialog(const QString &title);
    // "불러오기" on a chosen path: a window of its own, or the reason beside the counts.
    StatsWindow *openInNewWindow(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRefresh();
    void chooseSave(SaveKind kind);
    void chooseOpen();
    void chooseCompare();
    void noteSave(bool ok, const QString &path);
    void showNotice(const QString &text);
    void showSummary();
    void showTitle();
    void fillComparison();
    void readRunRecord(const QString &csvPath);
    void noteOrigin(const MoveRecord &r);

    MoveTable m_table;
    MoveTableModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    QTableView *m_view = nullptr;
    TravelPlot *m_plot = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTableWidget *m_compare = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_unreadable = nullptr;
    QLabel *m_plotNote = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_reload = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    int m_addedButtons = 0;
    QTimer m_refreshTimer;
    QString m_notice;
    OutageList m_outages;
    // The wall clock at the run's second 0 (ms since the epoch), from its first move.
    double m_originMs = 0;
    bool m_haveOrigin = false;
    // A window opened on a file: the file, and what the run record beside it says.
    QString m_path;
    RunInfo m_fileInfo;
    std::function<RunInfo()> m_liveInfo;
    std::function<QString()> m_liveDeviceId;
    // The run compared with.
    std::unique_ptr<MoveTable> m_reference;
    double m_referenceOriginMs = 0;
    QString m_referencePath;
};

// Sets up the statistics of a main window: the move file beside the log, the statistics window
// (hidden) and its "통계" button.
void attach(TFmMain *window);

} // namespace stats
