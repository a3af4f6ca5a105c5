// The window's texts of the read-only status page ("원격 보기"), each in one place. Pure.
#pragma once

#include <QString>

namespace remote {

// Caption and hint of the check box, hint of the port box and of the link box.
QString checkBoxText();
QString checkBoxHint(const QString &address);
QString portBoxHint();
QString linkBoxHint();
// Journal lines (after the time stamp): listening at url, stopped, and could not listen.
QString startLine(const QString &stamp, const QString &url);
QString stopLine(const QString &stamp);
QString failLine(const QString &stamp, const QString &where, const QString &why);

// The small page of an answer without a valid token (HTML, UTF-8).
QString unauthorizedPage();
// The small page of an address refused for asking too often without a valid token, with the
// seconds it waits (HTML, UTF-8).
QString tooManyRequestsPage(qint64 seconds);

} // namespace remote
