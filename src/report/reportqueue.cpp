/*
 * Passes each write to the worker and folds its outcome into the last result, the count written
 * and the moves held. Waiting and closing build on that state, so outcomes must have reached
 * done() before it is read.
 */
#include "report/reportqueue.h"

#include "platform/worker.h"
#include "report/reportcontrols.h"

#include <QDeadlineTimer>
#include <QLineEdit>

namespace report {

namespace {
const QString kWriting = QStringLiteral("보고서 쓰는 중…");
// Said when closing lets go of reports still being written.
const QString kLetGo = QStringLiteral("보고서 쓰기가 %1초 안에 끝나지 않아 기다리지 않고 닫음");
} // namespace

ReportQueue::ReportQueue(QLineEdit *notice, int closeWaitMs, QObject *parent)
    : QObject(parent), m_notice(notice), m_closeWaitMs(closeWaitMs) {
    m_worker = new platform::Worker(this);
    m_worker->setObjectName(QStringLiteral("ReportWorker"));
}

void ReportQueue::request(const QString &key, std::function<Outcome()> write) {
    m_worker->run<Outcome>(key, std::move(write), [this](const Outcome &out) { done(out); });
    show(kWriting);
}

// A failed report leaves the moves count as it was, so a caller comparing it with the run still
// sees those moves as unreported.
void ReportQueue::done(const Outcome &out) {
    m_lastOk = out.ok;
    if (out.ok) {
        m_movesWritten = out.moves;
        ++m_written;
    }
    // While more are being written that is what the notice says; a failure stays in sight.
    if (out.ok && m_worker->pending() > 0)
        show(kWriting);
    else if (m_notice)
        showReportOutcome(m_notice, out.ok, out.pdf, out.error);
}

void ReportQueue::show(const QString &text) {
    if (m_notice)
        showReportOutcome(m_notice, false, QString(), text);
}

int ReportQueue::pending() const {
    return m_worker->pending();
}

bool ReportQueue::wait(int ms) {
    return m_worker->wait(ms);
}

bool ReportQueue::waitForLast() {
    return wait() && m_lastOk;
}

QString ReportQueue::close(const std::function<void()> &more) {
    // One deadline covers both waits. Once it has passed, remainingTime() gives 0, not a negative
    // number, which would wait forever.
    const QDeadlineTimer deadline(m_closeWaitMs);
    if (wait(int(deadline.remainingTime())) && more) {
        more();
        wait(int(deadline.remainingTime()));
    }
    if (pending() == 0)
        return QString();
    m_worker->letGo();
    // Rounded up to whole seconds: 1500 ms gives 2499 / 1000 = 2.
    const QString text = kLetGo.arg((m_closeWaitMs + 999) / 1000);
    show(text);
    return text;
}

} // namespace report
