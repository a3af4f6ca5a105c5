/*
 * Opens and reads a file on a worker and hands the results back through callbacks. open() yields
 * either the bytes of a small file or a FileChunks, whose read() calls go on where the last one
 * stopped, as the QFile keeps its position.
 */
#include "remote/filechunks.h"

#include "platform/worker.h"

#include <QFile>
#include <QFileInfo>

namespace remote {

FileChunks::FileChunks(platform::Worker &worker, std::shared_ptr<QFile> file)
    : m_worker(worker), m_file(std::move(file)) {}

void FileChunks::open(platform::Worker &worker, const QString &path, const QString &folder, qint64 wholeLimit,
                      OpenedFn done) {
    struct Found {
        std::shared_ptr<QFile> file;
        Opened opened;
    };
    worker.run<Found>(
        QString(),
        [path, folder, wholeLimit] {
            Found f;
            // A link in the folder to a file elsewhere (or to a device) is not the run's file.
            const QString real = QFileInfo(path).canonicalFilePath();
            const QString inside = QFileInfo(folder).canonicalFilePath();
            // A path that does not exist has an empty canonical path. The added slash keeps
            // siblings out: for folder /logs/run1, /logs/run10/a is refused.
            if (real.isEmpty() || inside.isEmpty() || !real.startsWith(inside + QLatin1Char('/')) ||
                !QFileInfo(real).isFile())
                return f;
            auto file = std::make_shared<QFile>(real);
            if (!file->open(QIODevice::ReadOnly))
                return f;
            f.opened.ok = true;
            f.opened.size = file->size();
            if (wholeLimit >= 0 && f.opened.size <= wholeLimit) {
                f.opened.haveWhole = true;
                f.opened.whole = file->readAll();
                return f;
            }
            f.file = std::move(file);
            return f;
        },
        [&worker, done = std::move(done)](const Found &f) {
            // A null file with ok set means the bytes are in whole.
            done(f.file ? std::make_shared<FileChunks>(worker, f.file) : nullptr, f.opened);
        });
}

void FileChunks::read(qint64 max, std::function<void(const QByteArray &)> done) {
    // Capturing m_file by value keeps the file open until the read is done, even if the FileChunks
    // goes first.
    m_worker.run<QByteArray>(
        QString(), [file = m_file, max] { return file->read(max); }, std::move(done));
}

} // namespace remote
