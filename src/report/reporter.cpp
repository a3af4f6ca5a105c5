#include "report/reporter.h"

#include "main/fmmain.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "platform/worker.h"
#include "report/pdfreport.h"
#include "run/liverun.h"

#include <QDeadlineTimer>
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
const QString kWriting = QStringLiteral("보고서 쓰는 중…");
// Said in the notice and the journal when closing lets go of reports still being written.
const QString kLetGo = QStringLiteral("보고서 쓰기가 %1초 안에 끝나지 않아 기다리지 않고 닫음");
const QString kDeviceLabel = QStringLiteral(" 장치 번호 : ");
const QString kDeviceHint = QStringLiteral("보고서와 실행 기록에 들어가는 장치 번호 (예: 일련번호)");
constexpr int kDeviceBoxWidth = 160;
constexpr int kNoticeWidth = 280;
// How long a test's report waits for the move the test left in flight. A completion comes within
// the time-out; a move whose wait another reply ended may never hear one, and is then reported
// as still waiting by the report written on close.
constexpr int kMoveWaitMs = 30000;

} // namespace

Reporter::Reporter(TFmMain &window, run::LiveRun &run, QBoxLayout *buttons, ReporterOptions options)
    : QObject(&window), m_window(window), m_run(run), m_options(std::move(options)) {
    setObjectName(QStringLiteral("Reporter"));
    if (!m_options.writeFiles)
        m_options.writeFiles = writeReportFiles;
    m_worker = new platform::Worker(this);
    m_worker->setObjectName(QStringLiteral("ReportWorker"));
    connect(&m_run, &run::LiveRun::testEnded, this, &Reporter::testEnded);
    // Running while a test's report waits for the move the test left on its way.
    m_moveWait = new platform::Timer(&window.clock(), this);
    m_moveWait->setInterval(kMoveWaitMs);
    m_moveWait->OnTimer = [this] { writeDue(); };
    connect(&m_run, &run::LiveRun::moveAdded, this, [this] {
        if (m_moveWait->Enabled())
            writeDue();
    });

    // The device number right under the log name, where the operator reads which file is which
    // unit's: a row of its own, drawn as the log name's, so the right-hand column grows no wider.
    auto *row = new QFrame(window.Pn_Right);
    row->setObjectName(QStringLiteral("frmDeviceId"));
    row->setStyleSheet(QStringLiteral("QFrame#frmDeviceId { background-color: white; }"));
    row->setFrameShape(window.frmLogFile->frameShape());
    row->setFrameShadow(window.frmLogFile->frameShadow());
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setSpacing(window.layLogFile->spacing());
    rowLayout->setContentsMargins(window.layLogFile->contentsMargins());
    auto *label = new QLabel(kDeviceLabel, row);
    label->setObjectName(QStringLiteral("lblDeviceId"));
    m_deviceId = new QLineEdit(m_options.deviceId, row);
    m_deviceId->setObjectName(QStringLiteral("Ed_DeviceId"));
    m_deviceId->setToolTip(kDeviceHint);
    m_deviceId->setFixedWidth(kDeviceBoxWidth);
    rowLayout->addWidget(label);
    rowLayout->addWidget(m_deviceId);
    rowLayout->addStretch(1);
    window.layRight->insertWidget(window.layRight->indexOf(window.frmLogFile) + 1, row);

    QWidget *host = buttons ? buttons->parentWidget() : nullptr;
    m_button = new QPushButton(kButton, host);
    m_button->setObjectName(QStringLiteral("Bt_StatsReport"));
    m_button->setToolTip(kButtonHint);
    m_button->setMinimumSize(84, 28);
    m_button->setAutoDefault(false);
    m_notice = new QLabel(host);
    m_notice->setObjectName(QStringLiteral("La_StatsReport"));
    m_notice->setMaximumWidth(kNoticeWidth);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (buttons) {
        buttons->addWidget(m_button);
        buttons->addWidget(m_notice);
    } else {
        m_button->hide();
        m_notice->hide();
    }
    connect(m_button, &QPushButton::clicked, this, &Reporter::request);
    // The number typed is the run's, for every view of it.
    connect(m_deviceId, &QLineEdit::textChanged, &m_run,
            [this](const QString &text) { m_run.setDeviceId(text.trimmed()); });
    m_run.setDeviceId(m_deviceId->text().trimmed());

    // A closing window is hidden after its own close handling, so moves it finished on the way
    // out are in the table by then.
    window.installEventFilter(this);
}

Reporter::~Reporter() = default;

ReportPaths Reporter::paths() const {
    return reportPathsForLog(m_window.logFilePath());
}

void Reporter::testEnded() {
    if (!m_window.snapshot().movePending) {
        request();
        return;
    }
    m_moveWait->setEnabled(true);
}

void Reporter::writeDue() {
    m_moveWait->setEnabled(false);
    request();
}

int Reporter::pending() const {
    return m_worker->pending();
}

void Reporter::request() {
    const ReportPaths where = paths();
    // Shared with the worker, and let go of there or here, whichever is last.
    auto copy = std::make_shared<const run::RunCopy>(m_run.copy());
    // A report still waiting for the same files is made from this newer copy instead: it holds
    // everything the older one did.
    m_worker->run<Outcome>(
        where.pdf,
        [copy, where, writeFiles = m_options.writeFiles] {
            ReportInput in;
            in.facts = &copy->facts;
            in.judged = &copy->judged;
            in.criteria = &copy->criteria;
            in.table = copy->table.get();
            // The moves' run times count from the program's start, when the facts began.
            in.clockOriginMs = double(copy->facts.startedMs);
            Outcome out;
            out.moves = copy->table->moves();
            out.ok = writeFiles(where, in, &out.text);
            if (out.ok)
                out.text = kWritten.arg(QDir::toNativeSeparators(where.pdf));
            return out;
        },
        [this](const Outcome &out) { reportDone(out); });
    show(kWriting);
}

void Reporter::reportDone(const Outcome &out) {
    m_lastOk = out.ok;
    if (out.ok) {
        m_reportedMoves = out.moves;
        ++m_written;
    }
    // While more are being written that is what the notice says; a failure stays in sight.
    show(out.ok && m_worker->pending() > 0 ? kWriting : out.text);
}

void Reporter::show(const QString &text) {
    m_notice->setToolTip(text);
    m_notice->setText(m_notice->fontMetrics().elidedText(text, Qt::ElideMiddle, kNoticeWidth));
}

bool Reporter::waitForReports(int ms) {
    return m_worker->wait(ms);
}

bool Reporter::write() {
    request();
    // The report just asked for is the last one written.
    return waitForReports() && m_lastOk;
}

void Reporter::letGo() {
    m_worker->letGo();
    const QString text = kLetGo.arg((m_options.closeWaitMs + 999) / 1000);
    show(text);
    m_window.addStatusLine(platform::timeStamp() + text);
}

void Reporter::writeIfNew() {
    if (m_run.moves() != m_reportedMoves)
        request();
}

bool Reporter::eventFilter(QObject *watched, QEvent *event) {
    // A window being destroyed hides itself once more after its own destructor ran; by then it is
    // no longer a TFmMain, and the cast tells so.
    if (event->type() == QEvent::Hide && !m_closed && watched == &m_window &&
        qobject_cast<TFmMain *>(watched) && m_window.closing()) {
        m_closed = true;
        m_run.look();
        // Reports asked for before go first, so that the one of the close only holds what they
        // did not; then the window waits for the last, a bounded time.
        const QDeadlineTimer deadline(m_options.closeWaitMs);
        if (waitForReports(int(deadline.remainingTime()))) {
            writeIfNew();
            waitForReports(int(deadline.remainingTime()));
        }
        if (pending() > 0)
            letGo();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace report
