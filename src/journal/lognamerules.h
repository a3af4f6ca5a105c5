// The rules of the log file's name: the automatic name of a moment, and what a typed name may
// hold.
#pragma once

#include <QDateTime>
#include <QString>

namespace journal {

// The automatic log name of a moment: "M" + YYMMDD + "_" + HHMMSS, local time.
QString autoLogName(const QDateTime &when);

// The n-th form of a start-up name: the name itself for n = 1, else name + "_" + n
// (M261216_070907, M261216_070907_2, M261216_070907_3 …).
QString numberedLogName(const QString &base, int n);

// A typed character that may go into a name: digits, Latin letters, and backspace and return,
// which edit the box.
bool isLogNameKey(char16_t c);

// Any text that may stand as a name, pasted as well as typed: the typed characters plus the
// underscore of the automatic name, at most 15 of them. It can never reach outside the Log folder.
// The run's current name is allowed as it stands too, though a numbered start-up name may be
// longer: confirming the name the run has must keep it.
constexpr int kLogNameMaxTyped = 15;
QString logNamePattern(const QString &current = QString());

} // namespace journal
