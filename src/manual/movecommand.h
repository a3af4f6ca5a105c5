// The move commands that manual buttons and automatic tests share: a motion frame with its
// motion text and coordinate boxes, and the three origin moves with their fixed texts.
#pragma once

#include "link/protocol.h"
#include "rundata/moverecord.h"

#include <QByteArray>
#include <QString>

namespace manual {

// A move command as the senders hand it over: the frame, the text after the time stamp of its
// journal line, the message-panel text after a good write, and the coordinate boxes.
struct MoveCommand {
    rundata::MoveKind kind = rundata::MoveKind::Motion;
    QByteArray frame;
    QString journalText;
    QString statusText;
    QString boxes[5];
    // Its motion and step in the self test's motion table; 0 when it is not from the table.
    qint32 motion = 0;
    qint32 step = 0;
};

MoveCommand motionMove(const wire::MotionCode &code, const QString &statusText);
MoveCommand motionMove(const QByteArray &code, const QString &statusText);
// Motion m at step s of the self test's motion table (DEF_PTC_Table), carrying m and s.
MoveCommand tableMove(qint32 m, qint32 s, const QString &statusText);
// "$DE": its frame carries no code, so the boxes show the position it stands for.
MoveCommand origin1Move();
MoveCommand origin2Move();
MoveCommand balanceMove();

// The record of a move as it is sent: what it is, its name, its coordinate boxes, and its motion
// and step when it comes from the motion table. Its times and outcome are filled in later.
MoveRecord recordOf(const MoveCommand &cmd);

// What the journal line of a move names it by: its journal text without the closing
// " 이동 명령" or " 명령" ("1원점", "1원점 발란스", "모션(7, 7, 7, 0)").
QString moveName(const MoveCommand &cmd);

} // namespace manual
