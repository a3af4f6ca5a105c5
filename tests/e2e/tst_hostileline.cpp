// A real window on a real serial port over a pseudo-terminal, facing a hostile line: floods of
// random bytes, long runs of one marker, a device that keeps vanishing, a write cut off half-way.
#include "app/features.h"
#include "link/framer.h"
#include "main/fmmain.h"
#include "platform/pty.h"
#include "platform/qtserialport.h"
#include "sim/ptycontroller.h"
#include "support/bytes.h"
#include "support/realtime.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <poll.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {
const QString kClosed = QStringLiteral(" 통신 : 닫혀 있습니다.");
// A version frame whose text no junk frame is likely to produce by chance.
const QByteArray kGoodFrame = bytes({'S', 'V', 23, 5, 7, 12, 'B', 'E'});
const QString kGoodVersion = QStringLiteral("2023-5-7 버전 1.2");
constexpr int kWaitMs = 10000;

QString connectedText(const QString &path) {
    return QStringLiteral(" 통신 : ") + path + QStringLiteral("에 연결 되었습니다.");
}

int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

// Writes into the master side from a thread of its own, as fast as the terminal takes the bytes:
// either one payload, or random bytes until stopped.
class LineWriter {
public:
    LineWriter(platform::PtyMaster &pty, QByteArray payload) : m_pty(pty), m_payload(std::move(payload)) {
        m_thread = std::thread([this] { run(); });
    }
    ~LineWriter() { finish(); }
    void finish() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool done() const { return m_done; }
    qint64 written() const { return m_written; }

private:
    void run() {
        QRandomGenerator random(20240305);
        QByteArray block(4096, '\0');
        QByteArray rest = m_payload;
        const bool flood = m_payload.isEmpty();
        while (!m_stop && (flood || !rest.isEmpty())) {
            if (flood && rest.isEmpty()) {
                random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
                rest = block;
            }
            const qint64 n = m_pty.write(rest);
            if (n < 0)
                break;
            m_written += n;
            rest.remove(0, n);
            if (n == 0) {
                pollfd p{int(m_pty.descriptor()), POLLOUT, 0};
                (void)::poll(&p, 1, 10);
            }
        }
        m_done = true;
    }

    platform::PtyMaster &m_pty;
    const QByteArray m_payload;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<qint64> m_written{0};
};

// A window built as the program builds it, with the pseudo-terminal as its one port, opened by
// the operator's open button. It watches the assembly buffer after every received chunk.
struct LineWindow {
    QTemporaryDir dir;
    std::unique_ptr<TFmMain> w;
    qsizetype largestRxBuf = 0;

    explicit LineWindow(const QString &path) {
        platform::Platform p;
        p.clock = std::make_shared<platform::RealClock>();
        p.port = std::make_unique<platform::QtSerialPort>();
        p.portList = std::make_unique<platform::FixedPortList>(QStringList{path}, platform::PortNaming::Path);
        p.screenSaver = std::make_unique<platform::NullScreenSaverGuard>();
        p.rootDir = dir.path();
        p.autoStart = false;
        w = std::make_unique<TFmMain>(std::move(p));
        attachFeatures(*w);
        w->show();
        w->CommPSearch(); // fills the port list as the start-up search would
        // Connected after the window's own handler, so it sees the buffer the chunk left.
        QObject::connect(w->VaComm1, &platform::SerialPort::RxChar, w.get(),
                         [this] { largestRxBuf = qMax(largestRxBuf, w->_RxBuf.size()); });
    }
    bool open() {
        w->Bt_ComOpenClick(w->Bt_ComOpen);
        return w->VaComm1->Active();
    }
    // The next good frame is decoded, whatever came before it.
    bool decodesGoodFrame(platform::PtyMaster &pty) {
        w->Ed_BPVer->clear();
        LineWriter writer(pty, kGoodFrame); // behind whatever the terminal still holds
        return runUntil([this] { return w->Ed_BPVer->text() == kGoodVersion; }, kWaitMs);
    }
};

// Ticks of a 100 ms timer: a window whose event loop is blocked gets none.
struct Heartbeat {
    QTimer timer;
    int ticks = 0;
    Heartbeat() {
        timer.setInterval(100);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { ++ticks; });
        timer.start();
    }
};

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}
} // namespace

class TestHostileLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void floodOfRandomBytesLeavesTheWindowResponsive();
    void longRunsAreTakenAndTheNextFrameDecodes_data();
    void longRunsAreTakenAndTheNextFrameDecodes();
    void deviceThatKeepsVanishingLeaksNoDescriptors();
    void writeCutOffByAVanishingDeviceClosesThePort();

private:
    std::unique_ptr<platform::PtyMaster> m_pty;
};

void TestHostileLine::init() {
    m_pty = std::make_unique<platform::PtyMaster>();
    QString error;
    if (!m_pty->open(&error))
        QSKIP(qPrintable(QStringLiteral("no pseudo-terminals here: ") + error));
}

void TestHostileLine::floodOfRandomBytesLeavesTheWindowResponsive() {
    LineWindow lw(m_pty->slavePath());
    QVERIFY(lw.open());
    lw.w->Tmr_MRun->setEnabled(true); // the status pump shows and logs what the junk decodes to
    QTest::qWait(200);
    const qint64 rssBefore = residentKiB();

    Heartbeat beat;
    LineWriter flood(*m_pty, QByteArray());
    runUntil([] { return false; }, 3000);
    flood.finish();
    const int ticks = beat.ticks;

    QVERIFY(flood.written() > 0);
    // Thirty ticks were due; the flood must not starve the event loop. Any count above one shows
    // it kept turning (how many is the machine's business, not this test's).
    QVERIFY2(ticks >= 2, qPrintable(QStringLiteral("%1 ticks in 3 s").arg(ticks)));
    QVERIFY(lw.decodesGoodFrame(*m_pty));
    QVERIFY(lw.w->VaComm1->Active());
    QCOMPARE(lw.w->Panel(0), connectedText(m_pty->slavePath()));
    QVERIFY(lw.largestRxBuf <= wire::kRxBufLimit + 1);
    // The lists grow with the junk lines the pump shows, a few per megabyte; sanitizer builds
    // keep freed memory in quarantine.
    const qint64 grownMiB = (residentKiB() - rssBefore) / 1024;
    qInfo("flood: %lld bytes written, %d ticks, %d status lines, RSS grew by %lld MiB",
          qint64(flood.written()), ticks, int(lw.w->Memo_Status->lineCount()), grownMiB);
    if (!sanitized())
        QVERIFY2(grownMiB < 64, qPrintable(QStringLiteral("RSS grew by %1 MiB").arg(grownMiB)));
}

void TestHostileLine::longRunsAreTakenAndTheNextFrameDecodes_data() {
    QTest::addColumn<QByteArray>("run");
    QByteArray ordinary(1 << 20, '\0');
    QRandomGenerator random(7);
    for (char &c : ordinary) {
        do
            c = char(random.bounded(256));
        while (c == 'S' || c == 'E' || c == 'P');
    }
    QByteArray noE = ordinary;
    for (qsizetype i = 0; i < noE.size(); i += 997)
        noE[i] = 'S';
    QTest::newRow("100,000 S") << QByteArray(100000, 'S');
    QTest::newRow("100,000 E") << QByteArray(100000, 'E');
    QTest::newRow("1 MB without S or E after an S") << QByteArray("S") + ordinary;
    QTest::newRow("1 MB without an E, an S every 997 bytes") << noE;
}

void TestHostileLine::longRunsAreTakenAndTheNextFrameDecodes() {
    QFETCH(QByteArray, run);
    LineWindow lw(m_pty->slavePath());
    QVERIFY(lw.open());
    LineWriter writer(*m_pty, run);
    QVERIFY(runUntil([&] { return writer.done(); }, kWaitMs));
    QCOMPARE(writer.written(), run.size());
    QVERIFY(lw.decodesGoodFrame(*m_pty));
    QVERIFY(lw.w->VaComm1->Active());
    QVERIFY(lw.largestRxBuf <= wire::kRxBufLimit + 1);
}

void TestHostileLine::deviceThatKeepsVanishingLeaksNoDescriptors() {
    sim::DeviceConfig quick;
    quick.latencyMs = 1;
    sim::PtyController plate(quick);
    QTemporaryDir linkDir;
    plate.setLinkPath(linkDir.filePath(QStringLiteral("plate")));
    QString error;
    QVERIFY2(plate.start(&error), qPrintable(error));
    LineWindow lw(plate.path());

    constexpr int kCycles = 30;
    int descriptorsAfterFirst = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        QVERIFY2(lw.open(), qPrintable(QStringLiteral("cycle %1").arg(cycle)));
        QCOMPARE(lw.w->Panel(0), connectedText(plate.path()));
        plate.device().vanish();
        QTRY_VERIFY_WITH_TIMEOUT(!lw.w->VaComm1->Active(), kWaitMs);
        QCOMPARE(lw.w->Panel(0), kClosed);
        QVERIFY2(plate.start(&error), qPrintable(error));
        if (cycle == 0)
            descriptorsAfterFirst = openDescriptors();
    }
    QCOMPARE(openDescriptors(), descriptorsAfterFirst);
    // The last one back still answers.
    QVERIFY(lw.open());
    lw.w->_Comm_C_Flag = false;
    QVERIFY(lw.w->VaComm1->WriteText("$CE"));
    QTRY_VERIFY_WITH_TIMEOUT(lw.w->_Comm_C_Flag, kWaitMs);
}

void TestHostileLine::writeCutOffByAVanishingDeviceClosesThePort() {
    // Nobody reads the far end, so the terminal's buffer fills and the port keeps the rest of
    // the bytes queued; then the device goes with the write half done.
    LineWindow lw(m_pty->slavePath());
    QVERIFY(lw.open());
    QVERIFY(lw.w->VaComm1->WriteText(QByteArray(1 << 20, 'x')));
    QTest::qWait(200);
    lw.w->Bt_VerClick(lw.w->Bt_Ver);
    QCOMPARE(lw.w->Panel(2), QStringLiteral(" 버전 읽기 전송"));
    const qsizetype arrived = m_pty->read().size();
    QVERIFY2(arrived > 0 && arrived < (1 << 20), qPrintable(QString::number(arrived)));
    m_pty->close();

    QTRY_VERIFY_WITH_TIMEOUT(!lw.w->VaComm1->Active(), kWaitMs);
    QCOMPARE(lw.w->Panel(0), kClosed);
    lw.w->Bt_VerClick(lw.w->Bt_Ver);
    QCOMPARE(lw.w->Panel(2), QStringLiteral(" 통신 포트가 닫혀 있습니다."));
}

QTEST_MAIN(TestHostileLine)
#include "tst_hostileline.moc"
