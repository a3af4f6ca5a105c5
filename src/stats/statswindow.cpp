#include "stats/statswindow.h"

#include "platform/worker.h"
#include "run/liverun.h"
#include "run/outputfile.h"
#include "stats/criteriadialog.h"
#include "stats/plotview.h"
#include "stats/readyrun.h"
#include "stats/statsfiles.h"
#include "stats/travelplot.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QtCharts/QChart>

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
    m_tables = new StatsTables(*Tv_Stats, *Tv_StatsCompare, this);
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
    connect(m_tables, &StatsTables::rowsChosen, this, [this] {
        m_plot->followNext();
        // A row chosen by a refresh is drawn by that refresh.
        if (!m_refreshing)
            replot();
    });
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
        m_tables->model()->rejudge();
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

void StatsWindow::showTable(MoveTableModel::Rows *rows) {
    if (rows)
        m_tables->setTable(&m_shown.table(), std::move(*rows));
    else
        m_tables->setTable(&m_shown.table());
    // The plot lets go of the table it drew before (a run read again replaces it) first.
    m_plot->setRun(&m_shown.table(), m_shown.originMs());
    // Drawn once, by the refresh.
    m_plot->followNext();
    refresh();
}

void StatsWindow::setCriteria(const run::Criteria &c) {
    if (m_run) {
        m_run->setCriteria(c);
        return;
    }
    m_shown.setCriteria(c);
    m_tables->model()->rejudge();
    refresh();
}

RunInfo StatsWindow::runInfo() const {
    if (const run::RunFile *file = m_shown.file())
        return runInfoOf(file->path, file->facts);
    return m_run ? runInfoOf(m_run->logPath(), m_run->facts()) : RunInfo();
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
    m_refreshing = true;
    m_tables->refresh(m_shown.judged(), m_reference ? &m_reference->table : nullptr);
    m_refreshing = false;
    showSummary();
    replot();
}

void StatsWindow::replot() {
    QStringList names;
    for (int r : m_tables->chosenRows())
        names << table().row(r).name;
    // Rows of the compared run that this run lacks are plotted by the comparison table's choice.
    if (m_reference && Tv_StatsCompare->isVisible()) {
        for (const QString &name : m_tables->chosenComparedNames())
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

void StatsWindow::showRunFile(std::unique_ptr<run::RunFile> file) {
    // Which of the file's runs is shown (the last of several), and the lines set aside.
    QStringList notes = run::fileNotes(file->facts);
    const std::vector<quint64> &bad = file->facts.unreadableLines;
    if (!bad.empty())
        notes << unreadableLinesText(bad);
    La_StatsUnreadable->setText(notes.join(QLatin1Char('\n')));
    La_StatsUnreadable->setVisible(!notes.isEmpty());
    // The rows judged and made where the run was read, if they were by the criteria shown here.
    const std::shared_ptr<ReadyView> ready = takeReadyView(*file, m_shown.criteria());
    m_shown.showFile(std::move(file), ready ? std::move(ready->judged) : run::Judged());
    m_plot->setRun(&m_shown.table(), m_shown.originMs());
    if (ready)
        m_plot->takeReady(std::move(ready->plot));
    Bt_StatsReset->hide();
    Bt_StatsReload->show();
    m_notice.clear();
    showTitle();
    showTable(ready ? &ready->rows : nullptr);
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

StatsWindow *StatsWindow::ofPastRun(std::unique_ptr<run::RunFile> file, QWidget *parent) {
    auto *w = new StatsWindow(parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->showRunFile(std::move(file));
    return w;
}

StatsWindow *StatsWindow::newWindowFor(std::unique_ptr<run::RunFile> file) {
    StatsWindow *w = ofPastRun(std::move(file), this);
    connect(w, &StatsWindow::fileWindowOpened, this, &StatsWindow::fileWindowOpened);
    emit fileWindowOpened(w);
    w->show();
    return w;
}

StatsWindow *StatsWindow::useFile(FileUse use, std::unique_ptr<run::RunFile> file) {
    switch (use) {
    case FileUse::Show:
        showRunFile(std::move(file));
        break;
    case FileUse::Compare:
        compareWithRun(std::move(file));
        break;
    case FileUse::NewWindow:
        return newWindowFor(std::move(file));
    }
    return this;
}

StatsWindow *StatsWindow::readNow(FileUse use, const QString &path, QString *error) {
    std::unique_ptr<run::RunFile> file = run::readRunFile(path, error);
    return file ? useFile(use, std::move(file)) : nullptr;
}

bool StatsWindow::openFile(const QString &path, QString *error) {
    return readNow(FileUse::Show, path, error);
}

bool StatsWindow::compareWith(const QString &path, QString *error) {
    return readNow(FileUse::Compare, path, error);
}

StatsWindow *StatsWindow::openInNewWindow(const QString &path) {
    QString error;
    StatsWindow *w = readNow(FileUse::NewWindow, path, &error);
    showNotice(error);
    return w;
}

void StatsWindow::readLater(FileUse use, const QString &path) {
    // Every window asked for opens; a newer comparison or reload replaces one still waiting.
    // Of a run shown here or compared with, only the one asked for last is shown: an earlier one
    // read meanwhile is dropped unseen.
    const QString key = use == FileUse::NewWindow ? QString() : QString::number(int(use));
    const quint64 asked = ++m_asked[int(use)];
    // Made ready on the worker by the criteria the window has now; a window of its own starts
    // with none.
    const run::Criteria criteria = use == FileUse::Show ? m_shown.criteria() : run::Criteria();
    readRunLater(
        *m_files, key, [path](QString *error) { return run::readRunFile(path, error); },
        [this, use, asked](std::unique_ptr<run::RunFile> file, const QString &error) {
            // A later one is still to come, and says how it went.
            if (use != FileUse::NewWindow && asked != m_asked[int(use)])
                return;
            if (file)
                useFile(use, std::move(file));
            showNotice(error.isEmpty() && m_files->pending() > 0 ? readingText() : error);
        },
        [use, criteria](run::RunFile &file) {
            if (use == FileUse::Compare)
                makeReadyToCompare(file);
            else
                makeReadyToShow(file, criteria);
        });
    showNotice(readingText());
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
    return m_tables->saveCsv(path, Tb_Stats->currentWidget() == tabStatsCompare);
}

bool StatsWindow::savePlot(const QString &path) {
    const QImage picture = m_plot->picture(plotTitle());
    return run::writeChosenFile(path, [&picture](QIODevice &d) { return picture.save(&d, "PNG"); });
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
    QString text = summaryText(table(), m_shown.viewSinceMs(), criteria(), m_shown.runJudged(), m_notice);
    // The running program's files that could not take every line (a full disk).
    if (m_run && !m_shown.file()) {
        for (const rundata::LineFile file : {rundata::LineFile::Log, rundata::LineFile::Moves}) {
            const QString notWritten =
                rundata::linesNotWrittenText(file, m_run->state().facts().linesNotWritten(file));
            if (!notWritten.isEmpty())
                text += QStringLiteral("   ") + notWritten;
        }
    }
    La_StatsSummary->setText(text);
}

void StatsWindow::openCriteriaDialog() {
    QStringList rows;
    for (int i = 0; i < table().rowCount(); ++i)
        rows << table().row(i).name;
    auto *dialog = new CriteriaDialog(criteria(), runInfo().folder, this, rows);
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
