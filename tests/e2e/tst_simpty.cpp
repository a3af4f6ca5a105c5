// The simulated controller on a pseudo-terminal, seen through the real serial port stand-in:
// commands are answered, and a vanished device closes the port and can come back. The port reads
// on a thread of its own: bytes are taken and stamped while this thread is busy, and those that
// came before a loss reach the reader before the loss does.
#include "platform/clock.h"
#include "platform/pty.h"
#include "platform/qtserialport.h"
#include "sim/ptycontroller.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {
constexpr int kWaitMs = 5000;
}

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
    QString error;
    if (!master.open(&error))
        QSKIP(qPrintable(QStringLiteral("no pseudo-terminal: ") + error));
    auto clock = std::make_shared<platform::RealClock>();
    platform::QtSerialPort port;
    port.setClock(clock);
    QVERIFY2(port.Open(master.slavePath()), qPrintable(port.errorText()));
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
    QString error;
    if (!master.open(&error))
        QSKIP(qPrintable(QStringLiteral("no pseudo-terminal: ") + error));
    platform::QtSerialPort port;
    QVERIFY2(port.Open(master.slavePath()), qPrintable(port.errorText()));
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

QTEST_MAIN(TestSimPty)
#include "tst_simpty.moc"
