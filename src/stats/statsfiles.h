// The statistics window's files: the dialogs that open a move file and save a table or a plot
// (in the log folder, named after the log, the extension added to a name typed without it), and
// any table shown saved as the operator sees it: its rows in the shown order and its column
// titles (a title's line break a blank), as CSV for a spreadsheet.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QAbstractItemModel;
class QFileDialog;
class QWidget;
namespace platform {
class Worker;
}
namespace run {
struct RunFile;
}

namespace stats {

enum class SaveKind { Table, Plot };

// The open dialog of "불러오기" and "비교": move files, in folder.
std::unique_ptr<QFileDialog> openMoveFileDialog(QWidget *parent, const QString &title, const QString &folder);
// The save dialog of a table or a plot, in folder, with a name made from base (the log's name).
std::unique_ptr<QFileDialog> saveFileDialog(QWidget *parent, const QString &title, SaveKind kind,
                                            const QString &folder, const QString &base);
// Runs the dialog: the path chosen, with a save dialog's extension added where it lacks it; empty
// when the operator cancelled.
QString chosenPath(QFileDialog &dialog);

// Writes the model's display texts to path; false when the file cannot be written.
bool saveTableCsv(const QAbstractItemModel &model, const QString &path);

// Reads a past run on worker by read (run there, it sets error when the run cannot be used) and
// makes it ready there by ready (by default for a window of past runs of its own), then hands
// what was read, or why not, to then on the worker's own thread (the window's). key: as
// platform::Worker::run takes it.
void readRunLater(platform::Worker &worker, const QString &key,
                  std::function<std::unique_ptr<run::RunFile>(QString *error)> read,
                  std::function<void(std::unique_ptr<run::RunFile>, const QString &)> then,
                  std::function<void(run::RunFile &)> ready = {});

} // namespace stats
