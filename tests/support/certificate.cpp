/*
 * Runs the openssl command-line tool to make a short-lived key and certificate for tests, and
 * reports a missing tool or a failed run as a pair of empty paths.
 */
#include "support/certificate.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

bool haveOpenssl() {
    return !QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty();
}

QPair<QString, QString> makeCertificate(const QTemporaryDir &dir, const QString &name) {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return {};
    const QString cert = dir.filePath(name + QStringLiteral(".pem")),
                  key = dir.filePath(name + QStringLiteral(".key"));
    QProcess make;
    make.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                         QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                         QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    // waitForFinished() is false both when openssl could not start and when 60 s ran out. A crash
    // is checked separately, as the exit code means nothing after one.
    if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0)
        return {};
    return {cert, key};
}
