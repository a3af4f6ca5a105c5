#include "history/historywindow.h"

#include "history/trendplot.h"
#include "main/fmmain.h"
#include "platform/worker.h"
#include "run/outputfile.h"
#include "run/runfile.h"
#include "stats/statsfiles.h"
#include "stats/statstexts.h"
#include "stats/statswindow.h"
#include "ui_historywindow.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QPushButton>

namespace history {

namespace {
const QString kButton = QStringLiteral("지난 실행");
const QString kSaveTitle = QStringLiteral("표 저장");
const QString kCsvFilter = QStringLiteral("CSV (*.csv)");
const QString kNoMoveFile = QStringLiteral("이동 파일이 없습니다: %1");

// The run of a record: its move file (same folder and name, ".csv") and what lies beside it;
// nullptr, with error set, when there is no move file or it cannot be used.
std::unique_ptr<run::RunFile> readRun(const QString &recordPath, QString *error) {
    const QFileInfo record(recordPath);
    const QString csv = record.dir().filePath(record.completeBaseName() + QStringLiteral(".csv"));
    if (!QFileInfo::exists(csv)) {
        *error = kNoMoveFile.arg(QDir::toNativeSeparators(csv));
        return nullptr;
    }
    return run::readRunFile(csv, error);
}
} // namespace

HistoryWindow::HistoryWindow(QWidget *parent) : QWidget(parent, Qt::Window), m_ui(new Ui::HistoryWindow) {
    m_ui->setupUi(this);
    setFont(TFmMain::koreanFont(font()));
    m_files = new platform::Worker(this);
    m_files->setObjectName(QStringLiteral("HistoryFileWorker"));
    m_ui->Tb_History->setColumnCount(int(columnTitles().size()));
    m_ui->Tb_History->setHorizontalHeaderLabels(columnTitles());
    m_ui->Tb_History->horizontalHeader()->setStretchLastSection(true);
    connect(m_ui->Ed_HistoryDevice, &QLineEdit::textChanged, this, &HistoryWindow::showEntries);
    connect(m_ui->Tb_History->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HistoryWindow::showTrend);
    connect(m_ui->Cb_HistoryRow, &QComboBox::currentTextChanged, this, &HistoryWindow::showTrend);
    connect(m_ui->Bt_HistorySave, &QPushButton::clicked, this, &HistoryWindow::chooseSave);
    connect(m_ui->Bt_HistoryOpen, &QPushButton::clicked, this, [this] {
        for (const QModelIndex &i : m_ui->Tb_History->selectionModel()->selectedRows())
            openRunLater(i.row());
    });
}

HistoryWindow::~HistoryWindow() = default;

QTableWidget *HistoryWindow::list() const {
    return m_ui->Tb_History;
}

QComboBox *HistoryWindow::rowChoice() const {
    return m_ui->Cb_HistoryRow;
}

TrendPlot *HistoryWindow::trendPlot() const {
    return m_ui->Pl_HistoryTrend;
}

void HistoryWindow::showTrend() {
    std::vector<RunEntry> runs;
    const QModelIndexList selected = m_ui->Tb_History->selectionModel()->selectedRows();
    if (selected.size() >= 2) {
        for (const QModelIndex &i : selected)
            runs.push_back(m_shown[std::size_t(i.row())]);
    } else {
        runs = m_shown;
    }
    // The row chosen stays chosen while the runs have it; else the first row.
    QComboBox *choice = m_ui->Cb_HistoryRow;
    const QStringList names = rowNames(runs);
    const QString wanted = names.contains(choice->currentText()) ? choice->currentText() : names.value(0);
    {
        const QSignalBlocker block(choice);
        choice->clear();
        choice->addItems(names);
        choice->setCurrentText(wanted);
    }
    m_ui->Pl_HistoryTrend->setTrend(wanted, trendOf(runs, wanted));
}

void HistoryWindow::openFolder(const QString &dir) {
    showFolder(dir, scanFolder(dir));
}

void HistoryWindow::openFolderLater(const QString &dir) {
    // What was read goes back whole, never copied: the result holds it until it is taken.
    using Entries = std::shared_ptr<std::vector<RunEntry>>;
    m_files->run<Entries>(
        QStringLiteral("folder"), [dir] { return std::make_shared<std::vector<RunEntry>>(scanFolder(dir)); },
        [this, dir](const Entries &entries) { showFolder(dir, std::move(*entries)); });
    showFolderLine();
}

void HistoryWindow::showFolder(const QString &dir, std::vector<RunEntry> entries) {
    m_all = std::move(entries);
    m_folder = dir;
    m_openError.clear();
    showFolderLine();
    showEntries();
}

void HistoryWindow::setDevice(const QString &deviceId) {
    m_ui->Ed_HistoryDevice->setText(deviceId);
    showEntries();
}

void HistoryWindow::showEntries() {
    m_shown = ofDevice(m_all, m_ui->Ed_HistoryDevice->text().trimmed());
    QTableWidget *t = m_ui->Tb_History;
    t->setRowCount(int(m_shown.size()));
    for (int r = 0; r < int(m_shown.size()); ++r) {
        const QStringList c = cells(m_shown[std::size_t(r)]);
        for (int col = 0; col < c.size(); ++col)
            t->setItem(r, col, new QTableWidgetItem(c[col]));
    }
    // The start's date and time in full; the report's path takes the rest.
    t->resizeColumnsToContents();
    showTrend();
}

bool HistoryWindow::saveTrend(const QString &path) const {
    return run::writeChosenFile(path, trendCsv(m_shown));
}

void HistoryWindow::chooseSave() {
    const QString path = QFileDialog::getSaveFileName(this, kSaveTitle, QString(), kCsvFilter);
    if (!path.isEmpty())
        saveTrend(path);
}

stats::StatsWindow *HistoryWindow::openRun(int row, QString *error) {
    if (row < 0 || row >= int(m_shown.size()))
        return nullptr;
    std::unique_ptr<run::RunFile> file = readRun(m_shown[std::size_t(row)].path, error);
    return file ? windowFor(std::move(file)) : nullptr;
}

stats::StatsWindow *HistoryWindow::windowFor(std::unique_ptr<run::RunFile> file) {
    stats::StatsWindow *w = stats::StatsWindow::ofPastRun(std::move(file), this);
    // Past runs that window opens in turn ("불러오기" there) are opened from the list too.
    connect(w, &stats::StatsWindow::fileWindowOpened, this, &HistoryWindow::runWindowOpened);
    emit runWindowOpened(w);
    return w;
}

void HistoryWindow::openRunLater(int row) {
    if (row < 0 || row >= int(m_shown.size()))
        return;
    // A new round of opening: what went wrong in the last one has been seen.
    if (m_files->pending() == 0)
        m_openError.clear();
    const QString record = m_shown[std::size_t(row)].path;
    stats::readRunLater(
        *m_files, QString(), [record](QString *error) { return readRun(record, error); },
        [this](std::unique_ptr<run::RunFile> file, const QString &error) {
            if (file)
                windowFor(std::move(file))->show();
            else
                m_openError = error;
            showFolderLine();
        });
    showFolderLine();
}

bool HistoryWindow::waitForFiles(int ms) {
    return m_files->wait(ms);
}

int HistoryWindow::filesPending() const {
    return m_files->pending();
}

void HistoryWindow::showFolderLine() {
    QString text = m_openError.isEmpty() ? QDir::toNativeSeparators(m_folder) : m_openError;
    if (m_files->pending() > 0)
        text = stats::readingText();
    m_ui->La_HistoryFolder->setText(text);
}

void addHistoryButton(stats::StatsWindow &stats, std::function<QString()> dir) {
    auto *button = new QPushButton(kButton, &stats);
    button->setObjectName(QStringLiteral("Bt_StatsHistory"));
    stats.featureButtons()->addWidget(button);
    // One list a statistics window, made when first asked for and shown again after.
    QObject::connect(button, &QPushButton::clicked, &stats,
                     [stats = &stats, dir = std::move(dir), list = QPointer<HistoryWindow>()]() mutable {
                         if (!list) {
                             list = new HistoryWindow(stats);
                             // A run opened from the list is a past run opened from this window, as
                             // "불러오기"'s is.
                             QObject::connect(list, &HistoryWindow::runWindowOpened, stats,
                                              &stats::StatsWindow::fileWindowOpened);
                         }
                         list->openFolderLater(dir());
                         list->show();
                         list->raise();
                     });
}

} // namespace history
