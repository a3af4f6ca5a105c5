/*
 * Turns one complete frame into a list of things for the receiver to do, without doing them
 * itself. decodeReply branches on the frame's length first and looks at letters only within that
 * branch, so the same letter can mean different things in short and long frames. Each match
 * becomes one effect built by posting, and the receiver applies the effects in order. A frame that
 * matches nothing comes back with no effects.
 */
#include "link/decoder.h"

#include "link/protocol.h"

namespace wire {

namespace {
const QString kPowerOn = QStringLiteral("플레이트 전원 On");
const QString kPortAnswered = QStringLiteral("통신포트 응답");
const QString kOrigin1Done = QStringLiteral("1원점 완료");
const QString kOverloadReleased = QStringLiteral("과부하 해제");
const QString kVersionWord = QStringLiteral(" 버전 ");
const QString kBpBuildDate = QStringLiteral("BP 빌드날짜 ");
const QString kSpBuildDate = QStringLiteral("SP 빌드날짜 ");
const QString kStateNormal = QStringLiteral("정상");
const QString kBpState = QStringLiteral("BP State: ");
const QString kLpState = QStringLiteral("LP State: ");
const QString kSpState = QStringLiteral("SP State: ");

// The first four are looked for in byte 2 and the state letter in byte 3. The board letters stand
// in byte 7 of a version reply but in byte 5 of a state reply.
constexpr char kPortSearchLetter = 'C';
constexpr char kOrigin1Letter = 'I';
constexpr char kOverloadLetter = 'F';
constexpr char kVersionLetter = 'V';
constexpr char kStateLetter = 'O';
constexpr char kBoardBp = 'B';
constexpr char kBoardLp = 'L';

bool isSide(quint8 b) {
    return b == quint8(kSideRight) || b == quint8(kSideLeft);
}

// Leaves the box at None; the version and state replies fill in box and boxText afterwards.
ReplyEffect posting(ReplyFlag flag, journal::MessageKind kind, qint32 code, const QString &text) {
    ReplyEffect e;
    e.flag = flag;
    e.kind = kind;
    e.code = code;
    e.text = text;
    return e;
}
} // namespace

// Has the layout of a motion cut from a long frame: three characters, the side, the flag.
const QByteArray kOrigin1Motion = QByteArrayLiteral("117R0");

QString versionText(quint8 year, quint8 month, quint8 day, quint8 version) {
    QString v = QString::number(version);
    // Only a two-digit version is split: 12 gives "1.2", while 5 stays "5" and 123 stays "123".
    // Month and day are not padded, so 24, 3, 5 gives "2024-3-5".
    if (v.size() == 2)
        v.insert(1, QLatin1Char('.'));
    return QStringLiteral("20") + QString::number(year) + QLatin1Char('-') + QString::number(month) +
           QLatin1Char('-') + QString::number(day) + kVersionWord + v;
}

DecodedReply decodeReply(const QByteArray &frame, const QString &stamp) {
    DecodedReply d;
    d.frame = frame;
    const qsizetype len = frame.size();
    // b(1) is the 'S'; a position past the end of the frame reads as 0.
    auto b = [&d, len](qsizetype pos) -> quint8 { return pos <= len ? quint8(d.frame.at(pos - 1)) : 0; };

    if (len < 2 || b(1) != quint8(kRepStart))
        return d;
    if (len == 2) {
        if (b(2) == quint8(kPower))
            d.effects.append(posting(ReplyFlag::None, journal::kPanelMessage, 0, stamp + kPowerOn));
        return d;
    }
    if (len == 3) {
        switch (b(2)) {
        case kPortSearchLetter:
            d.effects.append(
                posting(ReplyFlag::PortSearch, journal::kStatusMessage, 0, stamp + kPortAnswered));
            break;
        case kOrigin1Letter:
            // The receiver ends the travel measurement before it posts this message; for longer
            // frames it does so after posting.
            d.stop = StopMeasurement::BeforePost;
            d.setsMotion = true;
            d.motion = kOrigin1Motion;
            d.effects.append(posting(ReplyFlag::Origin1, journal::kTimeMessage, 0, stamp + kOrigin1Done));
            break;
        case kOverloadLetter:
            d.effects.append(
                posting(ReplyFlag::Overload, journal::kStatusMessage, 0, stamp + kOverloadReleased));
            break;
        default:
            break;
        }
        return d;
    }
    // Four bytes match no reply, and a running measurement is left alone.
    if (len == 4)
        return d;

    // Five bytes or more: every test that applies acts, and the measurement stops in any case.
    d.stop = StopMeasurement::AfterPost;
    if (b(2) == quint8(kVersionLetter)) {
        const QString version = versionText(b(3), b(4), b(5), b(6));
        // A frame that ends before byte 7 reads 0 there and so counts as SP.
        const bool bp = b(7) == quint8(kBoardBp) || isSide(b(7));
        ReplyEffect e = posting(ReplyFlag::Version, journal::kStatusMessage, 0,
                                (bp ? kBpBuildDate : kSpBuildDate) + version);
        e.box = bp ? ReplyBox::BPVer : ReplyBox::SPVer;
        e.boxText = version;
        d.effects.append(e);
    }
    if (isSide(b(2)) && b(3) == quint8(kStateLetter)) {
        // The value serves twice: as the text shown and as the message code, where nonzero means
        // an alarm.
        const quint8 value = b(4);
        const QString valueText = value == 0 ? kStateNormal : QString::number(value);
        ReplyBox box = ReplyBox::SPState;
        const QString *label = &kSpState;
        if (b(5) == quint8(kBoardBp)) {
            box = ReplyBox::BPState;
            label = &kBpState;
        } else if (b(5) == quint8(kBoardLp)) {
            box = ReplyBox::LPState;
            label = &kLpState;
        }
        ReplyEffect e = posting(ReplyFlag::State, journal::kStatusMessage, value, stamp + *label + valueText);
        e.box = box;
        e.boxText = valueText;
        d.effects.append(e);
    }
    // Seven bytes are needed so that byte 6 is the flag and not the frame's closing byte.
    if (len > 6 && isSide(b(5))) {
        // Corrected before the motion is cut out, so the kept frame, the motion and the message
        // agree. With 117, a side and flag '7', all three see '0'. Index 5 here is b(6).
        if (b(6) < quint8(kFlagOff) || b(6) > quint8(kFlagOn))
            d.frame[5] = kFlagOff;
        d.setsMotion = true;
        d.motion = d.frame.mid(1, 5);
        d.effects.append(
            posting(ReplyFlag::MotionDone, journal::kTimeMessage, 0, stamp + motionDoneText(d.frame)));
    }
    return d;
}

} // namespace wire
