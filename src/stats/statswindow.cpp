#include "stats/statswindow.h"

#include "main/fmmain.h"
#include "report/compare.h"
#include "report/criteriadialog.h"
#include "stats/csvline.h"
#include "stats/csvwriter.h"
#include "stats/movefile.h"
#include "stats/plotview.h"
#include "stats/travelplot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>

#include <algorithm>
#include <cmath>

namespace stats {

namespace {
const QString kTitle = QStringLiteral("이동 통계");
const QString kSaveTable = QStringLiteral("표 저장");
const QString kSavePlot = QStringLiteral("그림 저장");
const QString kOpen = QStringLiteral("불러오기");
const QString kCompare = QStringLiteral("비교");
const QString kReload = QStringLiteral("다시 읽기");
const QString kWholeRange = QStringLiteral("전체 보기");
const QString kReset = QStringLiteral("초기화");
const QString kTableTab = QStringLiteral("이 실행");
const QString kCompareTab = QStringLiteral("비교: %1");
const QString kCriteria = QStringLiteral("판정 기준");
const QString kRunVerdict = QStringLiteral("판정: %1");
const QString kMovesCounted = QStringLiteral("이동 %1회, 완료 %2회");
const QString kSaveFailed = QStringLiteral("저장 실패: %1");
const QString kUnreadable = QStringLiteral("읽을 수 없어 건너뛴 줄 %1개 (줄 번호): %2");
const QString kDevice = QStringLiteral("장치 %1");
const QString kMoveFiles = QStringLiteral("이동 파일 (*.csv)");
const QString kTableFiles = QStringLiteral("CSV (*.csv)");
const QString kPlotFiles = QStringLiteral("PNG (*.png)");
// A saved table or plot is named after the run's log: M261216_140709_통계.csv.
const QString kTableName = QStringLiteral("%1_통계.csv");
const QString kPlotName = QStringLiteral("%1_그림.png");
const QString kHint = QStringLiteral("표에서 행을 고르면 그림에 나옵니다. 끌어서 확대, 휠로 확대·축소, "
                                     "가운데 단추로 끌어 이동, 오른쪽 클릭으로 축소. 회색 띠는 통신 끊김.");
const char *const kCompareHeaders[] = {"명령",     "중앙값 (초)",   "비교 중앙값 (초)", "중앙값 변화",
                                       "p99 (초)", "비교 p99 (초)", "p99 변화"};
constexpr int kCompareColumns = int(sizeof(kCompareHeaders) / sizeof(kCompareHeaders[0]));
const QString kChangeHint = QStringLiteral("(이 실행 − 비교 실행) ÷ 비교 실행: 양수면 이 실행이 느립니다");
// Unreadable lines named under the table; the rest are counted.
constexpr int kUnreadableNamed = 20;

// At most this often the window takes in new moves while a test runs.
constexpr int kRefreshMs = 250;

QString seconds(double s) {
    return QString::number(s, 'f', 3);
}

QString withoutExtension(const QString &path) {
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName());
}

// Moves of a file into a table, with the wall clock at the run's second 0.
struct LoadedRun {
    MoveTable table;
    double originMs = 0;
    bool haveOrigin = false;
    MoveFileSummary summary;
};

bool loadRun(const QString &path, LoadedRun &run) {
    return readMoveFile(
        path,
        [&run](const MoveRecord &r) {
            if (!run.haveOrigin) {
                run.originMs = double(r.writtenMs) - r.sinceStartSeconds * 1000.0;
                run.haveOrigin = true;
            }
            run.table.add(r);
        },
        &run.summary);
}
} // namespace

StatsWindow::StatsWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FmStats"));
    setWindowTitle(kTitle);
    if (parent)
        setFont(parent->font());
    resize(960, 680);

    m_model = new MoveTableModel(m_table, this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(Qt::UserRole);
    m_proxy->setDynamicSortFilter(true);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("Tv_Stats"));
    m_view->setModel(m_proxy);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(-1, Qt::AscendingOrder);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->verticalHeader()->setVisible(false);
    m_view->verticalHeader()->setDefaultSectionSize(22);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_view->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Interactive);
    m_view->horizontalHeader()->resizeSection(ColName, 170);
    m_view->horizontalHeader()->setSectionResizeMode(ColCoordinates, QHeaderView::Interactive);
    m_view->horizontalHeader()->resizeSection(ColCoordinates, 110);
    m_view->horizontalHeader()->setHighlightSections(false);

    // Its tab is added when a run is compared; until then it is nowhere to be seen.
    m_compare = new QTableWidget(0, kCompareColumns, this);
    m_compare->setObjectName(QStringLiteral("Tw_StatsCompare"));
    m_compare->hide();
    QStringList headers;
    for (const char *h : kCompareHeaders)
        headers << QString::fromUtf8(h);
    m_compare->setHorizontalHeaderLabels(headers);
    for (int c : {3, 6})
        m_compare->horizontalHeaderItem(c)->setToolTip(kChangeHint);
    m_compare->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_compare->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_compare->setAlternatingRowColors(true);
    m_compare->verticalHeader()->setVisible(false);
    m_compare->verticalHeader()->setDefaultSectionSize(22);
    m_compare->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_compare->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_compare->horizontalHeader()->resizeSection(0, 170);
    connect(m_compare, &QTableWidget::itemSelectionChanged, this, [this] {
        QStringList names;
        for (const QModelIndex &i : m_compare->selectionModel()->selectedRows())
            names << m_compare->item(i.row(), 0)->text();
        selectRows(names);
    });

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(m_view, kTableTab);
    m_tabs->tabBar()->hide();

    m_unreadable = new QLabel(this);
    m_unreadable->setObjectName(QStringLiteral("La_StatsUnreadable"));
    m_unreadable->setWordWrap(true);
    m_unreadable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_unreadable->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_unreadable->hide();

    m_plot = new TravelPlot(this);
    m_plotNote = new QLabel(this);
    m_plotNote->setObjectName(QStringLiteral("La_StatsPlotNote"));
    m_plotNote->setWordWrap(true);
    m_plotNote->hide();

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("La_StatsSummary"));
    auto *hint = new QLabel(kHint, this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #606060;"));

    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(84, 28);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *open = button(kOpen, "Bt_StatsOpen");
    QPushButton *compare = button(kCompare, "Bt_StatsCompare");
    m_reload = button(kReload, "Bt_StatsReload");
    m_reload->hide();
    QPushButton *saveTable = button(kSaveTable, "Bt_StatsSaveTable");
    QPushButton *savePlot = button(kSavePlot, "Bt_StatsSavePlot");
    QPushButton *whole = button(kWholeRange, "Bt_StatsWhole");
    m_reset = button(kReset, "Bt_StatsReset");
    connect(open, &QPushButton::clicked, this, &StatsWindow::chooseOpen);
    connect(compare, &QPushButton::clicked, this, &StatsWindow::chooseCompare);
    connect(m_reload, &QPushButton::clicked, this, [this] {
        QString error;
        if (!openFile(m_path, &error))
            showNotice(error);
    });
    connect(saveTable, &QPushButton::clicked, this, [this] { chooseSave(SaveKind::Table); });
    connect(savePlot, &QPushButton::clicked, this, [this] { chooseSave(SaveKind::Plot); });
    connect(whole, &QPushButton::clicked, m_plot, &TravelPlot::follow);
    connect(m_reset, &QPushButton::clicked, this, &StatsWindow::resetCounts);
    QPushButton *criteria = button(kCriteria, "Bt_StatsCriteria");
    connect(criteria, &QPushButton::clicked, this, &StatsWindow::openCriteriaDialog);

    auto *buttons = new QHBoxLayout();
    m_buttons = buttons;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(open);
    buttons->addWidget(compare);
    buttons->addWidget(m_reload);
    buttons->addSpacing(16);
    buttons->addWidget(whole);
    buttons->addWidget(saveTable);
    buttons->addWidget(savePlot);
    buttons->addWidget(criteria);
    buttons->addSpacing(16);
    buttons->addWidget(m_reset);

    auto *split = new QSplitter(Qt::Vertical, this);
    auto *tableBox = new QWidget(split);
    auto *tableLayout = new QVBoxLayout(tableBox);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(m_tabs, 1);
    tableLayout->addWidget(m_unreadable);
    split->addWidget(tableBox);
    auto *plotBox = new QWidget(split);
    auto *plotLayout = new QVBoxLayout(plotBox);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    plotLayout->addWidget(m_plot->view(), 1);
    plotLayout->addWidget(m_plotNote);
    plotLayout->addWidget(hint);
    split->addWidget(plotBox);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);
    // A few dozen rows fit the table; the plot takes the rest.
    split->setSizes({220, 400});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_plot->follow();
        replot();
    });

    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kRefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &StatsWindow::refresh);
    refresh();
}

StatsWindow::~StatsWindow() = default;

QChart *StatsWindow::chart() const {
    return m_plot->chart();
}

void StatsWindow::noteOrigin(const MoveRecord &r) {
    if (m_haveOrigin)
        return;
    m_originMs = double(r.writtenMs) - r.sinceStartSeconds * 1000.0;
    m_haveOrigin = true;
}

void StatsWindow::record(const MoveRecord &r) {
    noteOrigin(r);
    m_table.add(r);
    scheduleRefresh();
}

void StatsWindow::takeJournalLine(const QString &line) {
    const std::size_t before = m_outages.outages().size();
    const bool wasAway = before > 0 && m_outages.outages().back().toMs < 0;
    m_outages.take(line);
    const bool away = !m_outages.outages().empty() && m_outages.outages().back().toMs < 0;
    if (m_outages.outages().size() != before || away != wasAway)
        scheduleRefresh();
}

void StatsWindow::followRun(std::function<RunInfo()> info) {
    m_liveInfo = std::move(info);
    showTitle();
}

void StatsWindow::followDeviceId(std::function<QString()> id) {
    m_liveDeviceId = std::move(id);
}

RunInfo StatsWindow::runInfo() const {
    if (!m_path.isEmpty() || !m_liveInfo)
        return m_fileInfo;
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
    m_model->refresh();
    showSummary();
    if (m_reference)
        fillComparison();
    // The first row to appear is plotted until the operator chooses.
    if (m_view->selectionModel()->selectedRows().isEmpty() && m_table.rowCount() > 0)
        m_view->selectRow(m_proxy->mapFromSource(m_model->index(0, 0)).row());
    replot();
}

QList<int> StatsWindow::plottedRows() const {
    QList<int> rows;
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    for (const QModelIndex &i : selected)
        rows.append(m_proxy->mapToSource(i).row());
    std::sort(rows.begin(), rows.end());
    if (rows.size() > TravelPlot::plotColours())
        rows.resize(TravelPlot::plotColours());
    return rows;
}

void StatsWindow::selectRows(const QStringList &names) {
    QItemSelection selection;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        if (names.contains(m_table.row(i).name)) {
            const QModelIndex at = m_proxy->mapFromSource(m_model->index(i, 0));
            selection.select(at, at.siblingAtColumn(ColumnCount - 1));
        }
    }
    m_view->selectionModel()->select(selection,
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void StatsWindow::replot() {
    QStringList names;
    for (int r : plottedRows())
        names << m_table.row(r).name;
    // Rows of the compared run that this run lacks are plotted by the comparison table's choice.
    if (m_reference && m_compare->isVisible()) {
        for (const QModelIndex &i : m_compare->selectionModel()->selectedRows()) {
            const QString name = m_compare->item(i.row(), 0)->text();
            if (!names.contains(name))
                names << name;
        }
    }
    m_plot->setRun(&m_table, m_originMs);
    m_plot->setRows(names);
    m_plot->setOutages(m_outages.outages());
    m_plot->replot();
    const QString note = m_plot->medianNote();
    m_plotNote->setText(note);
    m_plotNote->setVisible(!note.isEmpty());
}

bool StatsWindow::openFile(const QString &path, QString *error) {
    // Read aside first: a file that cannot be used leaves the window as it was.
    auto run = std::make_unique<LoadedRun>();
    if (!loadRun(path, *run)) {
        *error = run->summary.error;
        return false;
    }
    m_table = std::move(run->table);
    m_originMs = run->originMs;
    m_haveOrigin = run->haveOrigin;
    m_model->resetAll();
    m_path = path;
    m_fileInfo = RunInfo{QFileInfo(path).completeBaseName(), QFileInfo(path).absolutePath(), QString()};
    readRunRecord(path);
    // The outages are in the journal beside the move file.
    m_outages.clear();
    m_outages.readLog(withoutExtension(path) + QStringLiteral(".TXT"));

    const std::vector<quint64> &bad = run->summary.unreadableLines;
    QStringList numbers;
    for (std::size_t i = 0; i < bad.size() && i < std::size_t(kUnreadableNamed); ++i)
        numbers << QString::number(bad[i]);
    if (bad.size() > std::size_t(kUnreadableNamed))
        numbers << QStringLiteral("…");
    m_unreadable->setText(kUnreadable.arg(bad.size()).arg(numbers.join(QStringLiteral(", "))));
    m_unreadable->setVisible(!bad.empty());

    m_reset->hide();
    m_reload->show();
    m_notice.clear();
    m_plot->follow();
    showTitle();
    refresh();
    return true;
}

void StatsWindow::readRunRecord(const QString &csvPath) {
    // The run record written beside the move file holds what the move file does not: the
    // device's number and the log's name as the run had it.
    QFile f(withoutExtension(csvPath) + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QJsonObject record = QJsonDocument::fromJson(f.read(1 << 20)).object();
    const QString log = record.value(QStringLiteral("log")).toString();
    if (!log.isEmpty())
        m_fileInfo.logName = QFileInfo(log).completeBaseName();
    m_fileInfo.deviceId = record.value(QStringLiteral("device_id")).toString();
}

bool StatsWindow::compareWith(const QString &path, QString *error) {
    auto run = std::make_unique<LoadedRun>();
    if (!loadRun(path, *run)) {
        *error = run->summary.error;
        return false;
    }
    m_reference = std::make_unique<MoveTable>(std::move(run->table));
    m_referenceOriginMs = run->originMs;
    m_referencePath = path;
    const QString label = QFileInfo(path).completeBaseName();
    m_plot->setReference(m_reference.get(), m_referenceOriginMs, label);
    if (m_tabs->count() < 2)
        m_tabs->addTab(m_compare, QString());
    m_tabs->setTabText(1, kCompareTab.arg(label));
    m_tabs->tabBar()->show();
    m_tabs->setCurrentIndex(1);
    showTitle();
    refresh();
    return true;
}

void StatsWindow::fillComparison() {
    const std::vector<report::RowComparison> rows = report::compareRows(m_table, *m_reference);
    const QSignalBlocker quiet(m_compare);
    m_compare->setSortingEnabled(false);
    m_compare->setRowCount(int(rows.size()));
    auto put = [this](int r, int c, const QString &text) {
        QTableWidgetItem *item = m_compare->item(r, c);
        if (!item) {
            item = new QTableWidgetItem();
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                          : Qt::AlignRight | Qt::AlignVCenter);
            m_compare->setItem(r, c, item);
        }
        item->setText(text);
    };
    for (int r = 0; r < int(rows.size()); ++r) {
        const report::RowComparison &row = rows[std::size_t(r)];
        put(r, 0, row.name);
        put(r, 1, row.current ? seconds(row.current->median) : QString());
        put(r, 2, row.reference ? seconds(row.reference->median) : QString());
        put(r, 3, row.medianChangePct ? report::changeText(*row.medianChangePct) : QString());
        put(r, 4, row.current ? seconds(row.current->p99) : QString());
        put(r, 5, row.reference ? seconds(row.reference->p99) : QString());
        put(r, 6, row.p99ChangePct ? report::changeText(*row.p99ChangePct) : QString());
    }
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
    auto d = std::make_unique<QFileDialog>(this, table ? kSaveTable : kSavePlot, info.folder,
                                           table ? kTableFiles : kPlotFiles);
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
    noteSave(kind == SaveKind::Table ? saveTable(path) : savePlot(path), path);
}

void StatsWindow::chooseOpen() {
    const std::unique_ptr<QFileDialog> d = openDialog(kOpen);
    if (d->exec() == QDialog::Accepted && !d->selectedFiles().isEmpty())
        openInNewWindow(d->selectedFiles().constFirst());
}

void StatsWindow::chooseCompare() {
    const std::unique_ptr<QFileDialog> d = openDialog(kCompare);
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty())
        return;
    QString error;
    showNotice(compareWith(d->selectedFiles().constFirst(), &error) ? QString() : error);
}

bool StatsWindow::saveTable(const QString &path) const {
    // As the operator sees it: the shown order, the column titles.
    const QAbstractItemModel *m = m_proxy;
    QStringList header;
    for (int c = 0; c < ColumnCount; ++c)
        header.append(m->headerData(c, Qt::Horizontal, Qt::DisplayRole)
                          .toString()
                          .replace(QLatin1Char('\n'), QLatin1Char(' ')));
    QList<QStringList> rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList &cells = rows.emplace_back();
        for (int c = 0; c < ColumnCount; ++c)
            cells.append(m->data(m->index(r, c), Qt::DisplayRole).toString());
    }
    const QByteArray out = csvTable(header, rows);
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size() && f.commit();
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
    for (int i = 0; i < m_table.rowCount(); ++i) {
        const MoveRow &row = m_table.row(i);
        if (!row.at.empty()) {
            first = std::min(first, double(row.at.front()));
            last = std::max(last, double(row.at.back()));
        }
    }
    if (std::isfinite(first)) {
        auto when = [this](double at) {
            return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(m_originMs + at * 1000.0)))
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
    if (!m_referencePath.isEmpty())
        title += QStringLiteral(" · ") + kCompareTab.arg(QFileInfo(m_referencePath).completeBaseName());
    setWindowTitle(title);
}

void StatsWindow::noteSave(bool ok, const QString &path) {
    // A failed save stays beside the counts until a save succeeds.
    showNotice(ok ? QString() : kSaveFailed.arg(QDir::toNativeSeparators(path)));
}

void StatsWindow::showNotice(const QString &text) {
    m_notice = text;
    showSummary();
}

void StatsWindow::showSummary() {
    quint64 done = 0;
    for (int i = 0; i < m_table.rowCount(); ++i)
        done += m_table.row(i).travel.size();
    QString text = kMovesCounted.arg(m_table.moves()).arg(done);
    if (criteria().given)
        text +=
            QStringLiteral("   ") + kRunVerdict.arg(report::verdictLine(criteria(), m_model->runVerdict()));
    if (!m_notice.isEmpty())
        text += QStringLiteral("   ") + m_notice;
    m_summary->setText(text);
}

void StatsWindow::setCriteria(const report::Criteria &c) {
    m_model->setCriteria(c);
    refresh();
}

void StatsWindow::openCriteriaDialog() {
    auto *dialog = new report::CriteriaDialog(criteria(), runInfo().folder, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { setCriteria(dialog->result()); });
    dialog->open();
}

void StatsWindow::resetCounts() {
    m_table.clear();
    m_model->resetAll();
    m_plot->follow();
    refresh();
}

void StatsWindow::addButton(QWidget *button) {
    // After "그림 저장", before the space that sets "초기화" apart.
    m_buttons->insertWidget(m_buttons->indexOf(findChild<QPushButton *>(QStringLiteral("Bt_StatsSavePlot"))) +
                                1 + m_addedButtons++,
                            button);
}

StatsWindow *attach(TFmMain *window) {
    new MoveCsvWriter(window);
    auto *stats = new StatsWindow(window);
    stats->followRun([window] {
        const RunSnapshot s = window->snapshot();
        return RunInfo{s.logName, QFileInfo(s.logPath).absolutePath(), QString()};
    });
    QObject::connect(window, &TFmMain::moveFinished, stats, &StatsWindow::record);
    QObject::connect(window, &TFmMain::journalLine, stats,
                     [stats](int, const QString &line) { stats->takeJournalLine(line); });
    QObject::connect(window->Bt_Stats, &QPushButton::clicked, stats, [stats] {
        stats->show();
        stats->raise();
        stats->activateWindow();
    });
    return stats;
}

} // namespace stats
