// A file of the run as the status page sends it: opened and read on the page's worker, a chunk
// at a time ahead of the socket, so that a slow disk or a log folder on the network holds up no
// answer on the window's thread. The file itself is only touched on the worker; the window's
// thread gets its size and its bytes as values.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QFile;
namespace platform {
class Worker;
}

namespace remote {

class FileChunks {
public:
    struct Opened {
        bool ok = false;
        qint64 size = 0;
        // The whole file when asked for and no larger than asked (the file is then let go).
        bool haveWhole = false;
        QByteArray whole;
    };
    using OpenedFn = std::function<void(std::shared_ptr<FileChunks>, const Opened &)>;

    // Opens path on worker; done, on the caller's thread, gets the file to read from and what
    // was found. Only a regular file that is inside folder once every symbolic link on its way is
    // resolved is opened; anything else is not found. wholeLimit: read the file whole when it is
    // at most this large (-1: never).
    static void open(platform::Worker &worker, const QString &path, const QString &folder, qint64 wholeLimit,
                     OpenedFn done);

    // Reads at most max bytes on the worker; done gets them on the caller's thread (empty at the
    // file's end or when reading fails).
    void read(qint64 max, std::function<void(const QByteArray &)> done);

    FileChunks(platform::Worker &worker, std::shared_ptr<QFile> file);

private:
    platform::Worker &m_worker;
    std::shared_ptr<QFile> m_file;
};

} // namespace remote
