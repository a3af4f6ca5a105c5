// A model of the plate controller: it parses the command frames it receives and answers them as
// the controller does, after the delays a real controller takes. Pure logic: the model never
// touches a port or a timer; it tells its host which bytes to send after how many milliseconds.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <random>

namespace sim {

// What the model asks of the transport that carries it.
class Host {
public:
    virtual ~Host() = default;
    // Put bytes on the line delayMs from now. Calls in the order they are made with equal or
    // growing delays must arrive in that order.
    virtual void sendAfter(qint64 delayMs, const QByteArray &bytes) = 0;
    // The device disappears: the transport closes its end and drops every pending send.
    virtual void hangUp() = 0;
    // Milliseconds since the transport started, for travel times that drift over a run; a host
    // without a clock stays at 0.
    virtual qint64 elapsedMs() const { return 0; }
};

// The firmware version a board reports: build date (two-digit year), version byte (12 reads as
// 1.2) and the board byte. None of the bytes may be 0x45 ('E') or 0x53 ('S'), which the line
// cannot carry inside a frame.
struct BoardVersion {
    quint8 year;
    quint8 month;
    quint8 day;
    quint8 version;
    char board;
};

struct DeviceConfig {
    // The two-hand device also reports the state of its LP board.
    bool twoHand = false;
    // A port with no controller behind it: nothing is ever sent.
    bool silent = false;
    BoardVersion sp{24, 3, 11, 12, 'P'};
    BoardVersion bp{24, 2, 20, 10, 'B'};
    // Time to answer a command that moves nothing.
    qint64 latencyMs = 10;
    // A move takes baseMs plus stepMs for every step of its largest coordinate change, all
    // divided by speed.
    qint64 baseMs = 300;
    qint64 stepMs = 150;
    double speed = 1.0;
    // Wear of a worn device: every travel time has normal noise of this standard deviation (ms),
    // grows by driftPercentPerKMoves percent for every 1,000 moves the device has made (wear comes
    // from moving, not from waiting) and by driftPercentPerHour percent an hour of running (as a
    // warming bench's do). 0 (the default) keeps the model exact.
    double jitterMs = 0.0;
    double driftPercentPerKMoves = 0.0;
    double driftPercentPerHour = 0.0;
    quint32 jitterSeed = 1;
    // Faults that recur on every Nth command (0: never). An alarm answers the command with an
    // alarm state frame instead of its reply; a dropped command is carried out but not answered;
    // noise is sent on its own, right after the command arrives.
    int alarmEvery = 0;
    quint8 alarmCode = 1;
    int dropEvery = 0;
    int garbageEvery = 0;
    // Every reply is cut into pieces of this many bytes, 1 ms apart (0: whole).
    int chunkSize = 0;
};

// Line noise: bytes that are no frame. The 'E' ends a junk frame that does not start with 'S'.
extern const QByteArray kNoise;

class Device {
public:
    struct Position {
        quint8 po1, po2, po3;
    };

    explicit Device(Host &host, DeviceConfig config = {});

    // Bytes from the tool, in chunks of any size. Commands are "$CE", "$VE", "$OE", "$DE" and
    // motion frames ('$', Po1, Po2, Po3, side 'R' or 'L', flag '0' or '1', 'E'); a '$' starts a
    // frame afresh, an 'E' ends it, and every other frame or stray byte is ignored.
    void receive(const QByteArray &bytes);

    const DeviceConfig &config() const { return m_config; }
    // Where the plates stand: the last position moved to (origin 1 and power-on are 7, 7, 7).
    Position position() const { return m_position; }
    // Commands recognised so far.
    int commandCount() const { return m_commands; }
    // Moves made so far (motions and the return to origin 1 of "$DE"), answered or not.
    qint64 moveCount() const { return m_moves; }
    // The time a move from one position to another takes.
    qint64 travelMs(Position from, Position to) const;

    // Events the device raises on its own.
    void powerOn();          // "SP"
    void overloadReleased(); // "SFE"
    void garbage(const QByteArray &bytes);
    // The device disappears; the transport closes its end.
    void vanish();

    // One-shot faults, for the next command.
    // Answered by the state frame 'S','R','O',code,'B','E' instead of its reply; a move is not made.
    void alarm(quint8 code);
    // Carried out but not answered.
    void dropNextReply();
    // Answered ms later than usual.
    void delayNextReply(qint64 ms);

    // Lasting settings.
    void setChunkSize(int bytes) { m_config.chunkSize = bytes; }
    void setSilent(bool silent) { m_config.silent = silent; }
    // The variant it answers as: the two-hand device adds its LP board to every state reply.
    void setTwoHand(bool twoHand) { m_config.twoHand = twoHand; }

    // Told of every recognised command frame (for logging).
    std::function<void(const QByteArray &frame)> onCommand;

private:
    void command(const QByteArray &frame);
    QByteArray stateFrames() const;
    void send(qint64 delayMs, const QByteArray &bytes);
    // A move's travel time with the configured drift and noise, never below 1 ms; counts the move.
    qint64 worn(qint64 travelMs);

    Host &m_host;
    DeviceConfig m_config;
    QByteArray m_frame;
    bool m_inFrame = false;
    Position m_position{7, 7, 7};
    int m_commands = 0;
    qint64 m_moves = 0;
    int m_alarmCode = -1;
    bool m_dropNext = false;
    qint64 m_extraDelay = 0;
    std::mt19937 m_random;
};

} // namespace sim
