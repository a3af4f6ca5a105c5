// The run's own log file name: a start-up name that another running Morvik holds already takes
// the next free numbered form of it, so that two programs started in the same second never
// write into one file.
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

} // namespace journal
