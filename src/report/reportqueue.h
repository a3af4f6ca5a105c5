// The reports one "보고서" asks for, written on a worker of their own while the window goes on:
// one at a time, in the order asked. A report asked for while another of the same files still
// waits to start takes its place: it is made from newer values, which hold all the older did, and
// would write over it. The notice beside the button says "보고서 쓰는 중…" until the last is
// written, then where it went or what went wrong. Closing waits for them a bounded time, then
// lets go of them and says so.
#pragma once

#include "report/pdfreport.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLineEdit;
namespace platform {
class Worker;
}

namespace report {

// How a window's reports are written.
struct ReportWriting {
    // What writes the files (writeReportFiles unless given); it runs on the report's worker.
    ReportWriter writeFiles;
    // How long closing waits for the reports still being written before it lets them go.
    int closeWaitMs = 10000;
};

class ReportQueue : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        bool ok = false;
        QString error;
        QString pdf;
        // The moves the report holds.
        quint64 moves = 0;
    };

    ReportQueue(QLineEdit *notice, int closeWaitMs, QObject *parent);

    // Writes a report by write, which runs on the worker and may use only the values it holds;
    // key: the report's PDF.
    void request(const QString &key, std::function<Outcome()> write);
    // Reports asked for and not yet written (the one being written included).
    int pending() const;
    // Waits at most ms (forever when negative) for every report asked for; true when none is
    // left being written. Their outcomes are shown before it returns.
    bool wait(int ms = -1);
    // Waits for every report asked for; true when the last one was written.
    bool waitForLast();
    // Closing: waits at most the close wait for the reports asked for, then for those that more
    // asks for, within the same time. Reports still being written then are let go of (they end on
    // their own, with nobody to hear of it); the line that says so is shown and returned. Empty
    // when every report was written.
    QString close(const std::function<void()> &more = {});

    int written() const { return m_written; }
    // The moves of the last report written.
    quint64 movesWritten() const { return m_movesWritten; }
    // Shows a text in the notice.
    void show(const QString &text);

private:
    void done(const Outcome &out);

    QPointer<QLineEdit> m_notice;
    int m_closeWaitMs;
    platform::Worker *m_worker = nullptr;
    bool m_lastOk = false;
    int m_written = 0;
    quint64 m_movesWritten = 0;
};

} // namespace report
