#include "journal/logclaim.h"

#include "journal/lognamerules.h"

#include <QDir>
#include <QLockFile>

namespace journal {

namespace {
// Enough forms for every program a bench PC could start in one second.
constexpr int kMaxForms = 999;

const QString kLockSuffix = QStringLiteral(".TXT.lock");

QString lockPath(const QString &dir, const QString &name) {
    return dir + QStringLiteral("/.") + name + kLockSuffix;
}

std::unique_ptr<QLockFile> tryClaim(const QString &path, NameClaim *outcome) {
    auto lock = std::make_unique<QLockFile>(path);
    // A lock is stale only when its program no longer runs, however long a run lasts; a stale
    // one is removed and taken over.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        *outcome = NameClaim::Claimed;
        return lock;
    }
    *outcome = lock->error() == QLockFile::LockFailedError ? NameClaim::Held : NameClaim::Unlockable;
    return nullptr;
}
} // namespace

std::unique_ptr<QLockFile> claimLogName(const QString &dir, const QString &base, QString *name) {
    *name = base;
    removeStaleLogLocks(dir);
    for (int n = 1; n <= kMaxForms; ++n) {
        const QString candidate = numberedLogName(base, n);
        NameClaim outcome = NameClaim::Held;
        auto lock = tryClaim(lockPath(dir, candidate), &outcome);
        if (outcome == NameClaim::Claimed) {
            *name = candidate;
            return lock;
        }
        if (outcome == NameClaim::Unlockable)
            return nullptr; // the folder cannot hold a lock: keep the plain name
    }
    return nullptr;
}

std::unique_ptr<QLockFile> claimExactLogName(const QString &dir, const QString &name, NameClaim *outcome) {
    removeStaleLogLocks(dir);
    return tryClaim(lockPath(dir, name), outcome);
}

int removeStaleLogLocks(const QString &dir) {
    int removed = 0;
    const QStringList locks =
        QDir(dir).entryList({QStringLiteral(".*") + kLockSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &file : locks) {
        // Taking a lock over succeeds only where no running program holds it; letting it go
        // again removes the file.
        QLockFile lock(dir + QStringLiteral("/") + file);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) {
            lock.unlock();
            ++removed;
        }
    }
    return removed;
}

} // namespace journal
