// The run's own log file name: a start-up name that another running Morvik holds already takes
// the next free numbered form of it, and a typed name that one holds is refused, so that two
// running programs never write into one file.
#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace journal {

// Claims the first form of base in dir that no running program holds, and holds it for as long
// as the returned lock lives. The claim is a lock file beside the log (".<name>.TXT.lock"),
// created exclusively, so two programs cannot both win; a lock left by a program that has ended
// (a crash) is taken over. Returns the name claimed in *name; no lock when dir is not writable
// (the name is then base, as before).
std::unique_ptr<QLockFile> claimLogName(const QString &dir, const QString &base, QString *name);

// What claiming one exact name came to.
enum class NameClaim {
    Claimed,   // the returned lock holds it
    Held,      // another running program holds it
    Unlockable // the folder cannot hold a lock: the name is free to use, unheld
};

// Claims exactly name in dir, as claimLogName claims a form.
std::unique_ptr<QLockFile> claimExactLogName(const QString &dir, const QString &name, NameClaim *outcome);

// Removes the log locks in dir that no running program holds any more (left by a crash), so the
// folder does not fill with them; a lock of a running program stays. Returns how many went.
int removeStaleLogLocks(const QString &dir);

} // namespace journal
