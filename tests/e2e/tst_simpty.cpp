// The simulated controller on a pseudo-terminal, seen through the real serial port stand-in:
// commands are answered, and a vanished device closes the port and can come back.
#include "platform/qtserialport.h"
#include "sim/ptycontroller.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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

QTEST_MAIN(TestSimPty)
#include "tst_simpty.moc"
