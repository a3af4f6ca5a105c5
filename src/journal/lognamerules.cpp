/*
 * Builds and checks log file names: a name from the clock, its numbered variants, and the pattern
 * and key test for typed ones.
 */
#include "journal/lognamerules.h"

#include <QRegularExpression>

namespace journal {

QString autoLogName(const QDateTime &when) {
    return QStringLiteral("M") + when.toString(QStringLiteral("yyMMdd")) + QStringLiteral("_") +
           when.toString(QStringLiteral("HHmmss"));
}

QString numberedLogName(const QString &base, int n) {
    return n <= 1 ? base : base + QStringLiteral("_") + QString::number(n);
}

bool isLogNameKey(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == 8 ||
           c == 13;
}

QString logNamePattern(const QString &current) {
    const QString typed = QStringLiteral("[0-9A-Za-z_]{0,%1}").arg(kLogNameMaxTyped);
    if (current.isEmpty())
        return typed;
    // The current name is escaped so that its characters match themselves; M261216_070907_2 has 16
    // characters and passes through this branch alone.
    return QStringLiteral("(?:") + typed + QStringLiteral("|") + QRegularExpression::escape(current) +
           QStringLiteral(")");
}

} // namespace journal
