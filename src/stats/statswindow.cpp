#include "stats/statswindow.h"

#include "run/liverun.h"
#include "stats/criteriadialog.h"
#include "stats/plotview.h"
#include "stats/tablefile.h"
#include "stats/travelplot.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QtCharts/QChart>

#include <algorithm>
#include <cmath>
#include <limits>

namespace stats {

namespace {
const QString kTitle = QStringLiteral("이동 통계");
const QString kCompareTab = QStringLiteral("비교: %1");
const QString kRunVerdict = QStringLiteral("판정: %1");
const QString kMovesCounted = QStringLiteral("이동 %1회, 완료 %2회");
const QString kSince = QStringLiteral("초기화 이후 %1: ");
const QString kSaveFailed = QStringLiteral("저장 실패: %1");
const QString kUnreadable = QStringLiteral("읽을 수 없어 건너뛴 줄 %1개 (줄 번호): %2");
const QString kDevice = QStringLiteral("장치 %1");
const QString kMoveFiles = QStringLiteral("이동 파일 (*.csv)");
const QString kTableFiles = QStringLiteral("CSV (*.csv)");
const QString kPlotFiles = QStringLiteral("PNG (*.png)");
// A saved table or plot is named after the run's log: M261216_140709_통계.csv.
const QString kTableName = QStringLiteral("%1_통계.csv");
const QString kPlotName = QStringLiteral("%1_그림.png");
// Unreadable lines named under the table; the rest are counted.
constexpr int kUnreadableNamed = 20;
// At most this often the window takes in new moves while a test runs.
constexpr int kRefreshMs = 250;

// A table as the window lays it out: the name column (and another) at a width of their own,
// the figures sharing the rest.
void layOutColumns(QTableView *view, std::initializer_list<std::pair<int, int>> widths) {
    QHeaderView *h = view->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Stretch);
    for (const auto &[column, width] : widths) {
        h->setSectionResizeMode(column, QHeaderView::Interactive);
        h->resizeSection(column, width);
    }
}
} // namespace

StatsWindow::StatsWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setupUi(this);
    setWindowTitle(kTitle);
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
    Tv_StatsCompare->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layOutColumns(Tv_StatsCompare, {{CompareTableModel::ColName, 170}});
    // Its tab is shown when a run is compared; until then it is nowhere to be seen.
    Tb_Stats->removeTab(1);
    Tb_Stats->tabBar()->hide();
    connect(Tv_StatsCompare->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        QStringList names;
        for (const QModelIndex &i : Tv_StatsCompare->selectionModel()->selectedRows())
            names << m_compare->rows()[std::size_t(i.row())].name;
        selectRows(names);
    });

    m_plot = new TravelPlot(pnStatsPlot);
    layStatsPlot->insertWidget(0, m_plot->view(), 1);
    La_StatsUnreadable->hide();
    La_StatsPlotNote->hide();
    Bt_StatsReload->hide();
    splStats->setStretchFactor(0, 2);
    splStats->setStretchFactor(1, 3);
    // A few dozen rows fit the table; the plot takes the rest.
    splStats->setSizes({220, 400});

    connect(Bt_StatsOpen, &QPushButton::clicked, this, [this] {
        const std::unique_ptr<QFileDialog> d = openDialog(Bt_StatsOpen->text());
        if (d->exec() == QDialog::Accepted && !d->selectedFiles().isEmpty())
            openInNewWindow(d->selectedFiles().constFirst());
    });
    connect(Bt_StatsCompare, &QPushButton::clicked, this, &StatsWindow::chooseCompare);
    connect(Bt_StatsReload, &QPushButton::clicked, this, [this] {
        QString error;
        if (!openFile(filePath(), &error))
            showNotice(error);
    });
    connect(Bt_StatsSaveTable, &QPushButton::clicked, this, [this] { chooseSave(SaveKind::Table); });
    connect(Bt_StatsSavePlot, &QPushButton::clicked, this, [this] { chooseSave(SaveKind::Plot); });
    connect(Bt_StatsWhole, &QPushButton::clicked, m_plot, &TravelPlot::follow);
    connect(Bt_StatsReset, &QPushButton::clicked, this, &StatsWindow::resetCounts);
    connect(Bt_StatsCriteria, &QPushButton::clicked, this, &StatsWindow::openCriteriaDialog);
    connect(Tv_Stats->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_plot->follow();
        replot();
    });

    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kRefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &StatsWindow::refresh);
    m_file = std::make_unique<run::RunFile>();
    showTable(&m_file->table);
}

StatsWindow::StatsWindow(run::LiveRun &run, QWidget *parent) : StatsWindow(parent) {
    m_run = &run;
    m_file.reset();
    showTable(&run.table());
    connect(&run, &run::LiveRun::changed, this, &StatsWindow::scheduleRefresh);
    connect(&run, &run::LiveRun::moveAdded, this, [this](const MoveRecord &r) {
        if (m_since)
            m_since->add(r);
    });
    connect(&run, &run::LiveRun::criteriaChanged, this, [this] {
        m_judged = report::Judged();
        m_model->rejudge();
        refresh();
    });
}

StatsWindow::~StatsWindow() = default;

QChart *StatsWindow::chart() const {
    return m_plot->chart();
}

const MoveTable &StatsWindow::table() const {
    return *m_model->table();
}

void StatsWindow::showTable(const MoveTable *table) {
    m_judged = report::Judged();
    m_model->setTable(table);
    m_plot->follow();
    refresh();
}

const report::Judged &StatsWindow::judged() const {
    if (m_run && !m_file && !m_since)
        return m_run->judged();
    report::judgeTable(table(), criteria(), m_judged);
    return m_judged;
}

double StatsWindow::originMs() const {
    if (m_file)
        return m_file->originMs;
    return m_run ? m_run->state().originMs().value_or(0.0) : 0.0;
}

const report::Criteria &StatsWindow::criteria() const {
    return m_run ? m_run->criteria() : m_criteria;
}

void StatsWindow::setCriteria(const report::Criteria &c) {
    if (m_run) {
        m_run->setCriteria(c);
        return;
    }
    m_criteria = c;
    m_judged = report::Judged();
    m_model->rejudge();
    refresh();
}

report::Verdict StatsWindow::runVerdict() const {
    return m_run && !m_file ? m_run->judged().verdict : judged().verdict;
}

void StatsWindow::followRun(std::function<RunInfo()> info) {
    m_liveInfo = std::move(info);
    showTitle();
}

void StatsWindow::followDeviceId(std::function<QString()> id) {
    m_liveDeviceId = std::move(id);
}

RunInfo StatsWindow::runInfo() const {
    if (m_file) {
        // A past run: named by its record where it has one, else by its file.
        if (m_file->path.isEmpty())
            return RunInfo();
        const QFileInfo path(m_file->path);
        RunInfo info{path.completeBaseName(), path.absolutePath(), m_file->facts.deviceId};
        if (!m_file->facts.log.isEmpty())
            info.logName = QFileInfo(m_file->facts.log).completeBaseName();
        return info;
    }
    if (!m_liveInfo)
        return RunInfo();
    RunInfo info = m_liveInfo();
    if (m_liveDeviceId)
        info.deviceId = m_liveDeviceId().trimmed();
    return info;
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
    m_model->refresh(judged());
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
        for (const QModelIndex &i : Tv_StatsCompare->selectionModel()->selectedRows()) {
            const QString &name = m_compare->rows()[std::size_t(i.row())].name;
            if (!names.contains(name))
                names << name;
        }
    }
    m_plot->setRun(&table(), originMs());
    m_plot->setRows(names);
    m_plot->setOutages(m_file  ? m_file->facts.outages
                       : m_run ? m_run->state().facts().outages
                               : std::vector<run::Outage>());
    m_plot->replot();
    const QString note = m_plot->medianNote();
    La_StatsPlotNote->setText(note);
    La_StatsPlotNote->setVisible(!note.isEmpty());
}

bool StatsWindow::openFile(const QString &path, QString *error) {
    // Read aside first: a file that cannot be used leaves the window as it was.
    auto file = std::make_unique<run::RunFile>();
    if (!run::readRunFile(path, *file)) {
        *error = file->summary.error;
        return false;
    }
    m_file = std::move(file);
    m_since.reset();
    const std::vector<quint64> &bad = m_file->summary.unreadableLines;
    QStringList numbers;
    for (std::size_t i = 0; i < bad.size() && i < std::size_t(kUnreadableNamed); ++i)
        numbers << QString::number(bad[i]);
    if (bad.size() > std::size_t(kUnreadableNamed))
        numbers << QStringLiteral("…");
    La_StatsUnreadable->setText(kUnreadable.arg(bad.size()).arg(numbers.join(QStringLiteral(", "))));
    La_StatsUnreadable->setVisible(!bad.empty());
    Bt_StatsReset->hide();
    Bt_StatsReload->show();
    m_notice.clear();
    showTitle();
    showTable(&m_file->table);
    return true;
}

bool StatsWindow::compareWith(const QString &path, QString *error) {
    auto reference = std::make_unique<run::RunFile>();
    if (!run::readRunFile(path, *reference)) {
        *error = reference->summary.error;
        return false;
    }
    m_reference = std::move(reference);
    const QString label = QFileInfo(path).completeBaseName();
    m_plot->setReference(&m_reference->table, m_reference->originMs, label);
    if (Tb_Stats->count() < 2)
        Tb_Stats->addTab(tabStatsCompare, QString());
    Tb_Stats->setTabText(1, kCompareTab.arg(label));
    Tb_Stats->tabBar()->show();
    Tb_Stats->setCurrentIndex(1);
    showTitle();
    refresh();
    return true;
}

StatsWindow *StatsWindow::openInNewWindow(const QString &path) {
    auto *w = new StatsWindow(this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    QString error;
    if (!w->openFile(path, &error)) {
        delete w;
        showNotice(error);
        return nullptr;
    }
    showNotice(QString());
    w->show();
    return w;
}

std::unique_ptr<QFileDialog> StatsWindow::openDialog(const QString &title) {
    auto d = std::make_unique<QFileDialog>(this, title, runInfo().folder, kMoveFiles);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(QFileDialog::ExistingFile);
    return d;
}

std::unique_ptr<QFileDialog> StatsWindow::saveDialog(SaveKind kind) {
    const RunInfo info = runInfo();
    const bool table = kind == SaveKind::Table;
    const QString base = info.logName.isEmpty() ? kTitle : info.logName;
    auto d = std::make_unique<QFileDialog>(this, (table ? Bt_StatsSaveTable : Bt_StatsSavePlot)->text(),
                                           info.folder, table ? kTableFiles : kPlotFiles);
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setFileMode(QFileDialog::AnyFile);
    d->setDefaultSuffix(table ? QStringLiteral("csv") : QStringLiteral("png"));
    d->selectFile((table ? kTableName : kPlotName).arg(base));
    return d;
}

void StatsWindow::chooseSave(SaveKind kind) {
    const std::unique_ptr<QFileDialog> d = saveDialog(kind);
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty())
        return;
    QString path = d->selectedFiles().constFirst();
    // A name typed without the extension gets it (also where a system dialog does not add it).
    const QString suffix = QLatin1Char('.') + d->defaultSuffix();
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    const bool ok = kind == SaveKind::Table ? saveTable(path) : savePlot(path);
    // A failed save stays beside the counts until a save succeeds.
    showNotice(ok ? QString() : kSaveFailed.arg(QDir::toNativeSeparators(path)));
}

void StatsWindow::chooseCompare() {
    const std::unique_ptr<QFileDialog> d = openDialog(Bt_StatsCompare->text());
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty())
        return;
    QString error;
    showNotice(compareWith(d->selectedFiles().constFirst(), &error) ? QString() : error);
}

bool StatsWindow::saveTable(const QString &path) const {
    // As the operator sees it: the table of the tab shown, in its order, with its column titles.
    const bool comparing = Tb_Stats->currentWidget() == tabStatsCompare;
    return saveTableCsv(comparing ? static_cast<const QAbstractItemModel &>(*m_compare) : *m_proxy, path);
}

bool StatsWindow::savePlot(const QString &path) {
    return m_plot->picture(plotTitle()).save(path, "PNG");
}

QString StatsWindow::plotTitle() const {
    // Whose run and when: a picture mailed on its own still says where it came from.
    const RunInfo info = runInfo();
    QStringList parts;
    if (!info.logName.isEmpty())
        parts << info.logName;
    if (!info.deviceId.isEmpty())
        parts << kDevice.arg(info.deviceId);
    double first = std::numeric_limits<double>::infinity(), last = -first;
    for (int i = 0; i < table().rowCount(); ++i) {
        const MoveRow &row = table().row(i);
        if (!row.at.empty()) {
            first = std::min(first, double(row.at.front()));
            last = std::max(last, double(row.at.back()));
        }
    }
    if (std::isfinite(first)) {
        auto when = [this](double at) {
            return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(originMs() + at * 1000.0)))
                .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        };
        parts << when(first) + QStringLiteral(" ~ ") + when(last);
    } else {
        parts << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    return kTitle + QStringLiteral(" — ") + parts.join(QStringLiteral(" · "));
}

void StatsWindow::showTitle() {
    const RunInfo info = runInfo();
    QString title = kTitle;
    if (!info.logName.isEmpty())
        title += QStringLiteral(" — ") + info.logName;
    if (!info.deviceId.isEmpty())
        title += QStringLiteral(" · ") + kDevice.arg(info.deviceId);
    if (m_reference)
        title += QStringLiteral(" · ") + kCompareTab.arg(QFileInfo(m_reference->path).completeBaseName());
    setWindowTitle(title);
}

void StatsWindow::showNotice(const QString &text) {
    m_notice = text;
    showSummary();
}

void StatsWindow::showSummary() {
    quint64 done = 0;
    for (int i = 0; i < table().rowCount(); ++i)
        done += table().row(i).travel.size();
    QString text = kMovesCounted.arg(table().moves()).arg(done);
    if (m_since)
        text.prepend(
            kSince.arg(QDateTime::fromMSecsSinceEpoch(m_sinceMs).toString(QStringLiteral("HH:mm:ss"))));
    if (criteria().given)
        text += QStringLiteral("   ") + kRunVerdict.arg(report::verdictText(runVerdict()));
    if (!m_notice.isEmpty())
        text += QStringLiteral("   ") + m_notice;
    La_StatsSummary->setText(text);
}

void StatsWindow::openCriteriaDialog() {
    auto *dialog = new CriteriaDialog(criteria(), runInfo().folder, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { setCriteria(dialog->result()); });
    dialog->open();
}

void StatsWindow::resetCounts() {
    if (!m_run || m_file)
        return;
    m_since = std::make_unique<MoveTable>();
    m_sinceMs = m_run->nowMs();
    showTable(m_since.get());
}

} // namespace stats
