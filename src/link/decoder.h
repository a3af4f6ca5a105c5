// Recognises one reply frame by its length and letters and says what it means: which reply flag
// it raises, which message it posts, which box shows what, the motion it confirms and whether it
// stops the travel-time measurement. Nothing here touches the window.
#pragma once

#include "journal/msgring.h"

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

namespace wire {

// The reply flags of the window, named by the letter of the reply that raises them.
enum class ReplyFlag : char {
    None = 0,
    PortSearch = 'C', // _Comm_C_Flag
    Origin1 = 'I',    // _Comm_I_Flag
    Overload = 'F',   // _Comm_F_Flag
    Version = 'V',    // _Comm_V_Flag
    State = 'A',      // _Comm_A_Flag
    MotionDone = 'M', // _Comm_M_Flag
};

// The version and state boxes.
enum class ReplyBox { None, SPVer, BPVer, SPState, BPState, LPState };

// When the travel-time measurement stops relative to the frame's posts.
enum class StopMeasurement { Never, BeforePost, AfterPost };

// One recognised reply: a flag, a box text and a message for the ring (its kind says where it
// shows; a nonzero code is an alarm code).
struct ReplyEffect {
    ReplyFlag flag = ReplyFlag::None;
    ReplyBox box = ReplyBox::None;
    QString boxText;
    journal::MessageKind kind = journal::kPanelMessage;
    qint32 code = 0;
    QString text;
};

struct DecodedReply {
    // The frame as it is to be kept: a motion reply's flag byte outside '0'..'1' reads '0'.
    QByteArray frame;
    // The replies recognised, in the order they act; a long frame can match two tests.
    QVarLengthArray<ReplyEffect, 2> effects;
    // The motion now confirmed, when the frame confirms one.
    bool setsMotion = false;
    QByteArray motion;
    StopMeasurement stop = StopMeasurement::Never;

    bool recognised() const { return !effects.isEmpty(); }
};

// What origin 1 leaves as the last confirmed motion: the digit characters "117", 'R', '0'.
extern const QByteArray kOrigin1Motion;

// "20" + year + "-" + month + "-" + day + " 버전 " + version ("1.2" for the byte 12).
QString versionText(quint8 year, quint8 month, quint8 day, quint8 version);

// Decodes one frame; stamp is the time stamp that begins the journal texts.
DecodedReply decodeReply(const QByteArray &frame, const QString &stamp);

} // namespace wire
