/*
 * Copies what the statistics window holds into a report command and hands it to a queue that runs
 * it and keeps track of the outcome. The button and write() both go through request(), so a press
 * and a waiting call do the same work. The queue is closed on the window's Close event, which can
 * still report what was let go, or else by the destructor, which reports nothing.
 */
#include "report/filereporter.h"

#include "report/reportcommand.h"
#include "report/reportcontrols.h"
#include "stats/statswindow.h"

#include <QEvent>
#include <QPushButton>

namespace report {

namespace {
const QString kHint = QStringLiteral("이 실행의 보고서(PDF)와 실행 기록(JSON)을 이동 기록 파일 옆에 쓴다.");
} // namespace

FileReporter::FileReporter(stats::StatsWindow &window, QString criteriaPath, ReportWriting writing)
    : QObject(&window), m_window(window), m_criteriaPath(std::move(criteriaPath)),
      m_writeFiles(std::move(writing.writeFiles)) {
    setObjectName(QStringLiteral("FileReporter"));
    const ReportControls controls = addReportControls(window.featureButtons(), &window, kHint);
    m_button = controls.button;
    m_notice = controls.notice;
    m_queue = new ReportQueue(m_notice, writing.closeWaitMs, this);
    connect(m_button, &QPushButton::clicked, this, &FileReporter::request);
    window.installEventFilter(this);
}

FileReporter::~FileReporter() {
    // Nobody is left to be told (the windows that would hear of it may be going too).
    m_queue->close();
}

void FileReporter::request() {
    ReportCommand cmd;
    cmd.moveFile = m_window.filePath();
    cmd.output = run::reportPathsForPastRun(cmd.moveFile).pdf;
    cmd.compareFile = m_window.referencePath();
    cmd.criteriaFile = m_criteriaPath;
    if (m_window.criteria().given)
        cmd.criteria = m_window.criteria();
    cmd.writeFiles = m_writeFiles;
    // The job captures the command by value and touches neither the window nor this object, so
    // what the window shows later does not change a report already asked for.
    m_queue->request(cmd.output, [cmd] {
        ReportQueue::Outcome out;
        out.pdf = cmd.output;
        // Any exit code but kExitUnusable counts as written. Each line told replaces the one
        // before, so the last is the one kept.
        out.ok = runReportCommand(cmd, [&out](const QString &line) { out.error = line; }) != kExitUnusable;
        return out;
    });
}

bool FileReporter::write() {
    request();
    return m_queue->waitForLast();
}

bool FileReporter::waitForReports(int ms) {
    return m_queue->wait(ms);
}

int FileReporter::pending() const {
    return m_queue->pending();
}

bool FileReporter::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &m_window && event->type() == QEvent::Close) {
        const QString said = m_queue->close();
        if (!said.isEmpty())
            emit lettingGo(said);
    }
    // The base class returns false, so the window still gets its Close once the queue is closed.
    return QObject::eventFilter(watched, event);
}

} // namespace report
