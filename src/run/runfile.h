// A past run read from its files: the move file, the run record beside it (its facts: device,
// port, tests, alarms) and the log beside it (its outages). What the statistics window shows of
// a file, and what it compares with. Pure logic: files in, values out.
#pragma once

#include "run/runfacts.h"
#include "rundata/movefile.h"
#include "rundata/movestats.h"

#include <QString>

#include <memory>

namespace run {

struct RunFile {
    QString path; // the move file
    rundata::MoveTable table;
    // The wall clock at the run's second 0 (ms since the epoch), from its first move; 0 without one.
    double originMs = 0;
    rundata::MoveFileSummary summary;
    // From the record beside the move file when there is one (else empty), with the outages of
    // the log beside it when that can be read.
    RunFacts facts;
    bool haveRecord = false;
};

// Reads the move file at path and what lies beside it. False, with summary.error saying why in
// one line, when the move file cannot be used.
bool readRunFile(const QString &path, RunFile &out);
// The same into a run of its own; nullptr, with error set, when the move file cannot be used.
std::unique_ptr<RunFile> readRunFile(const QString &path, QString *error);

} // namespace run
