// The pure rules of the automatic tests: the strike motion and its levels, the sequence figures
// of the self test, the partner steps of the repeat test, and the elapsed-time texts.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace automatic {

// The third coordinate and the flag selector (_h: 1 for flag '1', 0 for '0') of a strike at
// level -10..10, the jog order of the strike mechanism read as levels.
struct StrikeLevel {
    qint32 po3;
    qint32 h;
};
StrikeLevel strikeLevel(qint32 level);

// The five-byte code of a strike: Po1 and Po2 of the last confirmed motion (7 where out of
// 2..12), Po3 = v (7 where out of 2..12), side 'L' for l == 1 else 'R', flag '1' for h == 1 else '0'.
QByteArray strikeCode(const QByteArray &confirmed, qint32 l, qint32 v, qint32 h);

// The last step of motion m: motions 1..8 have five steps, 9..20 three.
constexpr qint32 lastStep(qint32 m) {
    return m <= 8 ? 5 : 3;
}

// The partner step of a repeat-test step: 1 and 2, 3 and 4, 5 and 6.
constexpr qint32 loopPartner(qint32 step) {
    return step % 2 == 1 ? step + 1 : step - 1;
}

// Seconds of a phase as "(MM:SS)"; minutes may run to three digits or more.
QString phaseText(qint32 seconds);
// Accumulated seconds as "(DD일 HH시간 MM분)"; days may run to three digits or more.
QString totalText(quint64 seconds);

} // namespace automatic
