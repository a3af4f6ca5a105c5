/*
 * Stands up a real main window on platform substitutes and reads back what it journals. The
 * constructor keeps handles to the substitutes the tests drive, moves the filled Platform into the
 * window and then attaches the features to it. Tests open the port, feed bytes and advance the
 * shared virtual clock, then compare the log file with the window's two lists.
 */
#include "support/windowfixture.h"

#include "app/features.h"
#include "func/func.h"
#include "report/reporter.h"

#include <QFile>

namespace {
// Records what the window asks of the sleep guard; only changes of state are recorded, as only
// they reach the system.
class RecordingSleepGuard final : public platform::SleepGuard {
public:
    explicit RecordingSleepGuard(std::shared_ptr<QStringList> calls) : m_calls(std::move(calls)) {}
    void hold() override {
        // Repeated calls in the same state leave no entry: hold, hold, release is recorded as
        // "hold", "release".
        if (!m_held)
            *m_calls << QStringLiteral("hold");
        m_held = true;
    }
    void release() override {
        if (m_held)
            *m_calls << QStringLiteral("release");
        m_held = false;
    }

private:
    std::shared_ptr<QStringList> m_calls;
    bool m_held = false;
};
} // namespace

const char *const kStampPattern = "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} ";

WindowFixture::WindowFixture(const QStringList &ports, bool autoStart, platform::PortNaming naming) {
    platform::Platform p;
    clock = std::make_shared<platform::VirtualClock>();
    p.clock = clock;
    auto fake = std::make_unique<platform::FakeSerialPort>();
    // Taken before the move below, after which fake is null and the Platform owns the port.
    port = fake.get();
    p.port = std::move(fake);
    auto list = std::make_unique<platform::FixedPortList>(ports, naming);
    portList = list.get();
    p.portList = std::move(list);
    p.screenSaver = std::make_unique<platform::NullScreenSaverGuard>();
    p.sleepGuard = std::make_unique<RecordingSleepGuard>(sleepCalls);
    p.rootDir = dir.path();
    p.autoStart = autoStart;
    w = std::make_unique<TFmMain>(std::move(p));
    // The features as the program attaches them; the run's clock runs on the test's virtual time
    // from the real start.
    FeatureOptions options;
    // The real start time is read once and then only the virtual clock adds to it, so a reading of
    // 250 gives base + 250. Capturing the shared pointer by value keeps the clock alive for this
    // function.
    options.now = [c = clock, base = platform::wallClockMs()] { return base + c->nowMs(); };
    static_cast<Features &>(*this) = attachFeatures(*w, options);
    w->show();
}

WindowFixture::~WindowFixture() {
    // The window goes while the directory, clock and call list it was given still exist.
    w.reset();
}

void WindowFixture::advance(qint64 ms) {
    clock->advance(ms);
    if (w && reporter)
        reporter->waitForReports();
}

void WindowFixture::connect(const QString &name) {
    port->Open(name);
    w->CommOpenKind(1, true);
    w->ButtonActive(TFmMain::kButtonsAll, true);
}

QByteArray WindowFixture::logBytes() const {
    QFile f(w->logFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList WindowFixture::logLines() const {
    QStringList lines = QString::fromUtf8(logBytes()).split(QStringLiteral("\r\n"));
    // Text ending in CR LF splits into one empty piece too many: "a\r\nb\r\n" gives "a", "b" and
    // "". An empty log gives a single empty piece, so it ends as no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

static QStringList linesOf(const LineView *e) {
    QStringList lines;
    lines.reserve(e->lineCount());
    for (qsizetype i = 0; i < e->lineCount(); ++i)
        lines.append(e->line(i));
    return lines;
}

QStringList WindowFixture::statusLines() const {
    return linesOf(w->Memo_Status);
}
QStringList WindowFixture::timeLines() const {
    return linesOf(w->Memo_Time);
}

QString WindowFixture::logMismatch() const {
    const QStringList status = statusLines();
    const QStringList times = timeLines();
    const QStringList log = logLines();
    if (log.size() != status.size() + times.size())
        return QStringLiteral("%1 log lines for %2 list lines")
            .arg(log.size())
            .arg(status.size() + times.size());
    // Walks the log as a merge of both lists. The sizes are equal by now, so once every log line
    // has used up one entry, neither list has any left over.
    qsizetype si = 0, ti = 0;
    for (const QString &line : log) {
        if (si < status.size() && line == status.at(si))
            ++si;
        else if (ti < times.size() && line == times.at(ti))
            ++ti;
        else
            return QStringLiteral("log line out of order: ") + line;
    }
    return QString();
}
