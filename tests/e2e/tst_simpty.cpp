// The simulated controller on a pseudo-terminal, seen through the real serial port stand-in:
// commands are answered, and a vanished device closes the port and can come back. The port reads
// on a thread of its own: bytes are taken and stamped while this thread is busy, and those that
// came before a loss reach the reader before the loss does. Writes go out from this thread
// whole and in order while replies come in, also when the system's buffer is full.
#include "platform/clock.h"
#include "platform/pty.h"
#include "platform/qtserialport.h"
#include "sim/ptycontroller.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {
constexpr int kWaitMs = 5000;

// Opens a pseudo-terminal and the port on its slave. False when the test cannot go on: skipped
// where the system has no pseudo-terminal, failed where the port does not open.
bool openOnPty(platform::PtyMaster &master, platform::QtSerialPort &port) {
    QString error;
    if (!master.open(&error)) {
        QTest::qSkip(qPrintable(QStringLiteral("no pseudo-terminal: ") + error), __FILE__, __LINE__);
        return false;
    }
    if (!port.Open(master.slavePath())) {
        QTest::qFail(qPrintable(port.errorText()), __FILE__, __LINE__);
        return false;
    }
    return true;
}
} // namespace

class TestSimPty : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void commandsAreAnsweredOverThePseudoTerminal_data();
    void commandsAreAnsweredOverThePseudoTerminal();
    void vanishedDeviceClosesThePortAndComesBackBehindItsLink();
    void bytesAreTakenAndStampedWhileThisThreadIsBusy();
    void bytesBeforeALossArriveBeforeTheLoss();
    void manyWritesGoOutWholeAndInOrderWhileRepliesArrive();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<sim::PtyController> m_controller;
    std::unique_ptr<platform::QtSerialPort> m_port;
    QByteArray m_received;
};

void TestSimPty::init() {
    sim::DeviceConfig config;
    config.baseMs = 50;
    config.stepMs = 10;
    config.twoHand = true;
    m_controller = std::make_unique<sim::PtyController>(config);
    m_controller->setLinkPath(m_dir.filePath(QStringLiteral("plate")));
    QString error;
    if (!m_controller->start(&error))
        QSKIP(qPrintable(QStringLiteral("no pseudo-terminal: ") + error));
    m_port = std::make_unique<platform::QtSerialPort>();
    connect(m_port.get(), &platform::SerialPort::RxChar, this, [this] { m_received += m_port->ReadText(); });
    m_received.clear();
}

void TestSimPty::cleanup() {
    m_port.reset();
    m_controller.reset();
}

void TestSimPty::commandsAreAnsweredOverThePseudoTerminal_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("port search") << QByteArray("$CE") << QByteArray("SCE");
    QTest::newRow("motion") << QByteArray::fromHex("24 0C 0C 07 52 30 45")
                            << QByteArray::fromHex("53 0C 0C 07 52 30 45");
    QTest::newRow("state of the two-hand device")
        << QByteArray("$OE") << QByteArray::fromHex("53 52 4F 00 50 45 53 52 4F 00 42 45 53 52 4F 00 4C 45");
}

void TestSimPty::commandsAreAnsweredOverThePseudoTerminal() {
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QVERIFY2(m_port->Open(m_controller->path()), qPrintable(m_port->errorText()));
    QVERIFY(m_port->WriteText(command));
    QTRY_COMPARE_WITH_TIMEOUT(m_received, reply, kWaitMs);
}

void TestSimPty::vanishedDeviceClosesThePortAndComesBackBehindItsLink() {
    QVERIFY2(m_port->Open(m_controller->path()), qPrintable(m_port->errorText()));
    QSignalSpy lost(m_port.get(), &platform::SerialPort::Lost);
    QSignalSpy vanished(m_controller.get(), &sim::LiveController::vanished);
    // A move is under way when the device goes: its reply never comes.
    QVERIFY(m_port->WriteText(QByteArray::fromHex("24 01 01 0C 52 30 45")));
    m_controller->device().vanish();
    QCOMPARE(vanished.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWaitMs);
    QVERIFY(!m_port->Active());
    QVERIFY(!m_controller->isServing());

    QVERIFY(m_controller->start());
    QCOMPARE(QFileInfo(m_controller->path()).symLinkTarget(), m_controller->slavePath());
    QVERIFY2(m_port->Open(m_controller->path()), qPrintable(m_port->errorText()));
    m_received.clear();
    QVERIFY(m_port->WriteText("$CE"));
    QTRY_COMPARE_WITH_TIMEOUT(m_received, QByteArray("SCE"), kWaitMs);
    QCOMPARE(lost.count(), 1);
}

void TestSimPty::bytesAreTakenAndStampedWhileThisThreadIsBusy() {
    platform::PtyMaster master;
    auto clock = std::make_shared<platform::RealClock>();
    platform::QtSerialPort port;
    port.setClock(clock);
    if (!openOnPty(master, port))
        return;
    const qint64 before = clock->counter();
    QCOMPARE(master.write(QByteArray("SCE")), qint64(3));
    // This thread turns no event loop: the chunk can only come from the reader thread.
    platform::Received chunk;
    QByteArray taken;
    qint64 firstStamp = -1;
    for (int i = 0; i < kWaitMs / 5 && taken.size() < 3; ++i) {
        QThread::msleep(5);
        while (port.ReadChunk(&chunk)) {
            if (firstStamp < 0)
                firstStamp = chunk.counter;
            taken += chunk.bytes;
        }
    }
    const qint64 after = clock->counter();
    QCOMPARE(taken, QByteArray("SCE"));
    QVERIFY(firstStamp >= before);
    QVERIFY(firstStamp <= after);
    QVERIFY(chunk.wallMs > 0);

    // A write is stamped by the port when the system took it.
    const qint64 beforeWrite = clock->counter();
    QVERIFY(port.WriteText(QByteArray("$CE")));
    QVERIFY(port.lastWriteCounter() >= beforeWrite);
    QVERIFY(port.lastWriteCounter() <= clock->counter());
}

void TestSimPty::bytesBeforeALossArriveBeforeTheLoss() {
#if !defined(Q_OS_UNIX)
    QSKIP("needs a pseudo-terminal's input queue");
#else
    platform::PtyMaster master;
    platform::QtSerialPort port;
    if (!openOnPty(master, port))
        return;
    QStringList events;
    QByteArray received;
    connect(&port, &platform::SerialPort::RxChar, this, [&] {
        received += port.ReadText();
        events << QStringLiteral("bytes");
    });
    connect(&port, &platform::SerialPort::Lost, this, [&] { events << QStringLiteral("lost"); });
    // The bytes are taken by the reader thread (the terminal's input queue is empty), and only
    // then the device goes, before this thread has turned its event loop once.
    const int probe =
        ::open(QFile::encodeName(master.slavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(probe >= 0);
    QCOMPARE(master.write(QByteArray("SFE")), qint64(3));
    int queued = 3;
    for (int i = 0; i < kWaitMs / 5 && queued > 0; ++i) {
        QThread::msleep(5);
        if (::ioctl(probe, FIONREAD, &queued) != 0)
            queued = -1;
    }
    ::close(probe);
    QCOMPARE(queued, 0);
    QVERIFY(events.isEmpty());
    master.close();
    QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("lost")), kWaitMs);
    QCOMPARE(received, QByteArray("SFE"));
    QCOMPARE(events.first(), QStringLiteral("bytes"));
    QCOMPARE(events.last(), QStringLiteral("lost"));
    QVERIFY(!port.Active());
    QCOMPARE(port.ReadText(), QByteArray());
#endif
}

void TestSimPty::manyWritesGoOutWholeAndInOrderWhileRepliesArrive() {
    platform::PtyMaster master;
    platform::QtSerialPort port;
    if (!openOnPty(master, port))
        return;

    // Numbered frames of every length from 3 to 60 bytes: far more than the terminal holds, so
    // that the first half fills the system's buffer while nobody reads the far end.
    QList<QByteArray> frames;
    QByteArray expectedOut;
    for (int i = 0; expectedOut.size() < 256 * 1024; ++i) {
        const int length = 3 + i % 58;
        QByteArray f = '$' + QByteArray::number(i) + '.';
        while (f.size() < length - 1)
            f += char('a' + i % 26);
        f += 'E';
        frames << f;
        expectedOut += f;
    }
    QByteArray replies;
    for (int i = 0; replies.size() < 32 * 1024; ++i)
        replies += 'S' + QByteArray::number(i) + 'E';

    // The device: sends the replies in small chunks throughout, and reads what the port wrote
    // only once told to.
    std::atomic<bool> readNow{false};
    QByteArray wrote;
    std::thread device([&] {
        qsizetype sent = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((sent < replies.size() || wrote.size() < expectedOut.size()) &&
               std::chrono::steady_clock::now() < deadline) {
            if (sent < replies.size()) {
                const qint64 n = master.write(replies.mid(sent, 7));
                if (n > 0)
                    sent += n;
            }
            if (readNow)
                wrote += master.read();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    QByteArray received;
    platform::Received chunk;
    bool allAccepted = true;
    const qsizetype half = frames.size() / 2;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (i == half)
            readNow = true;
        allAccepted = port.WriteText(frames[i]) && allAccepted;
        while (port.ReadChunk(&chunk))
            received += chunk.bytes;
        if (i >= half && i % 64 == 0)
            QThread::usleep(500);
    }
    for (int i = 0; i < kWaitMs / 5 && received.size() < replies.size(); ++i) {
        QThread::msleep(5);
        while (port.ReadChunk(&chunk))
            received += chunk.bytes;
    }
    device.join();
    QVERIFY(allAccepted);
    QCOMPARE(wrote.size(), expectedOut.size());
    QVERIFY(wrote == expectedOut);
    QCOMPARE(received.size(), replies.size());
    QVERIFY(received == replies);
}

QTEST_MAIN(TestSimPty)
#include "tst_simpty.moc"
