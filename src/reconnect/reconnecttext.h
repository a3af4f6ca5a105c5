// The texts of the opt-in reconnection, each in one place, and how long an outage lasted as
// the operator reads it. Pure: values in, texts out.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace reconnect {

// Caption of the check box in the connection bar.
QString checkBoxText();
QString checkBoxHint();
// Journal line when the open port's device went away: stamp + "통신 끊김 : " + port.
QString lostLine(const QString &stamp, const QString &port);
// Journal line when it answered again: stamp + "통신 재연결 : " + port + " (끊긴 시간 …)".
QString backLine(const QString &stamp, const QString &port, qint64 downMs);
// Connection panel while Morvik waits for the port to come back.
QString waitingPanel(const QString &port);
// Test panel while a test is paused until its port is back.
QString pausedTestPanel();
// An outage's length: "0.4초" below a minute (tenths), "3분 05초" below an hour,
// "2시간 03분 05초" beyond.
QString downtimeText(qint64 downMs);

// The port of a line lostLine wrote (after its stamp of stampLength characters), else nothing.
std::optional<QString> portOfLostLine(const QString &line, qsizetype stampLength);
// The port and outage length of a line backLine wrote, else nothing. The length is read back
// from its text, so it is as precise as the text (a tenth of a second, or a second).
struct BackLine {
    QString port;
    qint64 downMs = 0;
};
std::optional<BackLine> parseBackLine(const QString &line, qsizetype stampLength);
// The inverse of downtimeText, nothing for a text it does not write.
std::optional<qint64> downtimeMsOf(const QString &text);

} // namespace reconnect
