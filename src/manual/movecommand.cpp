/*
 * Builds the move commands and turns them into records. The motionMove that takes bytes makes the
 * frame first and reads the journal text and boxes back from it, so what is shown matches what is
 * sent. The table, second origin and balance moves start from it and replace what differs, while
 * origin1Move fills its command itself.
 */
#include "manual/movecommand.h"

#include "func/func.h"

namespace {
const QString kOrigin1Journal = QStringLiteral("1원점 이동 명령");
const QString kOrigin1Sent = QStringLiteral(" 1원점 이동 전송");
const QString kOrigin2Sent = QStringLiteral(" 2원점 이동 전송");
const QString kBalanceJournal = QStringLiteral("1원점 발란스 명령");
const QString kBalanceSent = QStringLiteral(" 1원점 발란스 전송");
const QString kMoveSuffix = QStringLiteral(" 이동 명령");
const QString kCommandSuffix = QStringLiteral(" 명령");
} // namespace

namespace manual {

MoveCommand motionMove(const wire::MotionCode &code, const QString &statusText) {
    return motionMove(code.bytes(), statusText);
}

MoveCommand motionMove(const QByteArray &code, const QString &statusText) {
    MoveCommand cmd;
    cmd.kind = rundata::MoveKind::Motion;
    cmd.frame = wire::motionFrame(code);
    cmd.journalText = wire::motionCommandText(cmd.frame);
    cmd.statusText = statusText;
    const wire::CoordinateTexts boxes = wire::coordinateTexts(cmd.frame);
    for (int i = 0; i < 5; ++i)
        cmd.boxes[i] = boxes.po[i];
    return cmd;
}

// m and s must lie inside the table, as they index it directly.
MoveCommand tableMove(qint32 m, qint32 s, const QString &statusText) {
    MoveCommand cmd = motionMove(DEF_PTC_Table[m][s], statusText);
    cmd.motion = m;
    cmd.step = s;
    return cmd;
}

MoveCommand origin1Move() {
    MoveCommand cmd;
    cmd.kind = rundata::MoveKind::Origin1;
    cmd.frame = wire::origin1Frame();
    cmd.journalText = kOrigin1Journal;
    cmd.statusText = kOrigin1Sent;
    const wire::CoordinateTexts boxes = wire::origin1CoordinateTexts();
    for (int i = 0; i < 5; ++i)
        cmd.boxes[i] = boxes.po[i];
    return cmd;
}

// The journal text stays that of a plain motion with this code; kind is what marks it as an origin
// move.
MoveCommand origin2Move() {
    MoveCommand cmd = motionMove(wire::kOrigin2, kOrigin2Sent);
    cmd.kind = rundata::MoveKind::Origin2;
    return cmd;
}

MoveCommand balanceMove() {
    MoveCommand cmd = motionMove(wire::kBalance, kBalanceSent);
    cmd.kind = rundata::MoveKind::Balance;
    cmd.journalText = kBalanceJournal;
    return cmd;
}

MoveRecord recordOf(const MoveCommand &cmd) {
    MoveRecord r;
    r.kind = cmd.kind;
    r.name = moveName(cmd);
    for (int i = 0; i < 5; ++i)
        r.boxes[i] = cmd.boxes[i];
    r.motion = cmd.motion;
    r.step = cmd.step;
    return r;
}

QString moveName(const MoveCommand &cmd) {
    // The longer ending is tried first because both texts end in " 명령": otherwise "1원점 이동 명령"
    // would give "1원점 이동" instead of "1원점".
    for (const QString &suffix : {kMoveSuffix, kCommandSuffix}) {
        if (cmd.journalText.endsWith(suffix))
            return cmd.journalText.left(cmd.journalText.size() - suffix.size());
    }
    return cmd.journalText;
}

} // namespace manual
