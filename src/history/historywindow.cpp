#include "history/historywindow.h"

#include "history/historylist.h"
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
#include <QTableView>

#include <algorithm>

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

HistoryWindow::HistoryWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), m_ui(new Ui::HistoryWindow),
      m_all(std::make_shared<const std::vector<RunEntry>>()) {
    m_ui->setupUi(this);
    setFont(TFmMain::koreanFont(font()));
    m_files = new platform::Worker(this);
    m_files->setObjectName(QStringLiteral("HistoryFileWorker"));
    m_model = new HistoryModel(this);
    m_ui->Tb_History->setModel(m_model);
    m_ui->Tb_History->horizontalHeader()->setStretchLastSection(true);
    connect(m_ui->Ed_HistoryDevice, &QLineEdit::textChanged, this, &HistoryWindow::showEntriesLater);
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

QTableView *HistoryWindow::list() const {
    return m_ui->Tb_History;
}

const std::vector<RunEntry> &HistoryWindow::shown() const {
    return m_model->contents().shown;
}

QComboBox *HistoryWindow::rowChoice() const {
    return m_ui->Cb_HistoryRow;
}

TrendPlot *HistoryWindow::trendPlot() const {
    return m_ui->Pl_HistoryTrend;
}

void HistoryWindow::showTrend() {
    const ListContents &list = m_model->contents();
    std::vector<const RunEntry *> runs;
    const QModelIndexList selected = m_ui->Tb_History->selectionModel()->selectedRows();
    if (selected.size() >= 2) {
        for (const QModelIndex &i : selected)
            runs.push_back(&list.shown[std::size_t(i.row())]);
    }
    // The row chosen stays chosen while the runs have it; else the first row.
    QComboBox *choice = m_ui->Cb_HistoryRow;
    const QStringList names = runs.empty() ? list.rowNames : rowNames(runs);
    const QString wanted = names.contains(choice->currentText()) ? choice->currentText() : names.value(0);
    {
        const QSignalBlocker block(choice);
        choice->clear();
        choice->addItems(names);
        choice->setCurrentText(wanted);
    }
    // Every run shown: the list came with the series of its first row, or of the row chosen then.
    if (runs.empty() && wanted == list.trendRow) {
        m_ui->Pl_HistoryTrend->setTrend(wanted, list.trend);
        return;
    }
    if (runs.empty()) {
        for (const RunEntry &e : list.shown)
            runs.push_back(&e);
    }
    m_ui->Pl_HistoryTrend->setTrend(wanted, trendOf(runs, wanted));
}

void HistoryWindow::openFolder(const QString &dir) {
    setFolder(dir, scanFolder(dir));
    showEntries();
}

void HistoryWindow::openFolderLater(const QString &dir) {
    // What was read goes back whole, never copied: the result holds it until it is taken.
    using Entries = std::shared_ptr<std::vector<RunEntry>>;
    m_files->run<Entries>(
        QStringLiteral("folder"), [dir] { return std::make_shared<std::vector<RunEntry>>(scanFolder(dir)); },
        [this, dir](const Entries &entries) {
            setFolder(dir, std::move(*entries));
            showEntriesLater();
        });
    showFolderLine();
}

void HistoryWindow::setFolder(const QString &dir, std::vector<RunEntry> entries) {
    m_all = std::make_shared<const std::vector<RunEntry>>(std::move(entries));
    m_folder = dir;
    m_openError.clear();
    showFolderLine();
}

void HistoryWindow::setDevice(const QString &deviceId) {
    {
        const QSignalBlocker block(m_ui->Ed_HistoryDevice);
        m_ui->Ed_HistoryDevice->setText(deviceId);
    }
    showEntries();
}

void HistoryWindow::showEntries() {
    // A list still being made is of an earlier request: it is not shown.
    ++m_listsAsked;
    showList(std::make_shared<const ListContents>(makeList(*m_all, m_ui->Ed_HistoryDevice->text().trimmed(),
                                                           m_ui->Tb_History->font(),
                                                           m_ui->Cb_HistoryRow->currentText())));
}

void HistoryWindow::showEntriesLater() {
    using Contents = std::shared_ptr<const ListContents>;
    const quint64 asked = ++m_listsAsked;
    m_files->run<Contents>(
        QStringLiteral("list"),
        [all = m_all, device = m_ui->Ed_HistoryDevice->text().trimmed(), font = m_ui->Tb_History->font(),
         row = m_ui->Cb_HistoryRow->currentText(), replaced = m_model->takeReplaced()]() mutable {
            // The list shown before the last one is let go of here, off the window's thread: a
            // thousand entries' texts take milliseconds to free.
            replaced.reset();
            return std::make_shared<const ListContents>(makeList(*all, device, font, row));
        },
        [this, asked](const Contents &contents) {
            if (asked == m_listsAsked)
                showList(contents);
            showFolderLine();
        });
    showFolderLine();
}

void HistoryWindow::showList(std::shared_ptr<const ListContents> contents) {
    m_model->setContents(std::move(contents));
    const ListContents &list = m_model->contents();
    // Each column as wide as its widest text, the start's date and time in full, or as its title;
    // the report's path takes the rest. Only the widest text's row is asked for its size.
    QTableView *t = m_ui->Tb_History;
    QHeaderView *header = t->horizontalHeader();
    for (int col = 0; col < m_model->columnCount(); ++col) {
        int width = header->sectionSizeHint(col);
        if (const int row = list.widest[std::size_t(col)]; row >= 0)
            width = std::max(width,
                             t->sizeHintForIndex(m_model->index(row, col)).width() + (t->showGrid() ? 1 : 0));
        t->setColumnWidth(col, std::clamp(width, header->minimumSectionSize(), header->maximumSectionSize()));
    }
    showTrend();
}

bool HistoryWindow::saveTrend(const QString &path) const {
    return run::writeChosenFile(path, trendCsv(shown()));
}

void HistoryWindow::chooseSave() {
    const QString path = QFileDialog::getSaveFileName(this, kSaveTitle, QString(), kCsvFilter);
    if (!path.isEmpty())
        saveTrend(path);
}

stats::StatsWindow *HistoryWindow::openRun(int row, QString *error) {
    if (row < 0 || row >= int(shown().size()))
        return nullptr;
    std::unique_ptr<run::RunFile> file = readRun(shown()[std::size_t(row)].path, error);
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
    if (row < 0 || row >= int(shown().size()))
        return;
    // A new round of opening: what went wrong in the last one has been seen.
    if (m_files->pending() == 0)
        m_openError.clear();
    const QString record = shown()[std::size_t(row)].path;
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
