// The outcome of one move command, handed to whatever follows the travel times (statistics,
// exports) once it is known.
#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

namespace rundata {
// What a move is, as the statistics of the travel times tell moves apart.
enum class MoveKind : quint8 { Origin1, Origin2, Balance, Motion };
} // namespace rundata

struct MoveRecord {
    // Who sent it: an operator's button, the self test or the repeat test.
    enum class Source : quint8 { Manual, Self, Repeat };
    enum class Outcome : quint8 {
        Done,    // its completion reply came
        Timeout, // its time-out expired or was forced, or the next move was sent while it still ran
        Alarm,   // an alarm state came while it waited and it ended without its completion reply
        NotSent, // the write failed
        Aborted, // nothing ended it: the program closed while it waited, or its wait had been ended
                 // by a reply not its own and the next move went out before its completion came
    };

    rundata::MoveKind kind = rundata::MoveKind::Motion;
    Source source = Source::Manual;
    Outcome outcome = Outcome::Done;
    // What its journal line names it by ("1원점", "모션(7, 7, 7, 0)"), and the coordinate boxes
    // as the command showed them: Po1..Po3 in decimal, the side letter, the flag character.
    QString name;
    QString boxes[5];
    // When it was written: the wall clock in ms since the epoch, and seconds since the
    // program started by the performance counter.
    qint64 writtenMs = 0;
    double sinceStartSeconds = 0.0;
    // The measured travel time in seconds, full precision; only for Done.
    double travelSeconds = 0.0;
    // The alarm code of a state seen while it waited; 0 for none.
    qint32 alarmCode = 0;
    // For a move of the self test's motion table, its motion (1..20) and step (1..5); 0 for any
    // other move. Two table motions can end at the same coordinates from different starts, so
    // the statistics tell them apart by these.
    qint32 motion = 0;
    qint32 step = 0;
};

Q_DECLARE_METATYPE(MoveRecord)
