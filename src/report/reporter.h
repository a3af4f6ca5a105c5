// The report and the run record of the running program: "보고서" in the statistics window writes
// them beside the log, and they are written by themselves when a self test or repeat test ends
// and when the program closes with moves not yet in a report. The device number ("장치 번호")
// and the operator ("작업자") are typed beside the log name and go into the live run's facts,
// which both files, the status page and the metrics read. A report is made from a copy of the live
// run (its facts, judged rows and moves, as one value) taken when it is asked for and let go of
// once it is written, with the rows read again from the log's move file where that file can be
// read; between reports the reporter keeps of the run only how many moves its last report held,
// so that closing writes one only when moves came since. Put together with the window where the
// program is assembled.
//
// The run is copied on the window's thread when a report is asked for; the move file is read and
// the files are written from that copy on a worker of their own, so that the window goes on while
// a large run's report is made. Reports are written one at a time, in the order asked; closing the
// program waits for them, for a bounded time.
#pragma once

#include "report/reportqueue.h"
#include "run/runrecord.h"

#include <QObject>
#include <QString>

#include <functional>

class QBoxLayout;
class QLineEdit;
class QPushButton;
class TFmMain;
namespace platform {
class Timer;
}
namespace run {
class LiveRun;
}

namespace report {

struct ReporterOptions : ReportWriting {
    QString deviceId;
    QString operatorName;
};

class Reporter : public QObject {
    Q_OBJECT
public:
    // buttons: where "보고서" and the line saying where it wrote go (none without it).
    Reporter(TFmMain &window, run::LiveRun &run, QBoxLayout *buttons, ReporterOptions options);

    ~Reporter() override;

    // Asks for the PDF and the record beside the log, of the run as it is now; they are written
    // on the worker, after any report asked for before. The notice beside the button says that
    // one is being written, then where it went or what went wrong.
    void request();
    // Asks for a report and waits for it (and any before it); true when it was written.
    bool write();
    // Waits at most ms (forever when negative) for every report asked for; true when none is
    // left being written. Their outcomes are shown before it returns.
    bool waitForReports(int ms = -1);
    // Reports asked for and not yet written (the one being written included).
    int pending() const;
    // The paths of the files for the log as it is named now.
    run::ReportPaths paths() const;

    QLineEdit *deviceIdBox() const { return m_deviceId; }
    QLineEdit *operatorBox() const { return m_operator; }
    QPushButton *button() const { return m_button; }
    QLineEdit *notice() const { return m_notice; }
    // How many reports were written since the start.
    int written() const { return m_queue->written(); }
    // Adds text to the window's journal, stamped with the time, as the window's own lines are.
    void journal(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void writeIfNew();
    // A test's end: the report now, or once the move it left in flight has its outcome.
    void testEnded();
    void writeDue();

    TFmMain &m_window;
    run::LiveRun &m_run;
    ReporterOptions m_options;
    QLineEdit *m_deviceId = nullptr;
    QLineEdit *m_operator = nullptr;
    QPushButton *m_button = nullptr;
    QLineEdit *m_notice = nullptr;
    platform::Timer *m_moveWait = nullptr;
    // Where the reports are written, one after another.
    ReportQueue *m_queue = nullptr;
    bool m_closed = false;
};

} // namespace report
