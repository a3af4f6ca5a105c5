// "보고서" in a statistics window opened on a move file (`--stats`): the report and run record of
// that past run, made without the command line by the code `morvik --report` runs, judged by the
// window's criteria and laid beside the run it compares with. They go beside the move file as
// "<name>_report.pdf" and "<name>_report.json", so that no file of the run (its record, its
// report written when it ran) is replaced; a file that cannot be used is refused as `--report`
// refuses it, in one line beside the button.
//
// The files are read and written on a worker of their own (a ReportQueue, as the live reporter's),
// from the paths and criteria the window holds when "보고서" is pressed; the window goes on
// meanwhile. Closing the window waits for them, for a bounded time.
#pragma once

#include "report/reportqueue.h"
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
    FileReporter(stats::StatsWindow &window, QString criteriaPath = QString(), ReportWriting writing = {});
    // Waits for the reports still being written, for the bounded time, where the window was not
    // closed first (it goes with the window that opened it).
    ~FileReporter() override;

    // Asks for both files for the move file shown, as the window judges it now; they are written
    // on the worker after any asked for before.
    void request();
    // Asks for them and waits; false, with the reason beside the button, when they were not
    // written.
    bool write();
    // Waits at most ms (forever when negative) for every report asked for; true when none is
    // left. Their outcomes are shown before it returns.
    bool waitForReports(int ms = -1);
    // Reports asked for and not yet written (the one being written included).
    int pending() const;
    QPushButton *button() const { return m_button; }
    QLineEdit *notice() const { return m_notice; }

signals:
    // Closing the window let go of reports still being written; text says so.
    void lettingGo(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    stats::StatsWindow &m_window;
    QString m_criteriaPath;
    ReportWriter m_writeFiles;
    QPushButton *m_button = nullptr;
    QLineEdit *m_notice = nullptr;
    ReportQueue *m_queue = nullptr;
};

} // namespace report
