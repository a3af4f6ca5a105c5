/*
 * Creates a pseudo-terminal pair whose slave path another program can open like a serial device,
 * moves bytes through the master without blocking, and keeps a symbolic link to a chosen target. A
 * successful open must come before read and write; close sets both descriptors back to -1, which
 * those methods test. Without Unix, opening, writing and linking fail and reading gives nothing.
 */
#include "platform/pty.h"

#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
void setError(QString *error, const QString &text) {
    if (error)
        *error = text;
}
#if defined(Q_OS_UNIX)
// Reads errno, so it has to run before any call that may change it; the failure paths therefore
// set the error before they close or unlink.
QString systemError(const char *what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}
#endif
} // namespace

PtyMaster::~PtyMaster() {
    close();
}

#if defined(Q_OS_UNIX)

bool PtyMaster::open(QString *error) {
    close();
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of this process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        setError(error, systemError("posix_openpt"));
        return false;
    }
    const char *name = nullptr;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || !(name = ::ptsname(master))) {
        setError(error, systemError("grantpt/unlockpt"));
        ::close(master);
        return false;
    }
    // ptsname returns a static buffer that a later call may overwrite, hence the copy.
    const QByteArray slavePath(name);
    const int slave = ::open(slavePath.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        setError(error, systemError("open slave"));
        ::close(master);
        return false;
    }
    // Raw bytes both ways: no echo, no line editing, no CR/LF translation.
    termios t{};
    if (::tcgetattr(slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B19200);
        ::cfsetospeed(&t, B19200);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    // The slave stays open here too: on Linux, reading the master fails with EIO once no slave is
    // open, as when a client disconnects.
    m_slave = slave;
    m_slavePath = QString::fromLocal8Bit(slavePath);
    return true;
}

void PtyMaster::close() {
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    // Makes a second close harmless, such as the destructor's after an explicit one.
    m_master = m_slave = -1;
}

QByteArray PtyMaster::read() {
    QByteArray out;
    if (m_master < 0)
        return out;
    char buf[512];
    // Drains what is waiting in pieces of up to 512 bytes, until the non-blocking read has nothing
    // more or fails. An empty result does not tell these two apart.
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0)
            out.append(buf, int(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return out;
}

qint64 PtyMaster::write(const QByteArray &bytes) {
    if (m_master < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::write(m_master, bytes.constData(), size_t(bytes.size()));
        // May be less than was asked; the caller has to send the rest. Below, 0 means the terminal
        // is full for now and -1 a real error.
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

bool pointSymlink(const QString &link, const QString &target, QString *error) {
    const QFileInfo info(link);
    // exists() follows links, so a link whose target is gone passes and gets replaced, while an
    // ordinary file is refused.
    if (info.exists() && !info.isSymLink()) {
        setError(error, QStringLiteral("%1 exists and is not a symbolic link").arg(link));
        return false;
    }
    // A fresh link under a temporary name, renamed over the old one: a program that opens the
    // link never finds it missing.
    const QByteArray temp = QFile::encodeName(link + QStringLiteral(".new"));
    ::unlink(temp.constData());
    // symlink fails on an existing name, so the unlink above first clears a ".new" left by an
    // interrupted run.
    if (::symlink(QFile::encodeName(target).constData(), temp.constData()) != 0) {
        setError(error, systemError("symlink"));
        return false;
    }
    if (::rename(temp.constData(), QFile::encodeName(link).constData()) != 0) {
        setError(error, systemError("rename"));
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

#else

bool PtyMaster::open(QString *error) {
    setError(error, QStringLiteral("pseudo-terminals are not available on this system"));
    return false;
}
void PtyMaster::close() {}
QByteArray PtyMaster::read() {
    return {};
}
qint64 PtyMaster::write(const QByteArray &) {
    return -1;
}
bool pointSymlink(const QString &, const QString &, QString *error) {
    setError(error, QStringLiteral("symbolic links are not available on this system"));
    return false;
}

#endif

void removeSymlink(const QString &link) {
    // True for a dangling link as well, so it is removed even after its target has gone; an
    // ordinary file is left alone.
    if (QFileInfo(link).isSymLink())
        QFile::remove(link);
}

} // namespace platform
