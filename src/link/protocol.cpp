/*
 * Builds the command frames and turns motion frames into display texts. All of it rests on one
 * layout: start byte at 0, Po1 to Po3 at 1 to 3, side letter at 4, flag at 5, end byte at 6.
 */
#include "link/protocol.h"

namespace wire {

namespace {
QByteArray frame3(char letter) {
    const char f[3] = {kCmdStart, letter, kEnd};
    return QByteArray(f, 3);
}

// A position past the end reads as 0, so short frames need no check by the callers. The cast keeps
// high bytes positive: 0xC8 gives 200, not -56.
quint8 byteAt(const QByteArray &b, int i) {
    return i < b.size() ? quint8(b.at(i)) : 0;
}

QString motionText(const QByteArray &frame, const QString &tail) {
    return QStringLiteral("모션(") + QString::number(byteAt(frame, 1)) + QStringLiteral(", ") +
           QString::number(byteAt(frame, 2)) + QStringLiteral(", ") + QString::number(byteAt(frame, 3)) +
           QStringLiteral(", ") + QChar(char16_t(byteAt(frame, 5))) + tail;
}
} // namespace

QByteArray portSearchFrame() {
    return frame3('C');
}
QByteArray versionFrame() {
    return frame3('V');
}
QByteArray stateFrame() {
    return frame3('O');
}
QByteArray origin1Frame() {
    return frame3('D');
}

QByteArray MotionCode::bytes() const {
    const char b[5] = {char(po1), char(po2), char(po3), side, flag};
    return QByteArray(b, 5);
}

// Missing bytes become 0, not the default 7 of a fresh MotionCode.
MotionCode MotionCode::fromBytes(const QByteArray &five) {
    MotionCode c;
    c.po1 = byteAt(five, 0);
    c.po2 = byteAt(five, 1);
    c.po3 = byteAt(five, 2);
    c.side = char(byteAt(five, 3));
    c.flag = char(byteAt(five, 4));
    return c;
}

// Extra bytes are cut off, but a short code is not filled up: three bytes give a five-byte frame.
// Pass such a code through lengthenedMotion first.
QByteArray motionFrame(const QByteArray &code) {
    QByteArray f;
    f.reserve(7);
    f.append(kCmdStart);
    f.append(code.left(5));
    f.append(kEnd);
    return f;
}

QString motionCommandText(const QByteArray &frame) {
    return motionText(frame, QStringLiteral(") 이동 명령"));
}
QString motionDoneText(const QByteArray &frame) {
    return motionText(frame, QStringLiteral(") 이동 완료"));
}

CoordinateTexts coordinateTexts(const QByteArray &frame) {
    CoordinateTexts t;
    for (int i = 0; i < 3; ++i)
        t.po[i] = QString::number(byteAt(frame, i + 1));
    t.po[3] = QChar(char16_t(byteAt(frame, 4)));
    t.po[4] = QChar(char16_t(byteAt(frame, 5)));
    return t;
}

CoordinateTexts origin1CoordinateTexts() {
    CoordinateTexts t;
    t.po[0] = QStringLiteral("1");
    t.po[1] = QStringLiteral("1");
    t.po[2] = QStringLiteral("7");
    t.po[3] = QStringLiteral("R");
    t.po[4] = QStringLiteral("0");
    return t;
}

// Only ever lengthens: a code of five bytes or more comes back unchanged.
QByteArray lengthenedMotion(const QByteArray &confirmed) {
    QByteArray code = confirmed;
    if (code.size() < 5)
        code.append(5 - code.size(), '\0');
    return code;
}

} // namespace wire
