// Pseudo-terminals: the master side that a simulated device serves, while a program opens the
// slave path as if it were a serial port. Where the system has none (Windows), open() fails.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

class PtyMaster {
public:
    PtyMaster() = default;
    ~PtyMaster();
    PtyMaster(const PtyMaster &) = delete;
    PtyMaster &operator=(const PtyMaster &) = delete;

    // Opens a new pseudo-terminal in raw mode with a non-blocking master. False, with error set,
    // where pseudo-terminals are unavailable.
    bool open(QString *error = nullptr);
    // Closes both ends: a program that has the slave open sees its device vanish.
    void close();
    bool isOpen() const { return m_master >= 0; }
    // The master's descriptor, to watch for bytes the program wrote.
    qintptr descriptor() const { return m_master; }
    // The path a program opens, e.g. /dev/pts/3.
    QString slavePath() const { return m_slavePath; }
    // Every byte waiting, without blocking.
    QByteArray read();
    // Writes what the terminal accepts now and returns how many bytes that was (-1 on error);
    // a terminal whose buffer is full because nobody reads takes fewer.
    qint64 write(const QByteArray &bytes);

private:
    int m_master = -1;
    // One descriptor of the slave stays open here, so that the master never sees a hang-up (and
    // endless read errors) while no program has the slave open.
    int m_slave = -1;
    QString m_slavePath;
};

// Makes link a symbolic link to target, replacing a symbolic link already there in one step.
// Refuses to replace anything that is not a symbolic link.
bool pointSymlink(const QString &link, const QString &target, QString *error = nullptr);
// Removes link if it is a symbolic link.
void removeSymlink(const QString &link);

} // namespace platform
