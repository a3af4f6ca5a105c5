// Certificates for the status page's HTTPS tests, made by the openssl tool.
#pragma once

#include <QPair>
#include <QString>

class QTemporaryDir;

// Whether the openssl tool is installed.
bool haveOpenssl();
// A self-signed certificate for localhost and its own new key (PEM), made in dir as name.pem and
// name.key; both empty when openssl is not installed or fails.
QPair<QString, QString> makeCertificate(const QTemporaryDir &dir, const QString &name);
