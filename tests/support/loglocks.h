// The lock files that hold log names in a Log folder, as tests make and look for them.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QSysInfo>

// The lock that holds a log name in dir.
inline QString logLockPath(const QString &dir, const QString &name) {
    return dir + QStringLiteral("/.") + name + QStringLiteral(".TXT.lock");
}

// What a program that crashed leaves behind: a lock naming a process that no longer runs.
inline bool writeStaleLogLock(const QString &path) {
    QFile stale(path);
    if (!stale.open(QIODevice::WriteOnly))
        return false;
    stale.write("2147483600\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                QSysInfo::machineHostName().toUtf8() + "\n");
    return true;
}
