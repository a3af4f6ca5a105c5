#include "stats/statswindow.h"

#include "func/func.h"
#include "main/fmmain.h"
#include "report/criteriadialog.h"
#include "stats/csvline.h"
#include "stats/csvwriter.h"
#include "stats/plotview.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

namespace stats {

namespace {
const QString kTitle = QStringLiteral("이동 통계");
const QString kButtonText = QStringLiteral("통계");
const QString kSaveTable = QStringLiteral("표 저장");
const QString kSavePlot = QStringLiteral("그림 저장");
const QString kWholeRange = QStringLiteral("전체 보기");
const QString kReset = QStringLiteral("초기화");
const QString kCriteria = QStringLiteral("판정 기준");
const QString kRunVerdict = QStringLiteral("판정: %1");
const QString kAxisX = QStringLiteral("실행 시간 (초)");
const QString kAxisY = QStringLiteral("이동 시간 (초)");
const QString kMovesCounted = QStringLiteral("이동 %1회, 완료 %2회");
const QString kSaveFailed = QStringLiteral("저장 실패: %1");
const QString kHint = QStringLiteral("표에서 행을 고르면 그림에 나옵니다. 끌어서 확대, 휠로 확대·축소, "
                                     "가운데 단추로 끌어 이동, 오른쪽 클릭으로 축소.");

// At most this often the window takes in new moves while a test runs.
constexpr int kRefreshMs = 250;
// Each selected row gets a colour of its own, in this order.
const QColor kColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                           QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                           QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf)};
constexpr int kMaxPlotted = int(sizeof(kColours) / sizeof(kColours[0]));
} // namespace

StatsWindow::StatsWindow(TFmMain *window) : QWidget(window, Qt::Window) {
    setObjectName(QStringLiteral("FmStats"));
    setWindowTitle(kTitle);
    setFont(window->font());
    resize(900, 640);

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

    m_chart = new QChart();
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_axisX = new QValueAxis(m_chart);
    m_axisX->setTitleText(kAxisX);
    m_axisX->setLabelFormat(QStringLiteral("%.0f"));
    m_axisY = new QValueAxis(m_chart);
    m_axisY->setTitleText(kAxisY);
    m_axisY->setLabelFormat(QStringLiteral("%.2f"));
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);
    m_chartView = new PlotView(m_chart, this);
    m_chartView->setObjectName(QStringLiteral("Cv_Stats"));
    m_chartView->setRenderHint(QPainter::Antialiasing, false);
    connect(m_axisX, &QValueAxis::rangeChanged, this, &StatsWindow::onRangeChanged);
    connect(m_axisY, &QValueAxis::rangeChanged, this, &StatsWindow::onRangeChanged);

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
    QPushButton *saveTable = button(kSaveTable, "Bt_StatsSaveTable");
    QPushButton *savePlot = button(kSavePlot, "Bt_StatsSavePlot");
    QPushButton *whole = button(kWholeRange, "Bt_StatsWhole");
    QPushButton *reset = button(kReset, "Bt_StatsReset");
    QPushButton *criteria = button(kCriteria, "Bt_StatsCriteria");
    connect(saveTable, &QPushButton::clicked, this, &StatsWindow::chooseSaveTable);
    connect(savePlot, &QPushButton::clicked, this, &StatsWindow::chooseSavePlot);
    connect(whole, &QPushButton::clicked, this, [this] {
        m_follow = true;
        replot();
    });
    connect(reset, &QPushButton::clicked, this, &StatsWindow::resetCounts);
    connect(criteria, &QPushButton::clicked, this, &StatsWindow::openCriteriaDialog);

    auto *buttons = new QHBoxLayout();
    m_buttons = buttons;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(whole);
    buttons->addWidget(saveTable);
    buttons->addWidget(savePlot);
    buttons->addWidget(criteria);
    buttons->addSpacing(16);
    buttons->addWidget(reset);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_view);
    auto *plotBox = new QWidget(split);
    auto *plotLayout = new QVBoxLayout(plotBox);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    plotLayout->addWidget(m_chartView, 1);
    plotLayout->addWidget(hint);
    split->addWidget(plotBox);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_follow = true;
        replot();
    });

    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kRefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &StatsWindow::refresh);
    connect(window, &TFmMain::moveFinished, this, &StatsWindow::record);
    refresh();
}

StatsWindow::~StatsWindow() = default;

void StatsWindow::record(const MoveRecord &r) {
    m_table.add(r);
    scheduleRefresh();
}

void StatsWindow::scheduleRefresh() {
    // Many moves a second come to one refresh: the first starts the timer, the rest wait for it.
    if (isVisible() && !m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void StatsWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    refresh();
}

void StatsWindow::refresh() {
    m_model->refresh();
    showSummary();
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
    if (rows.size() > kMaxPlotted)
        rows.resize(kMaxPlotted);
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

void StatsWindow::followData() {
    // The whole run of the plotted rows, with a little room above the longest time.
    const QList<int> rows = plottedRows();
    float xMax = 0, yMax = 0;
    for (int r : rows) {
        const MoveRow &row = m_table.row(r);
        if (row.at.empty())
            continue;
        xMax = std::max(xMax, row.at.back());
        yMax = std::max(yMax, *std::max_element(row.travel.begin(), row.travel.end()));
    }
    m_settingRange = true;
    m_axisX->setRange(0, xMax > 0 ? double(xMax) * 1.02 : 60.0);
    m_axisY->setRange(0, yMax > 0 ? double(yMax) * 1.15 : 1.0);
    m_axisX->applyNiceNumbers();
    m_axisY->applyNiceNumbers();
    m_settingRange = false;
}

void StatsWindow::onRangeChanged() {
    if (m_settingRange)
        return;
    // The operator zoomed or panned: the axes stay where they were put, and the points are taken
    // again from the range now in sight.
    m_follow = false;
    replot();
}

void StatsWindow::replot() {
    if (m_follow)
        followData();
    const QList<int> rows = plottedRows();
    // One scatter and one median line a plotted row, made as rows are first plotted.
    while (m_points.size() < std::size_t(rows.size())) {
        const QColor colour = kColours[m_points.size()];
        auto *points = new QScatterSeries(m_chart);
        points->setMarkerSize(4);
        points->setColor(colour);
        points->setBorderColor(colour);
        points->setPen(Qt::NoPen);
        auto *median = new QLineSeries(m_chart);
        QPen pen(colour.darker(160));
        pen.setWidthF(2);
        median->setPen(pen);
        for (QXYSeries *s : {static_cast<QXYSeries *>(points), static_cast<QXYSeries *>(median)}) {
            m_chart->addSeries(s);
            s->attachAxis(m_axisX);
            s->attachAxis(m_axisY);
        }
        m_points.push_back(points);
        m_medians.push_back(median);
    }
    const double x0 = m_axisX->min(), x1 = m_axisX->max();
    const int columns = std::max(1, int(m_chart->plotArea().width()));
    QList<QPointF> pts, line;
    for (std::size_t k = 0; k < m_points.size(); ++k) {
        pts.clear();
        line.clear();
        QString name;
        if (k < std::size_t(rows.size())) {
            const MoveRow &row = m_table.row(rows[int(k)]);
            name = row.name;
            decimate(row.at.data(), row.travel.data(), row.at.size(), x0, x1, columns, m_columns);
            pts.reserve(qsizetype(m_columns.size()) * 2);
            for (const PlotColumn &c : m_columns) {
                pts.append(QPointF(c.x, c.yMin));
                if (c.yMax != c.yMin)
                    pts.append(QPointF(c.x, c.yMax));
            }
            // A median over slices a few pixel columns wide and of a couple of dozen moves at
            // least: smooth enough to show a trend, fine enough to show where it starts.
            const int buckets = std::clamp(int(row.at.size() / 25), 1, std::max(1, columns / 8));
            runningMedian(row.at.data(), row.travel.data(), row.at.size(), x0, x1, buckets, m_median,
                          m_scratch);
            line.reserve(qsizetype(m_median.size()));
            for (const MedianPoint &m : m_median)
                line.append(QPointF(m.x, m.y));
        }
        m_points[k]->setName(name);
        m_points[k]->replace(pts);
        m_medians[k]->replace(line);
        m_points[k]->setVisible(!name.isEmpty());
        m_medians[k]->setVisible(!name.isEmpty());
        // The median line is named by its row's points in the legend.
        for (QLegendMarker *marker : m_chart->legend()->markers(m_medians[k]))
            marker->setVisible(false);
    }
}

bool StatsWindow::saveTable(const QString &path) const {
    // As the operator sees it: the shown order, the column titles.
    const QAbstractItemModel *m = m_proxy;
    QStringList header;
    for (int c = 0; c < ColumnCount; ++c)
        header.append(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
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
    return m_chartView->grab().save(path, "PNG");
}

void StatsWindow::chooseSaveTable() {
    const QString path =
        QFileDialog::getSaveFileName(this, kSaveTable, QString(), QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty())
        noteSave(saveTable(path), path);
}

void StatsWindow::chooseSavePlot() {
    const QString path =
        QFileDialog::getSaveFileName(this, kSavePlot, QString(), QStringLiteral("PNG (*.png)"));
    if (!path.isEmpty())
        noteSave(savePlot(path), path);
}

void StatsWindow::noteSave(bool ok, const QString &path) {
    // A failed save stays beside the counts until a save succeeds.
    m_saveNotice = ok ? QString() : kSaveFailed.arg(QDir::toNativeSeparators(path));
    showSummary();
}

void StatsWindow::showSummary() {
    quint64 done = 0;
    for (int i = 0; i < m_table.rowCount(); ++i)
        done += m_table.row(i).travel.size();
    QString text = kMovesCounted.arg(m_table.moves()).arg(done);
    if (criteria().given)
        text += QStringLiteral("   ") + kRunVerdict.arg(report::verdictText(m_model->runVerdict()));
    if (!m_saveNotice.isEmpty())
        text += QStringLiteral("   ") + m_saveNotice;
    m_summary->setText(text);
}

void StatsWindow::setCriteria(const report::Criteria &c) {
    m_model->setCriteria(c);
    refresh();
}

void StatsWindow::openCriteriaDialog() {
    auto *dialog = new report::CriteriaDialog(criteria(), _LOG_DIR, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { setCriteria(dialog->result()); });
    dialog->open();
}

void StatsWindow::resetCounts() {
    m_table.clear();
    m_model->resetAll();
    m_follow = true;
    refresh();
}

void StatsWindow::addButton(QWidget *button) {
    // After "그림 저장", before the space that sets "초기화" apart.
    m_buttons->insertWidget(m_buttons->indexOf(findChild<QPushButton *>(QStringLiteral("Bt_StatsSavePlot"))) +
                                1 + m_addedButtons++,
                            button);
}

void attach(TFmMain *window) {
    new MoveCsvWriter(window);
    auto *stats = new StatsWindow(window);
    QObject::connect(window->Bt_Stats, &QPushButton::clicked, stats, [stats] {
        stats->show();
        stats->raise();
        stats->activateWindow();
    });
}

} // namespace stats
