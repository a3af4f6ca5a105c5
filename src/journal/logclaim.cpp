#include "journal/logclaim.h"

#include "journal/lognamerules.h"

#include <QLockFile>

namespace journal {

namespace {
// Enough forms for every program a bench PC could start in one second.
constexpr int kMaxForms = 999;
} // namespace

std::unique_ptr<QLockFile> claimLogName(const QString &dir, const QString &base, QString *name) {
    *name = base;
    for (int n = 1; n <= kMaxForms; ++n) {
        const QString candidate = numberedLogName(base, n);
        auto lock =
            std::make_unique<QLockFile>(dir + QStringLiteral("/.") + candidate + QStringLiteral(".TXT.lock"));
        // A lock is stale only when its program no longer runs, however long a run lasts.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            *name = candidate;
            return lock;
        }
        if (lock->error() != QLockFile::LockFailedError)
            return nullptr; // the folder cannot hold a lock: keep the plain name
    }
    return nullptr;
}

} // namespace journal
