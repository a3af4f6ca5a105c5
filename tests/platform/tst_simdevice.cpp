// The simulated plate controller: its command parser, replies, travel delays and faults, and its
// in-process transport on the fake serial port in virtual time.
#include "platform/clock.h"
#include "platform/fakeserialport.h"
#include "sim/device.h"
#include "sim/fakeportcontroller.h"

#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// One sendAfter() call as the device made it. The delay counts from the call itself, not from the
// piece sent before it.
struct Sent {
    qint64 delayMs;
    QByteArray bytes;
};

// Stands in for the line: it records what the device asks for and delivers nothing, so a test can
// look at the replies right after receive() without waiting. Its time stands still unless a test
// sets elapsed.
struct RecordingHost final : sim::Host {
    void sendAfter(qint64 delayMs, const QByteArray &bytes) override { sent.push_back({delayMs, bytes}); }
    void hangUp() override { hungUp = true; }
    qint64 elapsedMs() const override { return elapsed; }

    // Everything sent, in the order it reaches the line.
    QByteArray wire() const {
        // Sorts a copy, so that sent keeps the order of the calls, which lastDelay() and the chunk
        // test rely on.
        std::vector<Sent> s = sent;
        // The sort must be stable: pieces with equal delays keep the order they were sent in.
        // Comparing bare delays is right only for sends made at the same moment, so a test that
        // changes elapsed looks at lastDelay() instead.
        std::stable_sort(s.begin(), s.end(),
                         [](const Sent &a, const Sent &b) { return a.delayMs < b.delayMs; });
        QByteArray out;
        for (const Sent &x : s)
            out += x.bytes;
        return out;
    }
    // The delay of the latest call, which need not be the last to arrive. It is -1 when nothing
    // was sent, so a missing reply differs from one without delay.
    qint64 lastDelay() const { return sent.empty() ? -1 : sent.back().delayMs; }
    // Forgets the sends only; hungUp and elapsed keep their values.
    void clear() { sent.clear(); }

    std::vector<Sent> sent;
    bool hungUp = false;
    qint64 elapsed = 0;
};

const QByteArray kSpVersion = QByteArray::fromHex("53 56 18 03 0B 0C 50 45");
const QByteArray kBpVersion = QByteArray::fromHex("53 56 18 02 14 0A 42 45");
const QByteArray kSpState = QByteArray::fromHex("53 52 4F 00 50 45");
const QByteArray kBpState = QByteArray::fromHex("53 52 4F 00 42 45");
const QByteArray kLpState = QByteArray::fromHex("53 52 4F 00 4C 45");

// Builds a motion frame with the coordinates as raw byte values, not digits: motion(1, 1, 12) is
// 24 01 01 0C 52 30 45. With 'S' as lead it is the reply expected to the same move.
QByteArray motion(quint8 p1, quint8 p2, quint8 p3, char lead = '$') {
    // The array has no terminating zero, so its length has to be given to QByteArray.
    const char f[7] = {lead, char(p1), char(p2), char(p3), 'R', '0', 'E'};
    return QByteArray(f, 7);
}

} // namespace

// Qt Test runs the private slots in the order declared; one ending in _data is no test but fills
// the table for the slot of the same name. The tests named after the fake port controller go
// through a port and a virtual clock, the others talk to the device directly over a RecordingHost.
class TestSimDevice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandsAreAnsweredWhateverTheChunking_data();
    void commandsAreAnsweredWhateverTheChunking();
    void fartherMovesTakeLonger();
    void wornDeviceWearsWithMovesDriftsWithRunTimeAndJitters();
    void originOneCountsAsTheMiddlePosition();
    void alarmAnswersTheNextCommandInsteadOfItsReplyAndStopsTheMove();
    void droppedReplyIsCarriedOutButNotAnswered();
    void delayedReplyComesLaterOnce();
    void chunkedReplyArrivesInOrderedPieces();
    void unsolicitedEventsGoOutAtOnce_data();
    void unsolicitedEventsGoOutAtOnce();
    void silentDeviceSendsNothing();
    void vanishHangsUpAndForgetsHalfAFrame();
    void recurringFaultsHitEveryNthCommand_data();
    void recurringFaultsHitEveryNthCommand();

    void fakePortControllerAnswersOnlyItsOwnOpenPortAndNeverInsideTheWrite();
    void fakePortControllerDropsRepliesWhenThePortCloses();
    void fakePortControllerVanishClosesThePortUntilItComesBack();
};

// Each row lists the chunks handed to receive() one after another and everything that must reach
// the line for them; an empty reply means the input is passed over in silence.
void TestSimDevice::commandsAreAnsweredWhateverTheChunking_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<bool>("twoHand");
    QTest::addColumn<QByteArray>("reply");

    const QByteArray none;
    QTest::newRow("port search") << QList<QByteArray>{"$CE"} << false << QByteArray("SCE");
    QTest::newRow("port search a byte at a time")
        << QList<QByteArray>{"$", "C", "E"} << false << QByteArray("SCE");
    QTest::newRow("version: SP then BP") << QList<QByteArray>{"$VE"} << false << kSpVersion + kBpVersion;
    QTest::newRow("state of the one-hand device")
        << QList<QByteArray>{"$O", "E"} << false << kSpState + kBpState;
    QTest::newRow("state of the two-hand device adds LP")
        << QList<QByteArray>{"$OE"} << true << kSpState + kBpState + kLpState;
    QTest::newRow("origin 1") << QList<QByteArray>{"$DE"} << false << QByteArray("SIE");
    QTest::newRow("motion split 3 + 4")
        << QList<QByteArray>{motion(1, 1, 12).left(3), motion(1, 1, 12).mid(3)} << false
        << motion(1, 1, 12, 'S');
    QTest::newRow("left side, flag 1") << QList<QByteArray>{QByteArray::fromHex("24 0C 02 02 4C 31 45")}
                                       << false << QByteArray::fromHex("53 0C 02 02 4C 31 45");
    // The return to origin has to travel, so its reply is due later than that of the port search
    // although its command came first; wire() puts them in order of arrival.
    QTest::newRow("two commands in one chunk, quick one first")
        << QList<QByteArray>{"$DE$CE"} << false << QByteArray("SCESIE");
    // The noise ends in 45, which is 'E': an end byte outside a frame must neither be answered nor
    // spoil the command after it.
    QTest::newRow("noise before a command")
        << QList<QByteArray>{QByteArray::fromHex("00 FF 45") + "$CE"} << false << QByteArray("SCE");
    QTest::newRow("a second $ restarts the frame")
        << QList<QByteArray>{"$C", "$VE"} << false << kSpVersion + kBpVersion;
    QTest::newRow("unknown letter") << QList<QByteArray>{"$XE"} << false << none;
    QTest::newRow("lower-case letter") << QList<QByteArray>{"$ce"} << false << none;
    QTest::newRow("no leading $") << QList<QByteArray>{"CE"} << false << none;
    // Apart from the side byte, 51 in place of 52, this is motion(1, 1, 12), so the side alone
    // makes the device ignore it.
    QTest::newRow("motion with side Q")
        << QList<QByteArray>{QByteArray::fromHex("24 01 01 0C 51 30 45")} << false << none;
    QTest::newRow("motion with flag 2")
        << QList<QByteArray>{QByteArray::fromHex("24 01 01 0C 52 32 45")} << false << none;
    QTest::newRow("frame one byte too long")
        << QList<QByteArray>{QByteArray::fromHex("24 01 01 0C 52 30 30 45")} << false << none;
    // The second coordinate is 45, the same byte as 'E'. The frame therefore ends after three
    // bytes, and the rest has no '$' to start another.
    QTest::newRow("'E' inside a motion ends it short")
        << QList<QByteArray>{QByteArray::fromHex("24 01 45 0C 52 30 45")} << false << none;
}

void TestSimDevice::commandsAreAnsweredWhateverTheChunking() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(bool, twoHand);
    QFETCH(QByteArray, reply);
    RecordingHost host;
    sim::DeviceConfig config;
    config.twoHand = twoHand;
    sim::Device device(host, config);
    for (const QByteArray &c : chunks)
        device.receive(c);
    QCOMPARE(host.wire(), reply);
    // A delay of zero would let a reply out during receive(), before the sender has finished
    // writing. For rows without a reply the check holds trivially, since nothing was sent.
    QVERIFY(std::all_of(host.sent.begin(), host.sent.end(), [](const Sent &s) { return s.delayMs > 0; }));
}

void TestSimDevice::wornDeviceWearsWithMovesDriftsWithRunTimeAndJitters() {
    // Wear alone: after 1000 moves at 10 % a thousand, the same move takes 10 % longer; hours of
    // running and commands that move nothing wear nothing, a return to origin is a move.
    sim::DeviceConfig wearing;
    wearing.driftPercentPerKMoves = 10;
    RecordingHost wearHost;
    sim::Device worn(wearHost, wearing);
    // Ten hours pass before the first move. With only wear configured, the move must still take
    // exactly its unworn time.
    wearHost.elapsed = 10 * 3600000;
    worn.receive(motion(1, 1, 12));
    QCOMPARE(wearHost.lastDelay(), worn.travelMs({7, 7, 7}, {1, 1, 12}));
    worn.receive("$DE");
    // The first move and the return to origin make two, and i from 2 to 999 adds 998, which gives
    // 1000. The last, i = 999, is odd and ends at 7, 7, 7, so the move measured next starts where
    // the first one did.
    for (int i = 2; i < 1000; ++i) {
        worn.receive(i % 2 ? motion(7, 7, 7) : motion(1, 1, 12));
        worn.receive("$CE");
        worn.receive("$OE");
    }
    QCOMPARE(worn.moveCount(), qint64(1000));
    worn.receive(motion(1, 1, 12));
    // 1000 moves at 10 % a thousand give the factor 1.1. travelMs() itself leaves wear out, so it
    // can serve as the base.
    QCOMPARE(wearHost.lastDelay(), std::llround(1.1 * double(worn.travelMs({7, 7, 7}, {1, 1, 12}))));

    // Drift alone: an hour in at 10 %/h, the same move takes 10 % longer; latency stays.
    sim::DeviceConfig drifting;
    drifting.driftPercentPerHour = 10;
    RecordingHost host;
    sim::Device device(host, drifting);
    device.receive(motion(1, 1, 12));
    const qint64 fresh = host.lastDelay();
    QCOMPARE(fresh, device.travelMs({7, 7, 7}, {1, 1, 12}));
    host.elapsed = 3600000;
    // The way back has the same coordinate changes as the way out. Exactly one hour at 10 %/h
    // gives the factor 1.1.
    device.receive(motion(7, 7, 7));
    QCOMPARE(host.lastDelay(), std::llround(1.1 * double(device.travelMs({1, 1, 12}, {7, 7, 7}))));
    device.receive("$CE");
    QCOMPARE(host.lastDelay(), drifting.latencyMs);

    // Jitter: the same move varies around its time, the same way for the same seed.
    sim::DeviceConfig noisy;
    noisy.jitterMs = 20;
    std::vector<qint64> runs[2];
    // Both runs start with a new device and the same configuration, so their jitter must match
    // value for value.
    for (std::vector<qint64> &run : runs) {
        RecordingHost h;
        sim::Device d(h, noisy);
        for (int i = 0; i < 200; ++i) {
            // Even i goes to 1 and odd i back to 7, so every move is six steps and one travelMs()
            // value serves as the base for both directions.
            d.receive(motion(i % 2 ? 7 : 1, 7, 7));
            run.push_back(h.lastDelay() - d.travelMs({7, 7, 7}, {1, 7, 7}));
        }
    }
    QCOMPARE(runs[0], runs[1]);
    const auto [lo, hi] = std::minmax_element(runs[0].begin(), runs[0].end());
    // Over 200 moves the jitter has to reach beyond 10 ms both ways, yet stay within 120 ms, six
    // times jitterMs.
    QVERIFY(*lo < -10 && *hi > 10);
    QVERIFY(*lo > -120 && *hi < 120);
}

void TestSimDevice::fartherMovesTakeLonger() {
    RecordingHost host;
    sim::Device device(host);
    device.receive("$CE");
    const qint64 answer = host.lastDelay();
    // From 7, 7, 7 the moves take no step, one, four and seven steps.
    device.receive(motion(7, 7, 7));
    // A move to the position already held still takes longer than a plain answer.
    const qint64 still = host.lastDelay();
    device.receive(motion(8, 7, 7));
    const qint64 oneStep = host.lastDelay();
    device.receive(motion(8, 3, 7));
    const qint64 fourSteps = host.lastDelay();
    // Each move starts where the one before ended: from 8, 3, 7 the changes are 7, 2 and 5, and
    // the largest counts.
    device.receive(motion(1, 1, 12));
    const qint64 sevenSteps = host.lastDelay();
    QVERIFY(answer < still);
    QVERIFY(still < oneStep);
    QVERIFY(oneStep < fourSteps);
    QVERIFY(fourSteps < sevenSteps);
    // Only the largest coordinate change counts.
    QCOMPARE(device.travelMs({1, 1, 1}, {5, 1, 1}), device.travelMs({1, 1, 1}, {5, 4, 3}));

    sim::DeviceConfig faster;
    faster.speed = 2;
    RecordingHost fastHost;
    sim::Device fast(fastHost, faster);
    fast.receive(motion(1, 1, 12));
    QVERIFY(fastHost.lastDelay() < sevenSteps);
}

void TestSimDevice::originOneCountsAsTheMiddlePosition() {
    RecordingHost host;
    sim::Device device(host);
    device.receive(motion(12, 12, 12));
    const qint64 out = host.lastDelay();
    device.receive("$DE");
    // Out to 12, 12, 12 and back to 7, 7, 7 are both five steps, so the delays must be equal.
    QCOMPARE(host.lastDelay(), out);
    device.receive(motion(7, 7, 7));
    // Only a device already at 7, 7, 7 answers this move in the time of one without steps.
    QCOMPARE(host.lastDelay(), device.travelMs({7, 7, 7}, {7, 7, 7}));
    QCOMPARE(device.position().po3, quint8(7));
}

void TestSimDevice::alarmAnswersTheNextCommandInsteadOfItsReplyAndStopsTheMove() {
    RecordingHost host;
    sim::Device device(host);
    device.alarm(21);
    device.receive(motion(1, 1, 12));
    // The alarm code travels as a raw byte: 21 is 15 in hex, the fourth byte here.
    QCOMPARE(host.wire(), QByteArray::fromHex("53 52 4F 15 42 45"));
    // The first coordinate is still 7, so the move was not made. The alarm is then used up, and
    // the same command, sent again, is carried out.
    QCOMPARE(device.position().po1, quint8(7));
    host.clear();
    device.receive(motion(1, 1, 12));
    QCOMPARE(host.wire(), motion(1, 1, 12, 'S'));
}

void TestSimDevice::droppedReplyIsCarriedOutButNotAnswered() {
    RecordingHost host;
    sim::Device device(host);
    device.dropNextReply();
    device.receive(motion(1, 1, 12));
    QCOMPARE(host.wire(), QByteArray());
    // The device has moved although the sender heard nothing, so silence does not prove that a
    // command was not carried out.
    QCOMPARE(device.position().po3, quint8(12));
    device.receive("$CE");
    QCOMPARE(host.wire(), QByteArray("SCE"));
}

void TestSimDevice::delayedReplyComesLaterOnce() {
    RecordingHost host;
    sim::Device device(host);
    device.receive("$CE");
    const qint64 usual = host.lastDelay();
    device.delayNextReply(5000);
    device.receive("$CE");
    // The extra delay is added to the usual one and holds for a single reply.
    QCOMPARE(host.lastDelay(), usual + 5000);
    device.receive("$CE");
    QCOMPARE(host.lastDelay(), usual);
}

void TestSimDevice::chunkedReplyArrivesInOrderedPieces() {
    RecordingHost host;
    sim::Device device(host);
    device.setChunkSize(3);
    device.receive("$VE");
    // The two version frames have 8 bytes each. Pieces of at most 3 make six, whether each frame
    // is cut by itself (3 + 3 + 2) or all 16 bytes together.
    QCOMPARE(host.sent.size(), size_t(6));
    QByteArray joined;
    for (size_t i = 0; i < host.sent.size(); ++i) {
        QVERIFY(host.sent[i].bytes.size() <= 3);
        // Strictly growing delays make the order of the calls the order of arrival, so the pieces
        // can be joined without wire().
        if (i > 0)
            QVERIFY(host.sent[i].delayMs > host.sent[i - 1].delayMs);
        joined += host.sent[i].bytes;
    }
    QCOMPARE(joined, kSpVersion + kBpVersion);
}

void TestSimDevice::unsolicitedEventsGoOutAtOnce_data() {
    QTest::addColumn<int>("event");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("power on") << 0 << QByteArray("SP");
    QTest::newRow("overload released") << 1 << QByteArray("SFE");
    QTest::newRow("garbage") << 2 << QByteArray::fromHex("53 00 45 24");
}

void TestSimDevice::unsolicitedEventsGoOutAtOnce() {
    QFETCH(int, event);
    QFETCH(QByteArray, bytes);
    RecordingHost host;
    sim::Device device(host);
    // The numbers are those of the event column. Only garbage() is handed the row's bytes; the
    // other two must produce them by themselves.
    switch (event) {
    case 0:
        device.powerOn();
        break;
    case 1:
        device.overloadReleased();
        break;
    default:
        device.garbage(bytes);
    }
    QCOMPARE(host.wire(), bytes);
    // An empty record would pass here with -1, but the comparison above has already failed by
    // then.
    QVERIFY(host.lastDelay() <= device.config().latencyMs);
}

void TestSimDevice::silentDeviceSendsNothing() {
    RecordingHost host;
    sim::DeviceConfig config;
    config.silent = true;
    sim::Device device(host, config);
    device.receive("$CE$VE$OE$DE" + motion(1, 1, 12));
    device.powerOn();
    device.overloadReleased();
    QCOMPARE(host.sent.size(), size_t(0));
    // A silent device still reads and counts its commands; only the sending stops.
    QCOMPARE(device.commandCount(), 5);
}

void TestSimDevice::vanishHangsUpAndForgetsHalfAFrame() {
    RecordingHost host;
    sim::Device device(host);
    device.receive("$C");
    device.vanish();
    QVERIFY(host.hungUp);
    // If the half frame had survived, this byte would complete "$CE" and bring the answer SCE.
    device.receive("E");
    QCOMPARE(host.wire(), QByteArray());
}

void TestSimDevice::recurringFaultsHitEveryNthCommand_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QList<QByteArray>>("answers");
    // The fourth byte, 03, is the alarmCode that the test sets in the configuration.
    const QByteArray alarm = QByteArray::fromHex("53 52 4F 03 42 45");
    QTest::newRow("alarm every 2nd") << "alarm" << QList<QByteArray>{"SCE", alarm, "SCE", alarm};
    QTest::newRow("drop every 3rd") << "drop" << QList<QByteArray>{"SCE", "SCE", "", "SCE"};
    QTest::newRow("noise every 2nd") << "garbage"
                                     << QList<QByteArray>{"SCE", sim::kNoise + "SCE", "SCE",
                                                          sim::kNoise + "SCE"};
}

void TestSimDevice::recurringFaultsHitEveryNthCommand() {
    QFETCH(QString, fault);
    QFETCH(QList<QByteArray>, answers);
    sim::DeviceConfig config;
    config.alarmCode = 3;
    if (fault == QLatin1String("alarm"))
        config.alarmEvery = 2;
    else if (fault == QLatin1String("drop"))
        config.dropEvery = 3;
    else
        config.garbageEvery = 2;
    RecordingHost host;
    // One device serves all the commands of a row, because its count of commands decides which of
    // them the fault hits; only the record is cleared in between.
    sim::Device device(host, config);
    for (const QByteArray &expected : answers) {
        host.clear();
        device.receive("$CE");
        QCOMPARE(host.wire(), expected);
    }
}

void TestSimDevice::fakePortControllerAnswersOnlyItsOwnOpenPortAndNeverInsideTheWrite() {
    platform::FakeSerialPort port;
    platform::VirtualClock clock;
    sim::FakePortController controller(port, clock, QStringLiteral("COM3"));
    for (const QString &name : {QStringLiteral("COM1"), QStringLiteral("COM3")}) {
        QVERIFY(port.Open(name));
        QVERIFY(port.WriteText("$CE"));
        // The answer waits on the virtual clock, so nothing can be read until the clock is
        // advanced.
        QCOMPARE(port.ReadText(), QByteArray());
        clock.advance(1000);
        QCOMPARE(port.ReadText(), name == QLatin1String("COM3") ? QByteArray("SCE") : QByteArray());
    }
    // Both commands were written, but the one sent on COM1 never reached the device.
    QCOMPARE(controller.device().commandCount(), 1);
}

void TestSimDevice::fakePortControllerDropsRepliesWhenThePortCloses() {
    platform::FakeSerialPort port;
    platform::VirtualClock clock;
    sim::FakePortController controller(port, clock, QStringLiteral("COM1"));
    QVERIFY(port.Open(QStringLiteral("COM1")));
    QVERIFY(port.WriteText(motion(1, 1, 12)));
    port.Close();
    QVERIFY(port.Open(QStringLiteral("COM1")));
    // Long enough for the move's reply to fall due. The reopened port must not receive an answer
    // that belongs to the time before the close.
    clock.advance(60000);
    QCOMPARE(port.ReadText(), QByteArray());
    QVERIFY(!clock.hasPendingCalls());
}

void TestSimDevice::fakePortControllerVanishClosesThePortUntilItComesBack() {
    platform::FakeSerialPort port;
    platform::VirtualClock clock;
    sim::FakePortController controller(port, clock, QStringLiteral("COM2"));
    QVERIFY(port.Open(QStringLiteral("COM2")));
    int lost = 0;
    QObject::connect(&port, &platform::SerialPort::Lost, &port, [&lost] { ++lost; });
    // This answer is still under way when the device vanishes. It must not turn up later, which is
    // why the final read expects a single SCE.
    QVERIFY(port.WriteText("$CE"));
    controller.device().vanish();
    // The signal has already been counted when vanish() returns; no event loop runs in between.
    QCOMPARE(lost, 1);
    QVERIFY(!port.Active());
    QVERIFY(!port.Open(QStringLiteral("COM2")));
    clock.advance(1000);
    controller.comeBack();
    QVERIFY(port.Open(QStringLiteral("COM2")));
    controller.device().powerOn();
    QVERIFY(port.WriteText("$CE"));
    clock.advance(1000);
    QCOMPARE(port.ReadText(), QByteArray("SPSCE"));
}

// No application object is made: the tests advance time themselves and need no event loop.
QTEST_APPLESS_MAIN(TestSimDevice)
#include "tst_simdevice.moc"
