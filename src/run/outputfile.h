// Every file Morvik writes on request (a report and its run record, a trend or statistics table,
// a plot, criteria) is written by one rule: an existing file is replaced only when it is Morvik's
// own report or record of the same run (the same log), or when the one who asked said so
// (`--force`, or the save dialog's question answered); never through a symbolic link; written
// under a temporary name beside it, flushed and renamed into place, so that a write that fails
// (a full disk) leaves the old file as it was and nothing half-written beside it.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class QIODevice;

namespace run {

// What a path holds before it is written.
enum class Existing {
    None,         // nothing: the file is new
    OwnOfRun,     // Morvik's report (PDF) or run record (JSON) of the same run
    Other,        // any other file
    SymbolicLink, // a symbolic link (dangling or not)
    NotAFile,     // a folder, a device, a pipe
};

// Whether bytes are Morvik's report (PDF) or run record (JSON) of the run journaled to log (the
// log's base name, "M261216_070907.TXT", as the report's title and the record's "log" give it).
bool isOwnReportOf(const QByteArray &bytes, const QString &log);

// What path holds now, for a writer of log's run (empty log: no file is the run's own).
Existing existingAt(const QString &path, const QString &log);

// Why a path that holds existing may not be written, as one line naming it; empty when it may.
QString refusalFor(Existing existing, bool force, const QString &path);

// Who asks: the run whose own files may be replaced, and whether any file may be (not a link).
struct OutputRule {
    QString ownLog;
    bool force = false;
};

// One file to write: its path and what writes its bytes (false when that failed).
struct OutputFile {
    QString path;
    std::function<bool(QIODevice &)> write;
};

// Writes every file by the rule, all or none: each is checked first, then written to its
// temporary name and flushed, and only when every one was written whole are they renamed into
// place, in order. False with error set to one line naming the file that was refused or failed.
bool writeOutputs(const std::vector<OutputFile> &files, const OutputRule &rule, QString *error);
bool writeOutputBytes(const QString &path, const QByteArray &bytes, const OutputRule &rule, QString *error);

// A file the operator chose in a save dialog, which asked before a file there is replaced: any file
// but a symbolic link may be, whole or not at all. error (when given) gets the line.
bool writeChosenFile(const QString &path, const std::function<bool(QIODevice &)> &write,
                     QString *error = nullptr);
bool writeChosenFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// For tests: when fault says so for a path, its write fails as on a full disk, after its bytes
// went to the temporary file (empty: no fault).
void setOutputWriteFault(std::function<bool(const QString &path)> fault);

} // namespace run
