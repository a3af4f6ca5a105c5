// The report and the run record of the running program: "보고서" in the statistics window writes
// them beside the log, and they are written by themselves when a self test or repeat test ends
// and when the program closes with moves not yet in a report. The device number ("장치 번호")
// is typed beside the log name and goes into both. Attached from outside the window.
#pragma once

#include "report/criteria.h"
#include "report/runcollector.h"

#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TFmMain;
namespace platform {
class Timer;
}
namespace stats {
class StatsWindow;
}

namespace report {

struct ReporterOptions {
    QString deviceId;
    // The criteria the statistics window judges by, asked for at each report.
    std::function<Criteria()> criteria = [] { return Criteria(); };
    // The wall clock in ms since the epoch.
    std::function<qint64()> now;
};

class Reporter : public QObject {
    Q_OBJECT
public:
    Reporter(TFmMain *window, stats::StatsWindow *stats, ReporterOptions options);

    // Writes the PDF and the record beside the log now; the notice beside the button says where,
    // or what went wrong.
    bool write();
    // The paths of the files for the log as it is named now.
    ReportPaths paths() const;

    RunCollector &collector() { return *m_collector; }
    QLineEdit *deviceIdBox() const { return m_deviceId; }
    QPushButton *button() const { return m_button; }
    QLabel *notice() const { return m_notice; }
    // How many reports were written since the start.
    int written() const { return m_written; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void writeIfNew();
    // A test's end: the report now, or once the move it left in flight has its outcome.
    void testEnded();
    void writeDue();

    TFmMain *m_window;
    stats::StatsWindow *m_stats;
    ReporterOptions m_options;
    RunCollector *m_collector = nullptr;
    QLineEdit *m_deviceId = nullptr;
    QPushButton *m_button = nullptr;
    QLabel *m_notice = nullptr;
    platform::Timer *m_moveWait = nullptr;
    quint64 m_reportedMoves = 0;
    bool m_closed = false;
    int m_written = 0;
};

// Puts the report together with a window and its statistics window.
Reporter *attach(TFmMain *window, stats::StatsWindow *stats, ReporterOptions options);

} // namespace report
