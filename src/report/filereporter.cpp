#include "report/filereporter.h"

#include "report/reportcommand.h"
#include "report/reportcontrols.h"
#include "stats/statswindow.h"

#include <QFileInfo>
#include <QPushButton>

namespace report {

namespace {
const QString kHint = QStringLiteral("이 실행의 보고서(PDF)와 실행 기록(JSON)을 이동 기록 파일 옆에 쓴다.");
} // namespace

FileReporter::FileReporter(stats::StatsWindow &window, QString criteriaPath)
    : QObject(&window), m_window(window), m_criteriaPath(std::move(criteriaPath)) {
    setObjectName(QStringLiteral("FileReporter"));
    const ReportControls controls = addReportControls(window.featureButtons(), &window, kHint);
    m_button = controls.button;
    m_notice = controls.notice;
    connect(m_button, &QPushButton::clicked, this, [this] { write(); });
}

ReportPaths FileReporter::pathsFor(const QString &moveFile) {
    return ReportPaths{besideWithSuffix(moveFile, "_report.pdf"), besideWithSuffix(moveFile, "_report.json")};
}

bool FileReporter::write() {
    ReportCommand cmd;
    cmd.moveFile = m_window.filePath();
    cmd.output = pathsFor(cmd.moveFile).pdf;
    cmd.compareFile = m_window.referencePath();
    cmd.criteriaFile = m_criteriaPath;
    if (m_window.criteria().given)
        cmd.criteria = m_window.criteria();
    QString complaint;
    const int rc = runReportCommand(cmd, [&complaint](const QString &line) { complaint = line; });
    const bool written = rc != kExitUnusable;
    showReportOutcome(m_notice, written, cmd.output, complaint);
    return written;
}

} // namespace report
