// The "이동 통계" window (statswindow.ui): one row a distinct move with its travel-time figures,
// drift, failed outcomes and verdict, and a plot of travel time against the run's clock time for
// the selected rows. Beside the main window it shows the live run, which counts every move from
// the start; "초기화" makes the window show the moves from that moment on (the run, its report
// and the status page still cover the whole run). Opened on a move file ("불러오기", `--stats`),
// it shows that past run as the live window showed it. "비교" lays a second run beside the shown
// one. The window keeps nothing of the live run: it reads it.
#pragma once

#include "stats/shownrun.h"
#include "stats/statsfiles.h"
#include "stats/statstables.h"
#include "stats/statstexts.h"
#include "ui_statswindow.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QChart;
class QFileDialog;
namespace platform {
class Worker;
}
namespace run {
class LiveRun;
}

namespace stats {

class TravelPlot;

class StatsWindow : public QWidget, public Ui::FmStats {
    Q_OBJECT
public:
    // A window for past runs (a move file is opened into it).
    explicit StatsWindow(QWidget *parent = nullptr);
    // The window of the live run.
    StatsWindow(run::LiveRun &run, QWidget *parent);
    ~StatsWindow() override;

    // The table shown: the live run's, its moves since "초기화", or a file's.
    const rundata::MoveTable &table() const { return m_shown.table(); }
    MoveTableModel *model() const { return m_tables->model(); }
    QTableView *tableView() const { return Tv_Stats; }
    QChart *chart() const;
    TravelPlot *plot() const { return m_plot; }
    // Where other features put their buttons: after "그림 저장", before "판정 기준".
    QHBoxLayout *featureButtons() const { return layFeatureButtons; }

    // Shows a past run read from its move file and what lies beside it (the run record, the log).
    // False, with one line saying why in error, when the file cannot be used.
    bool openFile(const QString &path, QString *error);
    // Shows a past run already read (as openFile shows the one it reads).
    void showRunFile(std::unique_ptr<run::RunFile> file);
    // A window of its own for a past run already read, beside parent and gone when closed.
    static StatsWindow *ofPastRun(std::unique_ptr<run::RunFile> file, QWidget *parent);
    // Lays a second run's move file beside the shown one (replacing an earlier one).
    bool compareWith(const QString &path, QString *error);
    // The move file shown (empty for the live window) and the one compared with.
    QString filePath() const;
    QString referencePath() const { return m_reference ? m_reference->path : QString(); }
    // The comparison table: one row a move name of either run.
    QTableView *comparisonTable() const { return Tv_StatsCompare; }
    QLabel *unreadableNotice() const { return La_StatsUnreadable; }
    QLabel *plotNote() const { return La_StatsPlotNote; }
    QLabel *summary() const { return La_StatsSummary; }
    RunInfo runInfo() const;

    // Brings the table, the comparison and the plot up to date.
    void refresh();
    // Draws the plot again for the current axis ranges.
    void replot();
    // The table on the tab shown (in its sort order) to a CSV file, the plot to a PNG with a title.
    bool saveTable(const QString &path) const;
    bool savePlot(const QString &path);
    // The title line of a saved plot: log name, device number, the run's dates.
    QString plotTitle() const;
    // "초기화": the window shows the moves from now on.
    void resetCounts();
    void selectRows(const QStringList &names) { m_tables->chooseRows(names); }
    // The source rows the plot shows.
    QList<int> plottedRows() const { return m_tables->chosenRows(); }
    // The criteria the rows are judged by (the live run's in the live window), and the verdict of
    // the whole run shown (the live run's, whatever "초기화" hides).
    const run::Criteria &criteria() const { return m_shown.criteria(); }
    void setCriteria(const run::Criteria &c);
    run::Verdict runVerdict() const { return m_shown.runVerdict(); }
    // "판정 기준": the dialog that edits the criteria, opened beside the window.
    void openCriteriaDialog();

    using SaveKind = stats::SaveKind;
    // The save dialog as it opens: in the log folder, a name from the log name, the extension
    // added to a typed name that lacks it.
    std::unique_ptr<QFileDialog> saveDialog(SaveKind kind);
    // The open dialog of "불러오기" and "비교": move files, in the log folder.
    std::unique_ptr<QFileDialog> openDialog(const QString &title);
    // "불러오기" on a chosen path: a window of its own, or the reason beside the counts.
    StatsWindow *openInNewWindow(const QString &path);

    // What the buttons do with a chosen file: read on the files' worker while the window goes on
    // (the counts say "불러오는 중…"), then shown as the calls above show it. Files asked for
    // are read one after another in the order asked; of two comparisons asked for before the
    // first is read, only the later is made; of two runs to show or compare with asked for before
    // the first is shown, only the later is shown.
    void openInNewWindowLater(const QString &path) { readLater(FileUse::NewWindow, path); }
    void compareWithLater(const QString &path) { readLater(FileUse::Compare, path); }
    void reloadLater() { readLater(FileUse::Show, filePath()); }
    // Waits at most ms (forever when negative) for the files asked for; true when none is left.
    bool waitForFiles(int ms = -1);
    // Files asked for and not yet shown.
    int filesPending() const;

signals:
    // A past run opened by "불러오기" in this window or in one it opened, for features that add
    // their buttons to it.
    void fileWindowOpened(stats::StatsWindow *window);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What a run read from its files is for: shown here, compared with, or shown in a window
    // of its own (the window that shows it is returned).
    enum class FileUse { Show, Compare, NewWindow };
    StatsWindow *useFile(FileUse use, std::unique_ptr<run::RunFile> file);
    StatsWindow *readNow(FileUse use, const QString &path, QString *error);
    void readLater(FileUse use, const QString &path);
    void compareWithRun(std::unique_ptr<run::RunFile> reference);
    StatsWindow *newWindowFor(std::unique_ptr<run::RunFile> file);
    // Shows the table of what m_shown holds now, every row made again, or taken from rows where
    // they were made already.
    void showTable(MoveTableModel::Rows *rows = nullptr);
    void scheduleRefresh();
    void chooseSave(SaveKind kind);
    void showNotice(const QString &text);
    void showSummary();
    void showTitle();

    run::LiveRun *m_run = nullptr;
    ShownRun m_shown;
    StatsTables *m_tables = nullptr;
    TravelPlot *m_plot = nullptr;
    QTimer m_refreshTimer;
    bool m_refreshing = false;
    QString m_notice;
    // The run compared with.
    std::unique_ptr<run::RunFile> m_reference;
    // Where chosen move files are read, and how many were asked for each use.
    platform::Worker *m_files = nullptr;
    quint64 m_asked[3] = {};
};

} // namespace stats
