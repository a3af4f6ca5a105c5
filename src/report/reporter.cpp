#include "report/reporter.h"

#include "main/fmmain.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "report/pdfreport.h"
#include "report/reportcommand.h"
#include "report/reportcontrols.h"
#include "run/liverun.h"
#include "rundata/csvline.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace report {

namespace {
const QString kButtonHint = QStringLiteral("보고서(PDF)와 실행 기록(JSON)을 로그 파일 옆에 쓴다.");
const QString kDeviceLabel = QStringLiteral(" 장치 번호 : ");
const QString kDeviceHint = QStringLiteral("보고서와 실행 기록에 들어가는 장치 번호 (예: 일련번호)");
const QString kOperatorLabel = QStringLiteral(" 작업자 : ");
const QString kOperatorHint = QStringLiteral("보고서와 실행 기록에 들어가는 작업자 이름");
constexpr int kDeviceBoxWidth = 120;
constexpr int kOperatorBoxWidth = 90;
// A test's report waits for the move the test left in flight until that move's own time-out
// has run out (counted from the test's end, so never shorter), and this much longer for the
// time-out's outcome to come round. A move whose wait another reply ended may never hear one,
// and is then reported as still waiting by the report written on close.
constexpr int kMoveWaitMarginMs = 2000;
} // namespace

Reporter::Reporter(TFmMain &window, run::LiveRun &run, QBoxLayout *buttons, ReporterOptions options)
    : QObject(&window), m_window(window), m_run(run), m_options(std::move(options)) {
    setObjectName(QStringLiteral("Reporter"));
    if (!m_options.writeFiles)
        m_options.writeFiles = writeReportFiles;
    connect(&m_run, &run::LiveRun::testEnded, this, &Reporter::testEnded);
    // Running while a test's report waits for the move the test left on its way.
    m_moveWait = new platform::Timer(&window.clock(), this);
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
    // A labelled box of the run's facts: what is typed goes to the run, for every view of it.
    const auto addBox = [&](const QString &labelText, const char *name, const QString &hint, int width,
                            const QString &text, const std::function<void(const QString &)> &set) {
        auto *label = new QLabel(labelText, row);
        label->setObjectName(QStringLiteral("lbl") + QLatin1String(name));
        auto *box = new QLineEdit(text, row);
        box->setObjectName(QStringLiteral("Ed_") + QLatin1String(name));
        box->setToolTip(hint);
        box->setFixedWidth(width);
        rowLayout->addWidget(label);
        rowLayout->addWidget(box);
        connect(box, &QLineEdit::textChanged, &m_run, [set](const QString &typed) { set(typed.trimmed()); });
        set(text.trimmed());
        return box;
    };
    m_deviceId = addBox(kDeviceLabel, "DeviceId", kDeviceHint, kDeviceBoxWidth, m_options.deviceId,
                        [this](const QString &id) { m_run.setDeviceId(id); });
    // Who runs the test, beside the unit it runs on.
    m_operator = addBox(kOperatorLabel, "Operator", kOperatorHint, kOperatorBoxWidth, m_options.operatorName,
                        [this](const QString &name) { m_run.setOperatorName(name); });
    rowLayout->addStretch(1);
    window.layRight->insertWidget(window.layRight->indexOf(window.frmLogFile) + 1, row);

    const ReportControls controls = addReportControls(buttons, &window, kButtonHint);
    m_button = controls.button;
    m_notice = controls.notice;
    m_queue = new ReportQueue(m_notice, m_options.closeWaitMs, this);
    connect(m_button, &QPushButton::clicked, this, &Reporter::request);

    // A closing window is hidden after its own close handling, so moves it finished on the way
    // out are in the table by then.
    window.installEventFilter(this);
}

Reporter::~Reporter() = default;

run::ReportPaths Reporter::paths() const {
    return run::reportPathsForLog(m_window.logFilePath());
}

void Reporter::testEnded() {
    const RunSnapshot s = m_window.snapshot();
    if (!s.movePending) {
        request();
        return;
    }
    m_moveWait->setInterval(s.moveTimeOutMs + kMoveWaitMarginMs);
    m_moveWait->setEnabled(true);
}

void Reporter::writeDue() {
    m_moveWait->setEnabled(false);
    request();
}

int Reporter::pending() const {
    return m_queue->pending();
}

void Reporter::request() {
    const run::ReportPaths where = paths();
    const QString moveFile = rundata::csvPathForLog(m_window.logFilePath());
    // Shared with the worker, and let go of there or here, whichever is last.
    auto copy = std::make_shared<const run::RunCopy>(m_run.copy());
    // A report still waiting for the same files is made from this newer copy instead: it holds
    // everything the older one did.
    m_queue->request(where.pdf, [copy, where, moveFile, writeFiles = m_options.writeFiles] {
        // The rows are those of the log's move file, read as `morvik --report` reads it, so
        // that the two agree row for row: the live run may hold moves journaled under an
        // earlier log name, and a log name used again appends this run to a file that holds
        // earlier ones (the file's last run is read). The live run adds what the file lacks
        // (tests, settings, firmware, outages, alarms). Without a readable move file (no move yet,
        // or none of its lines could be written) the live run's own moves are reported.
        run::RunFacts facts = copy->facts;
        rundata::MoveTable table;
        const bool fromFile =
            QFileInfo::exists(moveFile) && readMoveTable(moveFile, table, &facts, [](const QString &) {});
        const run::Judged judged = fromFile ? run::judgeTable(table, copy->criteria) : run::Judged();
        ReportInput in;
        in.facts = fromFile ? &facts : &copy->facts;
        in.judged = fromFile ? &judged : &copy->judged;
        in.criteria = &copy->criteria;
        in.table = fromFile ? &table : copy->table.get();
        in.clockOriginMs = double(in.table->originMs());
        ReportQueue::Outcome out;
        out.pdf = where.pdf;
        out.moves = copy->table->moves();
        out.ok = writeFiles(where, in, &out.error);
        return out;
    });
}

bool Reporter::waitForReports(int ms) {
    return m_queue->wait(ms);
}

bool Reporter::write() {
    request();
    // The report just asked for is the last one written.
    return m_queue->waitForLast();
}

void Reporter::journal(const QString &text) {
    m_window.addStatusLine(platform::timeStamp() + text);
}

void Reporter::writeIfNew() {
    if (m_run.moves() != m_queue->movesWritten())
        request();
}

bool Reporter::eventFilter(QObject *watched, QEvent *event) {
    // A window being destroyed hides itself once more after its own destructor ran; by then it is
    // no longer a TFmMain, and the cast tells so.
    if (event->type() == QEvent::Hide && !m_closed && watched == &m_window &&
        qobject_cast<TFmMain *>(watched) && m_window.closing()) {
        m_closed = true;
        // Reports asked for before go first, so that the one of the close only holds what they
        // did not; then the window waits for the last, a bounded time.
        const QString said = m_queue->close([this] { writeIfNew(); });
        if (!said.isEmpty())
            journal(said);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace report
