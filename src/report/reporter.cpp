#include "report/reporter.h"

#include "main/fmmain.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "report/pdfreport.h"
#include "stats/statswindow.h"

#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace report {

namespace {
const QString kButton = QStringLiteral("보고서");
const QString kButtonHint = QStringLiteral("보고서(PDF)와 실행 기록(JSON)을 로그 파일 옆에 쓴다.");
const QString kWritten = QStringLiteral("보고서: %1");
const QString kDeviceLabel = QStringLiteral(" 장치 번호 : ");
const QString kDeviceHint = QStringLiteral("보고서와 실행 기록에 들어가는 장치 번호 (예: 일련번호)");
constexpr int kDeviceBoxWidth = 160;
constexpr int kNoticeWidth = 280;
// How long a test's report waits for the move the test left in flight. A completion comes within
// the time-out; a move whose wait another reply ended may never hear one, and is then reported
// as still waiting by the report written on close.
constexpr int kMoveWaitMs = 30000;
} // namespace

Reporter::Reporter(TFmMain *window, stats::StatsWindow *stats, ReporterOptions options)
    : QObject(window), m_window(window), m_stats(stats), m_options(std::move(options)) {
    setObjectName(QStringLiteral("Reporter"));
    if (!m_options.now)
        m_options.now = platform::wallClockMs;
    m_collector = new RunCollector(window, m_options.now);
    connect(m_collector, &RunCollector::testEnded, this, &Reporter::testEnded);
    // Running while a test's report waits for the move the test left on its way.
    m_moveWait = new platform::Timer(&window->clock(), this);
    m_moveWait->setInterval(kMoveWaitMs);
    m_moveWait->OnTimer = [this] { writeDue(); };
    connect(window, &TFmMain::moveFinished, this, [this] {
        if (m_moveWait->Enabled())
            writeDue();
    });

    // The device number right under the log name, where the operator reads which file is which
    // unit's: a row of its own, drawn as the log name's, so the right-hand column grows no wider.
    auto *row = new QFrame(window->Pn_Right);
    row->setObjectName(QStringLiteral("frmDeviceId"));
    row->setStyleSheet(QStringLiteral("QFrame#frmDeviceId { background-color: white; }"));
    row->setFrameShape(window->frmLogFile->frameShape());
    row->setFrameShadow(window->frmLogFile->frameShadow());
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setSpacing(window->layLogFile->spacing());
    rowLayout->setContentsMargins(window->layLogFile->contentsMargins());
    auto *label = new QLabel(kDeviceLabel, row);
    label->setObjectName(QStringLiteral("lblDeviceId"));
    m_deviceId = new QLineEdit(m_options.deviceId, row);
    m_deviceId->setObjectName(QStringLiteral("Ed_DeviceId"));
    m_deviceId->setToolTip(kDeviceHint);
    m_deviceId->setFixedWidth(kDeviceBoxWidth);
    rowLayout->addWidget(label);
    rowLayout->addWidget(m_deviceId);
    rowLayout->addStretch(1);
    window->layRight->insertWidget(window->layRight->indexOf(window->frmLogFile) + 1, row);

    m_button = new QPushButton(kButton, stats);
    m_button->setObjectName(QStringLiteral("Bt_StatsReport"));
    m_button->setToolTip(kButtonHint);
    m_button->setMinimumSize(84, 28);
    m_button->setAutoDefault(false);
    m_notice = new QLabel(stats);
    m_notice->setObjectName(QStringLiteral("La_StatsReport"));
    m_notice->setMaximumWidth(kNoticeWidth);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stats->addButton(m_button);
    stats->addButton(m_notice);
    connect(m_button, &QPushButton::clicked, this, [this] { write(); });

    // A closing window is hidden after its own close handling, so moves it finished on the way
    // out are in the table by then.
    window->installEventFilter(this);
}

ReportPaths Reporter::paths() const {
    return reportPathsForLog(m_window->logFilePath());
}

void Reporter::testEnded() {
    if (!m_window->snapshot().movePending) {
        write();
        return;
    }
    m_moveWait->setEnabled(true);
}

void Reporter::writeDue() {
    m_moveWait->setEnabled(false);
    write();
}

bool Reporter::write() {
    RunFacts facts = m_collector->facts();
    facts.deviceId = m_deviceId->text().trimmed();
    facts.morvikVersion = QStringLiteral(MORVIK_VERSION);
    const Criteria criteria = m_options.criteria();
    stats::MoveTable &table = m_stats->table();
    const Judged judged = judgeTable(table, criteria);
    ReportInput in;
    in.facts = &facts;
    in.judged = &judged;
    in.criteria = &criteria;
    in.table = &table;
    const ReportPaths where = paths();
    QString error;
    const bool ok = writeReportFiles(where, in, &error);
    const QString text = ok ? kWritten.arg(QDir::toNativeSeparators(where.pdf)) : error;
    m_notice->setToolTip(text);
    m_notice->setText(m_notice->fontMetrics().elidedText(text, Qt::ElideMiddle, kNoticeWidth));
    if (ok) {
        m_reportedMoves = m_collector->moves();
        ++m_written;
    }
    return ok;
}

void Reporter::writeIfNew() {
    if (m_collector->moves() != m_reportedMoves)
        write();
}

bool Reporter::eventFilter(QObject *watched, QEvent *event) {
    // A window being destroyed hides itself once more after its own destructor ran; by then it is
    // no longer a TFmMain, and the cast tells so.
    if (event->type() == QEvent::Hide && !m_closed && watched == m_window &&
        qobject_cast<TFmMain *>(watched) && m_window->closing()) {
        m_closed = true;
        m_collector->look();
        writeIfNew();
    }
    return QObject::eventFilter(watched, event);
}

Reporter *attach(TFmMain *window, stats::StatsWindow *stats, ReporterOptions options) {
    return new Reporter(window, stats, std::move(options));
}

} // namespace report
