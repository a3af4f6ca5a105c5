// The report and the run record of the running program: "보고서" in the statistics window writes
// them beside the log, and they are written by themselves when a self test or repeat test ends
// and when the program closes with moves not yet in a report. The device number ("장치 번호")
// and the operator ("작업자") are typed beside the log name and go into the live run's facts,
// which both files, the status page and the metrics read. It reads the live run (its facts, judged rows
// and moves, as one value) and keeps nothing of the run itself. Put together with the window
// where the program is assembled.
#pragma once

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

struct ReporterOptions {
    QString deviceId;
    QString operatorName;
};

class Reporter : public QObject {
    Q_OBJECT
public:
    // buttons: where "보고서" and the line saying where it wrote go (none without it).
    Reporter(TFmMain &window, run::LiveRun &run, QBoxLayout *buttons, ReporterOptions options);

    // Writes the PDF and the record beside the log now; the notice beside the button says where,
    // or what went wrong.
    bool write();
    // The paths of the files for the log as it is named now.
    ReportPaths paths() const;

    QLineEdit *deviceIdBox() const { return m_deviceId; }
    QLineEdit *operatorBox() const { return m_operator; }
    QPushButton *button() const { return m_button; }
    QLineEdit *notice() const { return m_notice; }
    // How many reports were written since the start.
    int written() const { return m_written; }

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
    quint64 m_reportedMoves = 0;
    bool m_closed = false;
    int m_written = 0;
};

} // namespace report
