// libFuzzer target for the move-file reader: arbitrary bytes as a file, cut into arbitrary chunks.
//
// The first input byte chooses how the rest is cut (its low three bits, as for the framer) and
// whether the move file's header goes first (bit 3: the header with motion and step, bit 4: the
// header without them), so that most inputs get past the header to the lines. Every chunk is
// copied into its own exactly sized heap block, so AddressSanitizer sees a read past it; Qt's
// assertions are forced on.
//
// What must hold:
// - the records, the unreadable line numbers and the refusal are the same in any chunking as for
//   the whole input in one chunk;
// - unreadable line numbers rise strictly and lie within the file's lines;
// - a refused file gave no record, and a read one no message;
// - every record is one the program could have written: a known kind, source and outcome, side
//   and flag one character of one byte each, a travel time only for a completed move and never
//   negative, motion and step both set (1..20, 1..5, a motion only) or both 0;
// - a record written again as a move-file line reads back as the same record.
#include "rundata/csvline.h"
#include "rundata/movefile.h"
#include "rundata/movestats.h"

#include "fuzzcheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using fuzz::check;
using fuzz::fail;

struct Result {
    std::vector<MoveRecord> records;
    rundata::MoveFileSummary summary;
    bool ok = false;
};

bool same(const MoveRecord &a, const MoveRecord &b) {
    for (int i = 0; i < 5; ++i) {
        if (a.boxes[i] != b.boxes[i])
            return false;
    }
    return a.kind == b.kind && a.source == b.source && a.outcome == b.outcome && a.name == b.name &&
           a.writtenMs == b.writtenMs && a.sinceStartSeconds == b.sinceStartSeconds &&
           a.travelSeconds == b.travelSeconds && a.alarmCode == b.alarmCode && a.motion == b.motion &&
           a.step == b.step;
}

// Reads input in chunks of at most cap bytes (0: one chunk), with the chunk sizes drawn from seed.
Result read(const char *in, qsizetype total, qsizetype cap, uint32_t seed) {
    Result r;
    rundata::MoveFileReader reader;
    const auto sink = [&r](const MoveRecord &m) { r.records.push_back(m); };
    bool going = true;
    fuzz::forEachChunk(in, total, cap, seed, [&](const char *bytes, qsizetype len) {
        going = reader.feed(bytes, len, sink);
        return going;
    });
    r.ok = going && reader.finish(sink);
    r.summary = reader.summary();
    return r;
}

void checkRecord(const MoveRecord &r, const QByteArray &input) {
    check(int(r.kind) <= int(rundata::MoveKind::Motion), "unknown kind", input);
    check(int(r.source) <= int(MoveRecord::Source::Repeat), "unknown source", input);
    check(int(r.outcome) <= int(MoveRecord::Outcome::Aborted), "unknown outcome", input);
    check(r.boxes[3].size() == 1 && r.boxes[3].at(0).unicode() <= 0xFF, "side is not one byte", input);
    check(r.boxes[4].size() == 1 && r.boxes[4].at(0).unicode() <= 0xFF, "flag is not one byte", input);
    check(r.travelSeconds >= 0, "negative travel time", input);
    check(r.travelSeconds * 1000 <= double(rundata::longestTravelMs()), "a travel time no move can take",
          input);
    check(r.outcome == MoveRecord::Outcome::Done || r.travelSeconds == 0, "travel time of a failed move",
          input);
    check((r.motion == 0) == (r.step == 0), "motion without step or step without motion", input);
    check(r.motion == 0 || (r.motion <= 20 && r.step <= 5 && r.kind == rundata::MoveKind::Motion),
          "motion or step outside the table", input);
    check(!rundata::rowName(r).isEmpty(), "a record without a row name", input);

    // Written again and read back: the same record.
    rundata::CsvLineFormatter format;
    const QByteArray file = QByteArray(rundata::kCsvHeader) + format.line(r);
    Result again = read(file.constData(), file.size(), 0, 0);
    check(again.ok && again.records.size() == 1 && again.summary.unreadableLines.empty(),
          "a record written again does not read back", input + "\n--\n" + file);
    check(same(again.records[0], r), "a record written again reads back as another", input + "\n--\n" + file);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The time column is local time: one fixed zone, so that a run is repeatable.
    setenv("TZ", "UTC", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    QByteArray input;
    if (mode & 8)
        input = rundata::kCsvHeader;
    else if (mode & 16)
        input = "time,elapsed_s,source,command,po1,po2,po3,side,flag,travel_s,outcome,alarm\r\n";
    input.append(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const Result whole = read(input.constData(), input.size(), 0, 0);
    const Result cut = read(input.constData(), input.size(), fuzz::chunkCap(mode, 4096), mode >> 5);
    check(whole.ok == cut.ok && whole.summary.error == cut.summary.error, "refusal depends on chunking",
          input);
    check(whole.summary.unreadableLines == cut.summary.unreadableLines, "unreadable lines depend on chunking",
          input);
    check(whole.summary.duplicateLines == cut.summary.duplicateLines &&
              whole.summary.backwardLines == cut.summary.backwardLines &&
              whole.summary.runs.size() == cut.summary.runs.size(),
          "repeated lines, backward times or runs depend on chunking", input);
    quint64 runEnd = 0, inRuns = 0;
    for (const rundata::MoveFileRun &run : whole.summary.runs) {
        check(run.firstLine == runEnd + 1 && run.lastLine >= run.firstLine && run.records > 0,
              "runs that do not follow each other", input);
        runEnd = run.lastLine;
        inRuns += run.records;
    }
    check(inRuns == whole.summary.records, "records outside the runs", input);
    check(whole.records.size() == cut.records.size() && whole.summary.records == whole.records.size(),
          "record count depends on chunking", input);
    for (std::size_t i = 0; i < whole.records.size(); ++i)
        check(same(whole.records[i], cut.records[i]), "a record depends on chunking", input);

    check(whole.ok == whole.summary.error.isEmpty(), "a refusal without a message or a message without one",
          input);
    check(whole.ok || whole.records.empty(), "a refused file gave records", input);
    const quint64 lines = quint64(input.count('\n')) + 1;
    quint64 previous = 0;
    for (quint64 n : whole.summary.unreadableLines) {
        check(n > previous && n <= lines, "unreadable line numbers out of order or range", input);
        previous = n;
    }
    for (const MoveRecord &r : whole.records)
        checkRecord(r, input);
    return 0;
}
