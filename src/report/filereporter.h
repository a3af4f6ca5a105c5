// "보고서" in a statistics window opened on a move file (`--stats`): the report and run record of
// that past run, made without the command line by the code `morvik --report` runs, judged by the
// window's criteria and laid beside the run it compares with. They go beside the move file as
// "<name>_report.pdf" and "<name>_report.json", so that no file of the run (its record, its
// report written when it ran) is replaced; a file that cannot be used is refused as `--report`
// refuses it, in one line beside the button.
#pragma once

#include "run/runrecord.h"

#include <QObject>
#include <QString>

class QLineEdit;
class QPushButton;
namespace stats {
class StatsWindow;
}

namespace report {

class FileReporter : public QObject {
    Q_OBJECT
public:
    // criteriaPath: the criteria file the window's criteria were read from, when known (it is
    // never written over).
    FileReporter(stats::StatsWindow &window, QString criteriaPath = QString());

    // Writes both files for the move file shown; false, with the reason beside the button, when
    // they were not written.
    bool write();
    // Where the files of a move file's report go.
    static ReportPaths pathsFor(const QString &moveFile);

    QPushButton *button() const { return m_button; }
    QLineEdit *notice() const { return m_notice; }

private:
    stats::StatsWindow &m_window;
    QString m_criteriaPath;
    QPushButton *m_button = nullptr;
    QLineEdit *m_notice = nullptr;
};

} // namespace report
