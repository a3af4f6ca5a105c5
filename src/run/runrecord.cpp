/*
 * Turns the facts of a run and its judged results into a JSON record and reads the facts back, and
 * also gives the texts and file names that go with a report. Writing and reading mirror each other
 * by key, with null in the file for a time of 0 or a length not known, so a key or word changed on
 * one side must change on the other. Judged rows, criteria and comparison are written but not read
 * back. Times go through one helper, so the record and the texts read them in the same zone.
 */
#include "run/runrecord.h"

#include "func/func.h"
#include "reconnect/reconnecttext.h"
#include "rundata/alarmline.h"
#include "rundata/csvline.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace run {

namespace {

// Three decimals keep whole milliseconds.
QJsonValue secondsValue(double s) {
    return jsonNumber(s, 3);
}

// A time of the run as the facts say to read it, fixed at the offset it is read in.
QDateTime runTime(const RunFacts &f, qint64 ms) {
    return rundata::clockTime(ms, rundata::ClockZone{f.utcOffsetSeconds, f.wallClock});
}

// ISO 8601 with the offset, so that a machine reading the record knows the instant; a wall-clock
// time of an older move file without one is read in this machine's zone.
QJsonValue timeValue(const RunFacts &f, qint64 ms) {
    // Zero means no time is known; null comes back from timeMs as 0.
    if (ms == 0)
        return QJsonValue::Null;
    return runTime(f, ms).toString(Qt::ISODateWithMs);
}

// The reverse of timeValue: the offset in the text fixes the instant, whatever zone this machine
// is in. Anything that is not a string or not a valid time gives 0, the same as a missing field.
qint64 timeMs(const QJsonValue &v) {
    if (!v.isString())
        return 0;
    const QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

// The keys are those of settingsObject. A missing key gives an empty string or false, so an empty
// object gives empty settings.
TestSettings settingsOf(const QJsonObject &o) {
    TestSettings s;
    s.timeOut = o.value(QStringLiteral("time_out")).toString();
    s.runPeriod = o.value(QStringLiteral("run_period")).toString();
    s.restPeriod = o.value(QStringLiteral("rest_period")).toString();
    s.random = o.value(QStringLiteral("random")).toBool();
    s.skipOrigin1 = o.value(QStringLiteral("skip_origin1")).toBool();
    s.ignoreAlarm = o.value(QStringLiteral("ignore_alarm")).toBool();
    s.reconnect = o.value(QStringLiteral("reconnect")).toBool();
    return s;
}

// Each way a test ends: its word in the record and its text in the report. Earlier records wrote
// "stop" and "close"; they read as the same ends.
struct EndRow {
    TestEnd end;
    // Stored in records, so a word that changes must stay readable through oldWord, as "stop" does
    // for "button".
    const char *word;
    const char *text;
    const char *oldWord;
};
// Running stays first: endRow falls back to the first row for a value the table lacks.
constexpr EndRow kEnds[] = {
    {TestEnd::Running, "running", "진행 중", nullptr},
    {TestEnd::Stopped, "button", "정지 버튼으로 종료", "stop"},
    {TestEnd::Alarm, "alarm", "알람으로 종료", nullptr},
    {TestEnd::PortLost, "port", "통신 끊김으로 종료", nullptr},
    {TestEnd::Closed, "closed", "프로그램 종료", "close"},
    {TestEnd::Duration, "duration", "시험 시간 완료", nullptr},
    {TestEnd::Criteria, "criteria", "기준 초과", nullptr},
};

const EndRow &endRow(TestEnd e) {
    for (const EndRow &r : kEnds) {
        if (r.end == e)
            return r;
    }
    return kEnds[0];
}

// The leading space belongs to the suffix, so cutting it leaves no blank at the end of the label.
const QString kRunningSuffix = QStringLiteral(" 동작 중...");
const QString kTitleEnd = QStringLiteral("%1, %2");
const QString kVariantChange = QStringLiteral("%1에 %2에서 %3 바뀜");
// Paired with kSources by index; both lists must keep the same order and length.
const QString kSourceWords[] = {QStringLiteral("manual"), QStringLiteral("self"), QStringLiteral("repeat")};
constexpr MoveRecord::Source kSources[] = {MoveRecord::Source::Manual, MoveRecord::Source::Self,
                                           MoveRecord::Source::Repeat};

// A noun with the particle 로 or 으로, as its last syllable asks: 한손형으로, 모드로, 레일로.
QString withRo(const QString &noun) {
    // An empty noun gives 0, which lies outside the syllable range and so takes 로.
    const char16_t last = noun.isEmpty() ? 0 : noun.back().unicode();
    bool batchim = false;
    // Precomposed Hangul syllables fill this range in blocks of 28, one place for each final
    // consonant, with 0 for none. A noun ending in a digit or a Latin letter falls outside and
    // takes 로.
    if (last >= 0xAC00 && last <= 0xD7A3) {
        // 형 (U+D615) leaves 21, a final consonant, and takes 으로; 드 (U+B4DC) leaves 0 and 일
        // (U+C77C) leaves 8, and both take 로.
        const int final = (last - 0xAC00) % 28;
        batchim = final != 0 && final != 8; // 8: ㄹ takes 로
    }
    return noun + (batchim ? QStringLiteral("으로") : QStringLiteral("로"));
}

} // namespace

// Serves both the run's settings and those of each test, so the two objects have the same shape in
// the record.
QJsonObject settingsObject(const TestSettings &s) {
    return QJsonObject{
        {QStringLiteral("time_out"), s.timeOut},         {QStringLiteral("run_period"), s.runPeriod},
        {QStringLiteral("rest_period"), s.restPeriod},   {QStringLiteral("random"), s.random},
        {QStringLiteral("skip_origin1"), s.skipOrigin1}, {QStringLiteral("ignore_alarm"), s.ignoreAlarm},
        {QStringLiteral("reconnect"), s.reconnect}};
}

QString testEndWord(TestEnd e) {
    // The words are plain ASCII, while the texts beside them are Korean and need fromUtf8.
    return QLatin1String(endRow(e).word);
}

QString testEndText(TestEnd e) {
    return QString::fromUtf8(endRow(e).text);
}

// The reader compares against the word for Repeat and takes anything else as Self.
QString testKindWord(TestRun::Kind k) {
    return k == TestRun::Kind::Self ? QStringLiteral("self") : QStringLiteral("repeat");
}

QString testKindText(TestRun::Kind k) {
    return k == TestRun::Kind::Self ? QStringLiteral("Self 테스트") : QStringLiteral("반복 테스트");
}

// A label "Self 테스트(최대) 동작 중..." of a test that ran its full time becomes "Self 테스트 (최대), 시험 시간
// 완료".
QString testTitle(const TestRun &t) {
    QString name = t.label;
    if (name.endsWith(kRunningSuffix))
        name.chop(kRunningSuffix.size());
    // "Self 테스트(분할)" as a title reads "Self 테스트 (분할)".
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    // paren > 0 also covers a label without a parenthesis (-1) and one that begins with it, where
    // there is no character before to look at.
    if (paren > 0 && name.at(paren - 1) != QLatin1Char(' '))
        name.insert(paren, QLatin1Char(' '));
    // A test without a label, or whose label was only the suffix, is named by its kind.
    if (name.trimmed().isEmpty())
        name = testKindText(t.kind);
    // Both arguments are filled in by one call, so a "%2" inside a label is not taken for a
    // placeholder.
    return kTitleEnd.arg(name.trimmed(), testEndText(t.end));
}

// Builds the whole record in memory and returns it as indented UTF-8 text. Nothing is judged here:
// rows and verdict come ready in judged. comparison may be null, and the key is then left out
// instead of being written as null.
QByteArray runRecordJson(const RunFacts &facts, const Judged &judged, const Criteria &criteria,
                         const std::vector<RowComparison> *comparison) {
    QJsonObject o;
    o.insert(QStringLiteral("format"), kRecordFormat);
    o.insert(QStringLiteral("log"), facts.log);
    o.insert(QStringLiteral("device_id"), facts.deviceId);
    o.insert(QStringLiteral("operator"), facts.operatorName);
    o.insert(QStringLiteral("morvik_version"), facts.morvikVersion);
    o.insert(QStringLiteral("moves_only"), facts.movesOnly);
    QJsonObject sources;
    // All three sources are written, with 0 for one that has no entry in the map.
    for (std::size_t i = 0; i < std::size(kSources); ++i) {
        const auto it = facts.movesBySource.find(kSources[i]);
        // Counts become doubles here and elsewhere in the record, which is exact up to 2^53.
        sources.insert(kSourceWords[i], double(it == facts.movesBySource.end() ? 0 : it->second));
    }
    o.insert(QStringLiteral("moves_by_source"), sources);
    // The offset the times were written in; null for wall-clock times of an unknown zone (read,
    // and written below with its offset, in this machine's zone).
    o.insert(QStringLiteral("utc_offset"),
             facts.wallClock ? QJsonValue(QJsonValue::Null)
                             : QJsonValue(QString::fromLatin1(rundata::utcOffsetText(
                                   runTime(facts, facts.startedMs ? facts.startedMs : 1).offsetFromUtc()))));
    o.insert(QStringLiteral("started"), timeValue(facts, facts.startedMs));
    o.insert(QStringLiteral("ended"), timeValue(facts, facts.endedMs));
    o.insert(QStringLiteral("port"), facts.port);
    o.insert(QStringLiteral("variant"), facts.variant);
    QJsonArray changes;
    for (const VariantChange &c : facts.variantChanges)
        changes.append(QJsonObject{{QStringLiteral("at"), timeValue(facts, c.atMs)},
                                   {QStringLiteral("from"), c.from},
                                   {QStringLiteral("variant"), c.variant}});
    o.insert(QStringLiteral("variant_changes"), changes);
    o.insert(QStringLiteral("firmware"),
             QJsonObject{{QStringLiteral("sp"), facts.spVersion}, {QStringLiteral("bp"), facts.bpVersion}});
    o.insert(QStringLiteral("total_run_s"), double(facts.totalRunSeconds));
    o.insert(QStringLiteral("cycles"), double(facts.cycles));
    o.insert(QStringLiteral("settings"), settingsObject(facts.settings));
    // null tells "no plan" apart from a planned time of 0 seconds; the reader keeps the
    // difference.
    o.insert(QStringLiteral("planned_s"),
             facts.plannedS ? QJsonValue(double(*facts.plannedS)) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("elapsed_s"), double(facts.elapsedS));
    // Only the running program knows what its files could not take.
    if (facts.movesOnly) {
        o.insert(QStringLiteral("lines_not_written"), QJsonValue::Null);
    } else {
        QJsonObject notWritten;
        // The words of the two files serve as keys, and readRunFacts walks the same pair to find
        // them again.
        for (const rundata::LineFile file : {rundata::LineFile::Log, rundata::LineFile::Moves}) {
            const rundata::LinesNotWritten &n = facts.linesNotWritten(file);
            notWritten.insert(QLatin1String(rundata::lineFileWord(file)),
                              QJsonObject{{QStringLiteral("failed"), double(n.failed)},
                                          {QStringLiteral("waiting"), double(n.waiting)},
                                          {QStringLiteral("lost"), double(n.lost)},
                                          {QStringLiteral("since"), timeValue(facts, n.sinceMs)}});
        }
        o.insert(QStringLiteral("lines_not_written"), notWritten);
    }

    QJsonArray tests;
    for (const TestRun &t : facts.tests) {
        // Each test carries its own variant and settings, since the run's fields hold only how
        // they stood last.
        QJsonObject test{{QStringLiteral("kind"), testKindWord(t.kind)},
                         {QStringLiteral("label"), t.label},
                         {QStringLiteral("start"), timeValue(facts, t.startMs)},
                         {QStringLiteral("end"), timeValue(facts, t.endMs)},
                         {QStringLiteral("ended_by"), testEndWord(t.end)},
                         {QStringLiteral("variant"), t.variant},
                         {QStringLiteral("settings"), settingsObject(t.settings)},
                         {QStringLiteral("planned_s"),
                          t.plannedS ? QJsonValue(double(*t.plannedS)) : QJsonValue(QJsonValue::Null)},
                         {QStringLiteral("elapsed_s"), double(t.elapsedS)}};
        // The code is written only for a test an alarm ended; the reader gives 0 when the key is
        // missing.
        if (t.end == TestEnd::Alarm && t.alarmCode != 0)
            test.insert(QStringLiteral("alarm_code"), t.alarmCode);
        // An empty failing_row here means that the criteria named none, while other ends have no
        // such key at all.
        if (t.end == TestEnd::Criteria) {
            test.insert(QStringLiteral("failing_row"), t.failingRow);
            test.insert(QStringLiteral("failing_reasons"), QJsonArray::fromStringList(t.failingReasons));
        }
        tests.append(test);
    }
    o.insert(QStringLiteral("tests"), tests);

    // An outage still lasting has null for "back" and "down_s"; one of 12345 ms has 12.345 for
    // "down_s".
    QJsonArray outages;
    for (const Outage &g : facts.outages)
        outages.append(QJsonObject{
            {QStringLiteral("port"), g.port},
            {QStringLiteral("lost"), timeValue(facts, g.lostMs)},
            {QStringLiteral("back"), timeValue(facts, g.backMs)},
            {QStringLiteral("down_s"), g.downMs >= 0 ? secondsValue(g.downMs / 1000.0) : QJsonValue()}});
    o.insert(QStringLiteral("outages"), outages);

    // The text is there for whoever opens the file. Reading back uses only code and count.
    QJsonArray alarms;
    for (const auto &[code, count] : facts.alarms)
        alarms.append(QJsonObject{{QStringLiteral("code"), code},
                                  {QStringLiteral("text"), rundata::alarmText(code).trimmed()},
                                  {QStringLiteral("count"), double(count)}});
    o.insert(QStringLiteral("alarms"), alarms);

    QJsonArray rows;
    for (const RowResult &r : judged.rows)
        rows.append(rowJson(r));
    o.insert(QStringLiteral("rows"), rows);
    // The criteria are parsed again from their own JSON text so that they sit in the record as an
    // object and not as a quoted string.
    o.insert(QStringLiteral("criteria"),
             criteria.given ? QJsonValue(QJsonDocument::fromJson(criteriaJson(criteria)).object())
                            : QJsonValue(QJsonValue::Null));
    // Also null when criteria were given but came without a file name, so null here does not mean
    // that there were no criteria.
    o.insert(QStringLiteral("criteria_file"), criteria.given && !criteria.file.isEmpty()
                                                  ? QJsonValue(criteria.file)
                                                  : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("criteria_sha256"),
             criteria.given ? QJsonValue(criteria.sha256) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("verdict"), QLatin1String(verdictWord(judged.verdict)));
    // Shared by the unreadable, duplicate and backward lists; an empty list gives an empty array,
    // not null.
    const auto lineNumbers = [](const std::vector<quint64> &lines) {
        QJsonArray numbers;
        for (quint64 n : lines)
            numbers.append(double(n));
        return numbers;
    };
    o.insert(QStringLiteral("missing_rows"), QJsonArray::fromStringList(judged.missing));
    o.insert(QStringLiteral("rows_not_yet_run"), QJsonArray::fromStringList(judged.notYetRun));
    o.insert(QStringLiteral("unreadable_lines"), lineNumbers(facts.unreadableLines));
    // How the move file was read: every run it holds with its lines and moves, which of them this
    // is, a record beside it that was not taken and why, and the lines set aside.
    QJsonArray fileRuns;
    for (const FileRunSpan &r : facts.fileRuns)
        fileRuns.append(QJsonObject{{QStringLiteral("run"), r.number},
                                    {QStringLiteral("first_line"), double(r.firstLine)},
                                    {QStringLiteral("last_line"), double(r.lastLine)},
                                    {QStringLiteral("moves"), double(r.moves)},
                                    {QStringLiteral("first_move"), timeValue(facts, r.firstMs)},
                                    {QStringLiteral("last_move"), timeValue(facts, r.lastMs)}});
    o.insert(QStringLiteral("file_runs"), fileRuns);
    // Runs are numbered from 1, so 0 is free to mean that the facts were not read from a file.
    o.insert(QStringLiteral("file_run"),
             facts.fileRun ? QJsonValue(facts.fileRun) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("record_not_used"),
             facts.recordNotUsed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(facts.recordNotUsed));
    QJsonArray reasons;
    for (const LineReason &r : facts.unreadableReasons)
        reasons.append(
            QJsonObject{{QStringLiteral("line"), double(r.line)}, {QStringLiteral("reason"), r.reason}});
    o.insert(QStringLiteral("unreadable_reasons"), reasons);
    o.insert(QStringLiteral("duplicate_lines"), lineNumbers(facts.duplicateLines));
    o.insert(QStringLiteral("backward_lines"), lineNumbers(facts.backwardLines));
    if (comparison) {
        QJsonArray rows;
        // A row missing from one side keeps its place in the list, with null for both values of
        // that side. The flag picks the median or the 99th percentile.
        const auto side = [](const std::optional<CompareSide> &c, bool median) {
            return c ? (median ? travelJson(c->median) : secondsValue(c->p99)) : QJsonValue();
        };
        for (const RowComparison &c : *comparison)
            rows.append(
                QJsonObject{{QStringLiteral("name"), c.name},
                            {QStringLiteral("median_s"), side(c.current, true)},
                            {QStringLiteral("ref_median_s"), side(c.reference, true)},
                            {QStringLiteral("median_change_pct"), optionalJsonNumber(c.medianChangePct, 1)},
                            {QStringLiteral("p99_s"), side(c.current, false)},
                            {QStringLiteral("ref_p99_s"), side(c.reference, false)},
                            {QStringLiteral("p99_change_pct"), optionalJsonNumber(c.p99ChangePct, 1)}});
        o.insert(QStringLiteral("comparison"), rows);
    }
    // What a move file alone cannot tell is null in its record, not a zero or an empty list.
    if (facts.movesOnly) {
        // insert replaces the values set above, so this must come after all of these keys were
        // written. The reader turns each null back into an empty string, list or zero.
        for (const char *unknown : {"port", "variant", "variant_changes", "firmware", "total_run_s", "cycles",
                                    "settings", "tests", "outages", "alarms"})
            o.insert(QLatin1String(unknown), QJsonValue::Null);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool readRunFacts(const QByteArray &json, RunFacts *out, QString *error) {
    // Bytes that are not JSON give a null document, which the overload below refuses like any
    // document that is not an object.
    return readRunFacts(QJsonDocument::fromJson(json), out, error);
}

// out is changed only on success, so a caller's facts survive a record that is refused. error must
// point to a string and is set only on failure.
bool readRunFacts(const QJsonDocument &doc, RunFacts *out, QString *error) {
    // A record names its log; every other field may be missing (a record cut short, or written
    // by hand for a file), and is then empty.
    if (!doc.isObject() || !doc.object().value(QStringLiteral("log")).isString()) {
        *error = QStringLiteral("실행 기록이 아닙니다");
        return false;
    }
    const QJsonObject o = doc.object();
    RunFacts f;
    f.log = o.value(QStringLiteral("log")).toString();
    f.deviceId = o.value(QStringLiteral("device_id")).toString();
    f.operatorName = o.value(QStringLiteral("operator")).toString();
    f.startedMs = timeMs(o.value(QStringLiteral("started")));
    f.endedMs = timeMs(o.value(QStringLiteral("ended")));
    f.port = o.value(QStringLiteral("port")).toString();
    f.variant = o.value(QStringLiteral("variant")).toString();
    // Indexing an entry that is not an object gives an undefined value, so a damaged entry becomes
    // one with empty fields instead of ending the read.
    for (const QJsonValue &v : o.value(QStringLiteral("variant_changes")).toArray())
        f.variantChanges.push_back(VariantChange{timeMs(v[QStringLiteral("at")]),
                                                 v[QStringLiteral("variant")].toString(),
                                                 v[QStringLiteral("from")].toString()});
    const QJsonObject fw = o.value(QStringLiteral("firmware")).toObject();
    f.spVersion = fw.value(QStringLiteral("sp")).toString();
    f.bpVersion = fw.value(QStringLiteral("bp")).toString();
    f.totalRunSeconds = quint64(o.value(QStringLiteral("total_run_s")).toDouble());
    f.cycles = quint64(o.value(QStringLiteral("cycles")).toDouble());
    f.settings = settingsOf(o.value(QStringLiteral("settings")).toObject());
    // Testing for a number keeps a plan of 0 seconds apart from null or a missing key, which leave
    // plannedS empty.
    if (const QJsonValue planned = o.value(QStringLiteral("planned_s")); planned.isDouble())
        f.plannedS = qint64(planned.toDouble());
    f.elapsedS = qint64(o.value(QStringLiteral("elapsed_s")).toDouble());
    // null, as a record made from moves alone has here, becomes an empty object, and every count
    // below then reads as 0.
    const QJsonObject notWritten = o.value(QStringLiteral("lines_not_written")).toObject();
    for (const rundata::LineFile file : {rundata::LineFile::Log, rundata::LineFile::Moves}) {
        const QJsonObject n = notWritten.value(QLatin1String(rundata::lineFileWord(file))).toObject();
        f.linesNotWritten(file) = rundata::LinesNotWritten{
            quint64(n.value(QStringLiteral("failed")).toDouble()),
            quint64(n.value(QStringLiteral("waiting")).toDouble()),
            quint64(n.value(QStringLiteral("lost")).toDouble()), timeMs(n.value(QStringLiteral("since")))};
    }
    for (const QJsonValue &v : o.value(QStringLiteral("tests")).toArray()) {
        TestRun t;
        t.kind = v[QStringLiteral("kind")].toString() == testKindWord(TestRun::Kind::Repeat)
                     ? TestRun::Kind::Repeat
                     : TestRun::Kind::Self;
        t.label = v[QStringLiteral("label")].toString();
        t.startMs = timeMs(v[QStringLiteral("start")]);
        t.endMs = timeMs(v[QStringLiteral("end")]);
        const QString ended = v[QStringLiteral("ended_by")].toString();
        // A word found in no row leaves the end at Running, its default.
        for (const EndRow &e : kEnds) {
            if (ended == QLatin1String(e.word) || (e.oldWord && ended == QLatin1String(e.oldWord)))
                t.end = e.end;
        }
        t.variant = v[QStringLiteral("variant")].toString();
        t.settings = settingsOf(v[QStringLiteral("settings")].toObject());
        if (const QJsonValue planned = v[QStringLiteral("planned_s")]; planned.isDouble())
            t.plannedS = qint64(planned.toDouble());
        t.elapsedS = qint64(v[QStringLiteral("elapsed_s")].toDouble());
        // Missing for a test that no alarm ended, which gives 0, the value for no code.
        t.alarmCode = v[QStringLiteral("alarm_code")].toInt();
        t.failingRow = v[QStringLiteral("failing_row")].toString();
        for (const QJsonValue &r : v[QStringLiteral("failing_reasons")].toArray())
            t.failingReasons << r.toString();
        f.tests.push_back(t);
    }
    for (const QJsonValue &v : o.value(QStringLiteral("outages")).toArray()) {
        // Seconds are rounded and not cut: 1.005 * 1000 comes out just below 1005 in a double, and
        // a plain cast would lose a millisecond. Anything but a number becomes -1, an outage
        // without a known length.
        const QJsonValue down = v[QStringLiteral("down_s")];
        f.outages.push_back(Outage{v[QStringLiteral("port")].toString(), timeMs(v[QStringLiteral("lost")]),
                                   timeMs(v[QStringLiteral("back")]),
                                   down.isDouble() ? qint64(std::llround(down.toDouble() * 1000)) : -1});
    }
    // The map is keyed by code, so a code listed twice keeps its last count.
    for (const QJsonValue &v : o.value(QStringLiteral("alarms")).toArray())
        f.alarms[v[QStringLiteral("code")].toInt()] = quint64(v[QStringLiteral("count")].toDouble());
    *out = f;
    return true;
}

QString besideWithSuffix(const QString &path, const char *suffix) {
    // Only the last extension is cut: "a.b.csv" with ".json" gives "a.b.json". The suffix is added
    // as it stands, so it may hold more than an extension, as "_report.pdf" does. The folder stays
    // the same.
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QLatin1String(suffix));
}

ReportPaths reportPathsForLog(const QString &logPath) {
    return ReportPaths{besideWithSuffix(logPath, ".pdf"), besideWithSuffix(logPath, ".json")};
}

// adoptRecord looks for a record under this name, which is also the one reportPathsForLog gives
// for a log of the same base name.
QString recordPathForMoveFile(const QString &csvPath) {
    return besideWithSuffix(csvPath, ".json");
}

namespace {
// The names differ from those of reportPathsForLog, so a report made later from the move file
// lands beside the run's own report and record and not on top of them.
constexpr char kPastRunPdf[] = "_report.pdf";
constexpr char kPastRunJson[] = "_report.json";
} // namespace

ReportPaths reportPathsForPastRun(const QString &moveFile) {
    return ReportPaths{besideWithSuffix(moveFile, kPastRunPdf), besideWithSuffix(moveFile, kPastRunJson)};
}

// Undoes the naming above: "M261216_070907_report.json" gives "M261216_070907.json". The result is
// only a name; whether such a file exists is not looked at.
QString ownRecordOfPastRunRecord(const QString &recordPath) {
    const QLatin1String suffix(kPastRunJson);
    // The suffix must match in case, and a path that is nothing but the suffix has no base name to
    // return; both cases give an empty string.
    if (!recordPath.endsWith(suffix) || recordPath.size() == suffix.size())
        return QString();
    return recordPath.left(recordPath.size() - suffix.size()) + QStringLiteral(".json");
}

QString variantText(const RunFacts &f) {
    // Without tests there is no span to compare changes with, so the variant as it stood last is
    // all that is told.
    if (f.tests.empty())
        return f.variant;
    // The variants the tests ran in, in order, each once.
    QStringList ran;
    for (const TestRun &t : f.tests) {
        if (!t.variant.isEmpty() && !ran.contains(t.variant))
            ran << t.variant;
    }
    // Falls back to the last variant when no test names one.
    QString text = ran.isEmpty() ? f.variant : ran.join(QStringLiteral(", "));
    const qint64 from = f.tests.front().startMs;
    // A last test still running has an end of 0, so the run's end closes the span; if that is 0
    // too, later changes all count.
    const qint64 to = f.tests.back().endMs ? f.tests.back().endMs : f.endedMs;
    QStringList changes;
    // For tests from 1000 to 5000, a change at 1000 is left out, while those at 1001 and 5000 are
    // told.
    for (const VariantChange &c : f.variantChanges) {
        // A change seen as the first test began was made before it.
        if (c.atMs > from && (to == 0 || c.atMs <= to))
            changes << kVariantChange.arg(timeText(f, c.atMs), c.from, withRo(c.variant));
    }
    // The result reads like "A, B (time에 A에서 B로 바뀜)", with further changes after a comma inside
    // the same parentheses.
    if (!changes.isEmpty())
        text += QStringLiteral(" (") + changes.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

QString timeText(const RunFacts &f, qint64 ms) {
    // An unknown time gives an empty text, not the first moment of 1970.
    if (ms == 0)
        return QString();
    // Clock time and zone label come from the same value, so the label shows the offset that the
    // time was read in.
    const QDateTime t = runTime(f, ms);
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + rundata::zoneLabel(t);
}

} // namespace run
