/*
 * Makes the window's file dialogs, writes a table model as CSV and has runs read on a worker. A
 * caller builds a dialog, runs it through chosenPath and takes an empty path as a cancel. In
 * readRunLater, read and ready run one after the other on the worker, and then receives the run or
 * the error.
 */
#include "stats/statsfiles.h"

#include "platform/worker.h"
#include "run/outputfile.h"
#include "run/runfile.h"
#include "rundata/csvline.h"
#include "stats/readyrun.h"

#include <QAbstractItemModel>
#include <QFileDialog>

namespace stats {

namespace {
const QString kMoveFiles = QStringLiteral("이동 파일 (*.csv)");
const QString kTableFiles = QStringLiteral("CSV (*.csv)");
const QString kPlotFiles = QStringLiteral("PNG (*.png)");
// A saved table or plot is named after the run's log: M261216_140709_통계.csv.
const QString kTableName = QStringLiteral("%1_통계.csv");
const QString kPlotName = QStringLiteral("%1_그림.png");
} // namespace

std::unique_ptr<QFileDialog> openMoveFileDialog(QWidget *parent, const QString &title,
                                                const QString &folder) {
    // The caller owns the dialog although it has a parent: deleting a child first takes it off its
    // parent, so it is not deleted twice.
    auto d = std::make_unique<QFileDialog>(parent, title, folder, kMoveFiles);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(QFileDialog::ExistingFile);
    return d;
}

std::unique_ptr<QFileDialog> saveFileDialog(QWidget *parent, const QString &title, SaveKind kind,
                                            const QString &folder, const QString &base) {
    const bool table = kind == SaveKind::Table;
    auto d = std::make_unique<QFileDialog>(parent, title, folder, table ? kTableFiles : kPlotFiles);
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setFileMode(QFileDialog::AnyFile);
    d->setDefaultSuffix(table ? QStringLiteral("csv") : QStringLiteral("png"));
    d->selectFile((table ? kTableName : kPlotName).arg(base));
    return d;
}

QString chosenPath(QFileDialog &dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    QString path = dialog.selectedFiles().constFirst();
    // A name typed without the extension gets it (also where a system dialog does not add it).
    const QString suffix = QLatin1Char('.') + dialog.defaultSuffix();
    // Letter case does not count: plot.PNG stays as it is, while plot.v2 becomes plot.v2.png.
    if (dialog.acceptMode() == QFileDialog::AcceptSave && !path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    return path;
}

// Reads through the model interface alone: given a sorting proxy, row r is the r-th row as sorted.
bool saveTableCsv(const QAbstractItemModel &model, const QString &path) {
    const int columns = model.columnCount();
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header.append(model.headerData(c, Qt::Horizontal, Qt::DisplayRole)
                          .toString()
                          .replace(QLatin1Char('\n'), QLatin1Char(' ')));
    QList<QStringList> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        // The reference holds for this row only, as the next emplace_back may move the list's
        // storage.
        QStringList &cells = rows.emplace_back();
        for (int c = 0; c < columns; ++c)
            cells.append(model.data(model.index(r, c), Qt::DisplayRole).toString());
    }
    return run::writeChosenFile(path, rundata::csvTable(header, rows));
}

void readRunLater(platform::Worker &worker, const QString &key,
                  std::function<std::unique_ptr<run::RunFile>(QString *error)> read,
                  std::function<void(std::unique_ptr<run::RunFile>, const QString &)> then,
                  std::function<void(run::RunFile &)> ready) {
    // Calling an empty std::function would throw, so a default must stand in before the worker
    // gets it.
    if (!ready)
        ready = [](run::RunFile &file) { makeReadyToShow(file, run::Criteria()); };
    // What was read goes back whole, never copied: the result holds it until it is taken.
    struct Read {
        // The shared_ptr makes Read copyable although a unique_ptr is not, and lets the run be
        // moved out of a const Read.
        std::shared_ptr<std::unique_ptr<run::RunFile>> file;
        QString error;
    };
    worker.run<Read>(
        key,
        [read = std::move(read), ready = std::move(ready)] {
            Read r;
            r.file = std::make_shared<std::unique_ptr<run::RunFile>>(read(&r.error));
            // The outer pointer is always set, the inner one is null after a failed read; ready is
            // then skipped and the null goes to then with the error.
            if (*r.file)
                ready(**r.file);
            return r;
        },
        [then = std::move(then)](const Read &r) { then(std::move(*r.file), r.error); });
}

} // namespace stats
