#include "stats/statswindow.h"

#include "platform/worker.h"
#include "run/liverun.h"
#include "stats/criteriadialog.h"
#include "stats/plotview.h"
#include "stats/statsfiles.h"
#include "stats/travelplot.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSortFilterProxyModel>
#include <QtCharts/QChart>

#include <algorithm>

namespace stats {

namespace {
const QString kCompareTab = QStringLiteral("비교: %1");
const QString kSaveFailed = QStringLiteral("저장 실패: %1");
// At most this often the window takes in new moves while a test runs.
constexpr int kRefreshMs = 250;
} // namespace

StatsWindow::StatsWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setupUi(this);
    setWindowTitle(statsTitle());
    if (parent)
        setFont(parent->font());
    m_model = new MoveTableModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(Qt::UserRole);
    m_proxy->setDynamicSortFilter(true);
    Tv_Stats->setModel(m_proxy);
    Tv_Stats->setSortingEnabled(true);
    Tv_Stats->sortByColumn(-1, Qt::AscendingOrder);
    layOutColumns(Tv_Stats, {{ColName, 170}, {ColCoordinates, 110}});
    m_compare = new CompareTableModel(this);
    Tv_StatsCompare->setModel(m_compare);
    layOutColumns(Tv_StatsCompare, {{CompareTableModel::ColName, 170}});
    // Its tab is shown when a run is compared; until then it is nowhere to be seen.
    Tb_Stats->removeTab(1);
    Tb_Stats->tabBar()->hide();
    m_plot = new TravelPlot(pnStatsPlot);
    layStatsPlot->insertWidget(0, m_plot->view(), 1);
    splStats->setStretchFactor(0, 2);
    splStats->setStretchFactor(1, 3);
    // A few dozen rows fit the table; the plot takes the rest.
    splStats->setSizes({220, 400});

    m_files = new platform::Worker(this);
    m_files->setObjectName(QStringLiteral("StatsFileWorker"));
    connect(Bt_StatsOpen, &QPushButton::clicked, this, [this] {
        const QString path = chosenPath(*openDialog(Bt_StatsOpen->text()));
        if (!path.isEmpty())
            openInNewWindowLater(path);
    });
    connect(Bt_StatsCompare, &QPushButton::clicked, this, [this] {
        const QString path = chosenPath(*openDialog(Bt_StatsCompare->text()));
        if (!path.isEmpty())
            compareWithLater(path);
    });
    connect(Bt_StatsReload, &QPushButton::clicked, this, &StatsWindow::reloadLater);
    connect(Bt_StatsSaveTable, &QPushButton::clicked, this, [this] { chooseSave(SaveKind::Table); });
    connect(Bt_StatsSavePlot, &QPushButton::clicked, this, [this] { chooseSave(SaveKind::Plot); });
    connect(Bt_StatsWhole, &QPushButton::clicked, m_plot, &TravelPlot::follow);
    connect(Bt_StatsReset, &QPushButton::clicked, this, &StatsWindow::resetCounts);
    connect(Bt_StatsCriteria, &QPushButton::clicked, this, &StatsWindow::openCriteriaDialog);
    connect(Tv_Stats->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_plot->follow();
        replot();
    });
    connect(Tv_StatsCompare->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectRows(comparedRowsChosen()); });
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kRefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &StatsWindow::refresh);
    showTable();
}

StatsWindow::StatsWindow(run::LiveRun &run, QWidget *parent) : StatsWindow(parent) {
    m_run = &run;
    m_shown.showLive(&run.state());
    connect(&run, &run::LiveRun::changed, this, &StatsWindow::scheduleRefresh);
    connect(&run, &run::LiveRun::moveAdded, this, [this](const MoveRecord &r) { m_shown.take(r); });
    connect(&run, &run::LiveRun::criteriaChanged, this, [this] {
        m_shown.rejudge();
        m_model->rejudge();
        refresh();
    });
    showTable();
}

StatsWindow::~StatsWindow() = default;

QChart *StatsWindow::chart() const {
    return m_plot->chart();
}

QString StatsWindow::filePath() const {
    return m_shown.file() ? m_shown.file()->path : QString();
}

void StatsWindow::showTable() {
    m_model->setTable(&m_shown.table());
    m_plot->follow();
    refresh();
}

void StatsWindow::setCriteria(const report::Criteria &c) {
    if (m_run) {
        m_run->setCriteria(c);
        return;
    }
    m_shown.setCriteria(c);
    m_model->rejudge();
    refresh();
}

RunInfo StatsWindow::runInfo() const {
    if (const run::RunFile *file = m_shown.file())
        return runInfoOf(file->path, file->facts);
    return m_run ? runInfoOf(m_run->logPath(), m_run->state().facts()) : RunInfo();
}

void StatsWindow::scheduleRefresh() {
    // Many moves a second come to one refresh: the first starts the timer, the rest wait for it.
    if (isVisible() && !m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void StatsWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    showTitle();
    refresh();
}

void StatsWindow::refresh() {
    m_model->refresh(m_shown.judged());
    showSummary();
    if (m_reference)
        m_compare->setRows(report::compareRows(table(), m_reference->table));
    // The first row to appear is plotted until the operator chooses.
    if (Tv_Stats->selectionModel()->selectedRows().isEmpty() && m_model->rowCount() > 0)
        Tv_Stats->selectRow(m_proxy->mapFromSource(m_model->index(0, 0)).row());
    replot();
}

QList<int> StatsWindow::plottedRows() const {
    QList<int> rows;
    for (const QModelIndex &i : Tv_Stats->selectionModel()->selectedRows())
        rows.append(m_proxy->mapToSource(i).row());
    std::sort(rows.begin(), rows.end());
    if (rows.size() > TravelPlot::plotColours())
        rows.resize(TravelPlot::plotColours());
    return rows;
}

QStringList StatsWindow::comparedRowsChosen() const {
    QStringList names;
    for (const QModelIndex &i : Tv_StatsCompare->selectionModel()->selectedRows())
        names << m_compare->rows()[std::size_t(i.row())].name;
    return names;
}

void StatsWindow::selectRows(const QStringList &names) {
    QItemSelection selection;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        if (names.contains(table().row(i).name)) {
            const QModelIndex at = m_proxy->mapFromSource(m_model->index(i, 0));
            selection.select(at, at.siblingAtColumn(ColumnCount - 1));
        }
    }
    Tv_Stats->selectionModel()->select(selection,
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void StatsWindow::replot() {
    QStringList names;
    for (int r : plottedRows())
        names << table().row(r).name;
    // Rows of the compared run that this run lacks are plotted by the comparison table's choice.
    if (m_reference && Tv_StatsCompare->isVisible()) {
        for (const QString &name : comparedRowsChosen())
            if (!names.contains(name))
                names << name;
    }
    m_plot->setRun(&table(), m_shown.originMs());
    m_plot->setRows(names);
    m_plot->setOutages(m_shown.outages());
    m_plot->replot();
    const QString note = m_plot->medianNote();
    La_StatsPlotNote->setText(note);
    La_StatsPlotNote->setVisible(!note.isEmpty());
}

bool StatsWindow::openFile(const QString &path, QString *error) {
    std::unique_ptr<run::RunFile> file = run::readRunFile(path, error);
    if (!file)
        return false;
    showRunFile(std::move(file));
    return true;
}

void StatsWindow::showRunFile(std::unique_ptr<run::RunFile> file) {
    const std::vector<quint64> &bad = file->summary.unreadableLines;
    La_StatsUnreadable->setText(unreadableLinesText(bad));
    La_StatsUnreadable->setVisible(!bad.empty());
    m_shown.showFile(std::move(file));
    Bt_StatsReset->hide();
    Bt_StatsReload->show();
    m_notice.clear();
    showTitle();
    showTable();
}

bool StatsWindow::compareWith(const QString &path, QString *error) {
    std::unique_ptr<run::RunFile> reference = run::readRunFile(path, error);
    if (!reference)
        return false;
    compareWithRun(std::move(reference));
    return true;
}

void StatsWindow::compareWithRun(std::unique_ptr<run::RunFile> reference) {
    m_reference = std::move(reference);
    const QString label = QFileInfo(m_reference->path).completeBaseName();
    m_plot->setReference(&m_reference->table, m_reference->originMs, label);
    if (Tb_Stats->count() < 2)
        Tb_Stats->addTab(tabStatsCompare, QString());
    Tb_Stats->setTabText(1, kCompareTab.arg(label));
    Tb_Stats->tabBar()->show();
    Tb_Stats->setCurrentIndex(1);
    showTitle();
    refresh();
}

StatsWindow *StatsWindow::openInNewWindow(const QString &path) {
    QString error;
    std::unique_ptr<run::RunFile> file = run::readRunFile(path, &error);
    if (!file) {
        showNotice(error);
        return nullptr;
    }
    showNotice(QString());
    return newWindowFor(std::move(file));
}

StatsWindow *StatsWindow::newWindowFor(std::unique_ptr<run::RunFile> file) {
    auto *w = new StatsWindow(this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->showRunFile(std::move(file));
    connect(w, &StatsWindow::fileWindowOpened, this, &StatsWindow::fileWindowOpened);
    emit fileWindowOpened(w);
    w->show();
    return w;
}

void StatsWindow::readLater(const QString &key, const QString &path,
                            std::function<void(std::unique_ptr<run::RunFile>, const QString &)> then) {
    readRunLater(
        *m_files, key, [path](QString *error) { return run::readRunFile(path, error); }, std::move(then));
    showNotice(readingText());
}

void StatsWindow::fileNotice(const QString &text) {
    showNotice(text.isEmpty() && m_files->pending() > 0 ? readingText() : text);
}

void StatsWindow::openInNewWindowLater(const QString &path) {
    readLater(QString(), path, [this](std::unique_ptr<run::RunFile> file, const QString &error) {
        if (!file) {
            fileNotice(error);
            return;
        }
        fileNotice(QString());
        newWindowFor(std::move(file));
    });
}

void StatsWindow::compareWithLater(const QString &path) {
    readLater(QStringLiteral("compare"), path,
              [this](std::unique_ptr<run::RunFile> file, const QString &error) {
                  if (file)
                      compareWithRun(std::move(file));
                  fileNotice(error);
              });
}

void StatsWindow::reloadLater() {
    readLater(QStringLiteral("reload"), filePath(),
              [this](std::unique_ptr<run::RunFile> file, const QString &error) {
                  if (file)
                      showRunFile(std::move(file));
                  fileNotice(error);
              });
}

bool StatsWindow::waitForFiles(int ms) {
    return m_files->wait(ms);
}

int StatsWindow::filesPending() const {
    return m_files->pending();
}

std::unique_ptr<QFileDialog> StatsWindow::openDialog(const QString &title) {
    return openMoveFileDialog(this, title, runInfo().folder);
}

std::unique_ptr<QFileDialog> StatsWindow::saveDialog(SaveKind kind) {
    const RunInfo info = runInfo();
    return saveFileDialog(this, (kind == SaveKind::Table ? Bt_StatsSaveTable : Bt_StatsSavePlot)->text(),
                          kind, info.folder, info.logName.isEmpty() ? statsTitle() : info.logName);
}

void StatsWindow::chooseSave(SaveKind kind) {
    const QString path = chosenPath(*saveDialog(kind));
    if (path.isEmpty())
        return;
    const bool ok = kind == SaveKind::Table ? saveTable(path) : savePlot(path);
    // A failed save stays beside the counts until a save succeeds.
    showNotice(ok ? QString() : kSaveFailed.arg(QDir::toNativeSeparators(path)));
}

bool StatsWindow::saveTable(const QString &path) const {
    // The table of the tab shown, as the operator sees it.
    if (Tb_Stats->currentWidget() == tabStatsCompare)
        return saveTableCsv(*m_compare, path);
    return saveTableCsv(*m_proxy, path);
}

bool StatsWindow::savePlot(const QString &path) {
    return m_plot->picture(plotTitle()).save(path, "PNG");
}

QString StatsWindow::plotTitle() const {
    // Whose run and when: a picture mailed on its own still says where it came from.
    return plotTitleText(runInfo(), table(), m_shown.originMs(), QDateTime::currentMSecsSinceEpoch());
}

void StatsWindow::showTitle() {
    setWindowTitle(statsWindowTitle(runInfo(), m_reference ? QFileInfo(m_reference->path).completeBaseName()
                                                           : QString()));
}

void StatsWindow::showNotice(const QString &text) {
    m_notice = text;
    showSummary();
}

void StatsWindow::showSummary() {
    La_StatsSummary->setText(summaryText(table(), m_shown.viewSinceMs(), criteria(), runVerdict(), m_notice));
}

void StatsWindow::openCriteriaDialog() {
    auto *dialog = new CriteriaDialog(criteria(), runInfo().folder, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { setCriteria(dialog->result()); });
    dialog->open();
}

void StatsWindow::resetCounts() {
    if (!m_run || m_shown.file())
        return;
    m_shown.startView(m_run->nowMs());
    showTable();
}

} // namespace stats
