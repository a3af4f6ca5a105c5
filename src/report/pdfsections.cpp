/*
 * Lays the report's content down a Pages object from facts, judged rows, criteria and move tables
 * that the caller has already worked out; the verdicts and figures are only put into words here.
 * Each section writes at the page position the one before it left, so the order of the calls is
 * the order on paper. The small helpers turn values into text and give an empty string, or a word
 * for "unknown", where a value is absent, so that a gap is not taken for a zero. The plots come
 * last and share one time axis, built from the moves of this run and of the reference.
 */
#include "report/pdfsections.h"

#include "plan/planrules.h"
#include "reconnect/reconnecttext.h"
#include "report/pdfpages.h"
#include "report/pdfplot.h"
#include "run/runfile.h"
#include "rundata/alarmline.h"
#include "rundata/csvline.h"
#include "rundata/wholelines.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

namespace report {

namespace {

const QString kLog = QStringLiteral("로그 파일");
const QString kDeviceId = QStringLiteral("장치 번호");
const QString kPort = QStringLiteral("통신 포트");
const QString kVariant = QStringLiteral("장비 종류");
const QString kFirmware = QStringLiteral("펌웨어");
const QString kStarted = QStringLiteral("시작");
const QString kEnded = QStringLiteral("끝");
const QString kRunTime = QStringLiteral("총 동작 시간");
const QString kCycles = QStringLiteral("명령 횟수");
const QString kSettings = QStringLiteral("테스트 설정");
const QString kTimeOut = QStringLiteral("타임아웃 %1초");
const QString kRunPeriod = QStringLiteral("동작 시간 %1분");
const QString kRestPeriod = QStringLiteral("쉬는 시간 %1분");
const QString kRandom = QStringLiteral("랜덤");
const QString kSkipOrigin1 = QStringLiteral("1원점 건너 뛰기");
const QString kIgnoreAlarm = QStringLiteral("알람 무시");
const QString kVerdict = QStringLiteral("판정");
const QString kTests = QStringLiteral("테스트");
const QString kNoTests = QStringLiteral("자동 테스트가 없었습니다.");
const QString kOutages = QStringLiteral("통신 끊김");
const QString kNoOutages = QStringLiteral("통신 끊김이 없었습니다.");
const QString kStillDown = QStringLiteral("돌아오지 않음");
const QString kAlarms = QStringLiteral("알람");
const QString kNoAlarms = QStringLiteral("알람이 없었습니다.");
const QString kAlarmCount = QStringLiteral("%1회");
const QString kStatistics = QStringLiteral("이동 통계");
const QString kComparison = QStringLiteral("비교: 기준 %1, 이번 %2");
const QString kCriteria = QStringLiteral("판정 기준");
const QString kNoCriteria = QStringLiteral("판정 기준이 주어지지 않았습니다.");
const QString kDefaultLimits = QStringLiteral("기본");
const QString kCriteriaFile = QStringLiteral("기준 파일");
const QString kCriteriaSource = QStringLiteral("%1 (SHA-256 %2)");
const QString kCriteriaTyped = QStringLiteral("창에서 입력한 기준");
const QString kFailingRows = QStringLiteral("불합격 행");
const QString kUnreadable = QStringLiteral("읽지 못한 줄: %1");
const QString kPlots = QStringLiteral("이동 시간 그림");
const QString kPlotNote =
    QStringLiteral("점: 이동 시간 (세로 막대는 한 칸에 든 가장 짧은 것부터 가장 긴 것까지), "
                   "실선: 중앙값, 가로 점선: 판정 기준");
const QString kPlotNoteOther = QStringLiteral("진한 점과 실선: 이번 %1, 옅은 점과 점선: 기준 %2");
const QString kAxisY = QStringLiteral("이동 시간 (초)");
const QString kForecasts = QStringLiteral("한계 예상");
const QString kPlotNoteForecast =
    QStringLiteral("굵은 파선: 중앙값(또는 p99)의 추세를 기준까지 연장한 예상, 기준선 위의 띠: 도달 시점의 "
                   "%1 % 구간");
const QString kUnknown = QStringLiteral("알 수 없음");
const QString kNotRead = QStringLiteral("읽지 않음");
const QString kMovesOnly =
    QStringLiteral("이동 기록 파일만으로 만든 보고서: 시험 설정, 펌웨어, 통신 끊김 기록은 없습니다");
const QString kVersion = QStringLiteral("Morvik 버전");
const QString kFirstMove = QStringLiteral("첫 이동");
const QString kLastMove = QStringLiteral("마지막 이동");
const QString kLinesNotWritten = QStringLiteral("기록하지 못한 줄");
const QString kTimeZone = QStringLiteral("시간대");
const QString kSources = QStringLiteral("이동 출처");
const QString kSourceCount = QStringLiteral("%1 %2회");
// UTF-8 literals, turned into QString when the table is written. Their order is the order of the
// cells that writeTable fills.
const char *const kTableHeads[] = {"명령", "횟수",     "최소",     "중앙값", "p99",      "최대",
                                   "평균", "표준편차", "타임아웃", "알람",   "변화 (%)", "판정"};
// Twelve widths in points, one for each heading in kTableHeads and each cell of a row in
// writeTable: a column added or moved must change in all three places. The first is wide because
// it holds the row's name.
const double kTableWidths[] = {104, 38, 36, 36, 36, 36, 36, 38, 36, 30, 36, 33};
// Seven headings: the name, then reference, current and change for the median, and the same three
// for the p99. Their widths stand in writeTable.
const char *const kCompareHeads[] = {"명령",     "기준 중앙값", "이번 중앙값", "변화",
                                     "기준 p99", "이번 p99",    "변화"};

// The plots: two a row, four rows a page.
constexpr int kPlotsAcross = 2, kPlotsDown = 4;

// Three decimals, so a time reads to the millisecond: 0.5 becomes "0.500".
QString seconds(double s) {
    return QString::number(s, 'f', 3);
}

// The hours are not wrapped into days and not padded: 90061 s gives "25:01:01", and 59 s gives
// "0:00:59".
QString hms(quint64 s) {
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString sourceText(MoveRecord::Source s) {
    switch (s) {
    case MoveRecord::Source::Manual:
        return QStringLiteral("수동");
    case MoveRecord::Source::Self:
        return run::testKindText(run::TestRun::Kind::Self);
    case MoveRecord::Source::Repeat:
        return run::testKindText(run::TestRun::Kind::Repeat);
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new source is added without its text.
    return QString();
}

// No percent sign, because the column's heading carries it. A drift that could not be given is an
// empty cell, which differs from a measured "0.0".
QString optionalPct(const std::optional<double> &v) {
    return v ? QString::number(*v, 'f', 1) : QString();
}

QString changeCell(const std::optional<double> &v) {
    return v ? run::changeText(*v) : QString();
}

// Used for the run as a whole and for each test. The three periods are left out when their text is
// empty, but the four tick boxes are always written, so an option that was off shows as an empty
// box. With a time-out of "5" and only the random order on, the text starts "타임아웃 5초, ☑ 랜덤, ☐ ".
QString settingsText(const TestSettings &s) {
    QStringList parts;
    if (!s.timeOut.isEmpty())
        parts << kTimeOut.arg(s.timeOut);
    if (!s.runPeriod.isEmpty())
        parts << kRunPeriod.arg(s.runPeriod);
    if (!s.restPeriod.isEmpty())
        parts << kRestPeriod.arg(s.restPeriod);
    auto tick = [](bool on, const QString &what) {
        return (on ? QStringLiteral("☑ ") : QStringLiteral("☐ ")) + what;
    };
    parts << tick(s.random, kRandom) << tick(s.skipOrigin1, kSkipOrigin1) << tick(s.ignoreAlarm, kIgnoreAlarm)
          << tick(s.reconnect, reconnect::checkBoxText());
    return parts.join(QStringLiteral(", "));
}

// Tells three cases apart: a report from moves alone knows nothing of the firmware, a run may have
// read neither version, or it may have read just one, and then the other is named as not read. The
// movesOnly test has to come first, since empty versions would otherwise be reported as "not
// read".
QString firmwareText(const run::RunFacts &f) {
    if (f.movesOnly)
        return kUnknown;
    if (f.spVersion.isEmpty() && f.bpVersion.isEmpty())
        return kNotRead;
    const auto part = [](const QString &v) { return v.isEmpty() ? kNotRead : v; };
    // Both texts go in with one arg call, so a percent sign followed by a digit in the first
    // version is not taken as a marker for the second.
    return QStringLiteral("SP %1   BP %2").arg(part(f.spVersion), part(f.bpVersion));
}

QString sourcesText(const run::RunFacts &f) {
    QStringList parts;
    for (const auto &[source, count] : f.movesBySource)
        parts << kSourceCount.arg(sourceText(source)).arg(count);
    return parts.join(QStringLiteral(", "));
}

// The rows' forecasts, for the rows with a travel-time limit, and how they are made.
void writeForecasts(Pages &pages, const ReportInput &in) {
    const auto &rows = in.judged->rows;
    // Without this the heading and the method text would stand over nothing. It also returns when
    // there are no rows at all, as none_of is true for an empty range.
    if (std::none_of(rows.begin(), rows.end(),
                     [](const run::RowResult &r) { return r.forecast.state != forecast::State::NoLimit; }))
        return;
    pages.heading(kForecasts);
    // A row's forecast and its slope are too long for a table's cells: each row is a field whose
    // value wraps, so nothing is cut off.
    for (const run::RowResult &r : rows) {
        if (r.forecast.state == forecast::State::NoLimit)
            continue;
        const QString slope = forecast::slopeText(r.forecast);
        // The slope goes on its own line under the forecast; when it has no text the line break is
        // left out too, so the field does not end in a blank line.
        pages.field(r.name, slope.isEmpty() ? forecast::forecastText(r.forecast)
                                            : forecast::forecastText(r.forecast) + QLatin1Char('\n') + slope);
    }
    pages.skip(3);
    pages.paragraph(forecast::methodText(), kSmallPt);
}

} // namespace

// Writes the facts as labelled fields, then the notes about the file, and last the verdict in
// large type. The verdict is repeated by writeCriteria, next to the limits it was judged by.
void writeHeading(Pages &pages, const ReportInput &in) {
    const run::RunFacts &f = *in.facts;
    pages.paragraph(kTitle, kTitlePt, true);
    if (f.movesOnly) {
        pages.skip(2);
        pages.paragraph(kMovesOnly, kBodyPt, true);
    }
    pages.skip(8);
    // What a move file alone cannot tell.
    const auto known = [&f](const QString &text) { return f.movesOnly ? kUnknown : text; };
    // Log, device number and operator do not pass through known(): runReportCommand can fill them
    // from the file name and the command's options even when only a move file is there.
    pages.field(kLog, f.log);
    pages.field(kDeviceId, f.deviceId);
    pages.field(kOperator, f.operatorName);
    pages.field(kPort, known(f.port));
    pages.field(kVariant, known(run::variantText(f)));
    pages.field(kFirmware, firmwareText(f));
    // With moves alone the labels change to first and last move, so that these times are not read
    // as the start and end of the run itself.
    pages.field(f.movesOnly ? kFirstMove : kStarted, run::timeText(f, f.startedMs));
    pages.field(f.movesOnly ? kLastMove : kEnded, run::timeText(f, f.endedMs));
    // Wall-clock times do not say which zone they belong to, so the zone they are read in is
    // stated.
    if (f.wallClock)
        pages.field(kTimeZone, run::readerZoneNote({{}, true}, f.startedMs));
    pages.field(kRunTime, known(hms(f.totalRunSeconds)));
    pages.field(kCycles, known(QString::number(f.cycles)));
    // The counts by source are shown whenever there are some, without known(), so a report from
    // moves alone can carry them as well.
    if (!f.movesBySource.empty())
        pages.field(kSources, sourcesText(f));
    pages.field(kSettings, known(settingsText(f.settings)));
    pages.field(kVersion, f.morvikVersion);
    if (!f.unreadableLines.empty()) {
        QStringList numbers;
        for (quint64 n : f.unreadableLines)
            numbers << QString::number(n);
        pages.field(kUnreadable.arg(f.unreadableLines.size()), numbers.join(QStringLiteral(", ")));
    }
    // Which of the file's runs this is, a record beside it not taken, lines set aside.
    for (const QString &note : run::fileNotes(f))
        pages.paragraph(note, kBodyPt);
    pages.skip(6);
    const run::Verdict v = in.judged->verdict;
    pages.paragraph(kVerdict + QStringLiteral(": ") + run::verdictLine(*in.criteria, *in.judged), 15, true);
    if (v == run::Verdict::Fail)
        pages.paragraph(kFailingRows + QStringLiteral(": ") + in.judged->failing().join(QStringLiteral(", ")),
                        kBodyPt);
}

// Under each of the three headings, "unknown" and "none" are kept apart. A report from moves alone
// cannot claim that there were no tests, outages or alarms, so movesOnly is asked before the list
// is tested for being empty.
void writeEvents(Pages &pages, const run::RunFacts &f) {
    pages.heading(kTests);
    if (f.movesOnly)
        pages.paragraph(kUnknown, kBodyPt);
    else if (f.tests.empty())
        pages.paragraph(kNoTests, kBodyPt);
    for (const run::TestRun &t : f.tests) {
        pages.paragraph(QStringLiteral("%1  %2 ~ %3")
                            .arg(run::testTitle(t), run::timeText(f, t.startMs), run::timeText(f, t.endMs)),
                        kBodyPt);
        // Indented by 14 points, with the width cut by the same 14 so that the right edge stays
        // where the test's title line has it.
        pages.paragraph(settingsText(t.settings), kSmallPt, false, kMargin + 14, kWidth - 14);
        // The planned time belongs to the run and is optional, so it is tested before it is
        // dereferenced. The line is written only for a test that ended by its duration.
        if (t.end == run::TestEnd::Duration && f.plannedS)
            pages.paragraph(plan::plannedDoneLine(*f.plannedS), kSmallPt, false, kMargin + 14, kWidth - 14);
        // A test stopped by the criteria names the row that stopped it and all the reasons stored
        // with the test.
        if (t.end == run::TestEnd::Criteria)
            pages.paragraph(plan::criteriaStopText(t.failingRow) + QStringLiteral(": ") +
                                t.failingReasons.join(QStringLiteral("; ")),
                            kSmallPt, false, kMargin + 14, kWidth - 14);
        pages.skip(2);
    }
    pages.heading(kOutages);
    if (f.movesOnly)
        pages.paragraph(kUnknown, kBodyPt);
    else if (f.outages.empty())
        pages.paragraph(kNoOutages, kBodyPt);
    // A negative downMs marks a connection that did not come back, and the words for that replace
    // the duration. A downtime of 0 ms still counts as a return.
    for (const run::Outage &o : f.outages)
        pages.paragraph(QStringLiteral("%1  %2 ~ %3  %4")
                            .arg(o.port, run::timeText(f, o.lostMs), run::timeText(f, o.backMs),
                                 o.downMs >= 0 ? reconnect::downtimeText(o.downMs) : kStillDown),
                        kBodyPt);
    pages.heading(kAlarms);
    if (f.movesOnly)
        pages.paragraph(kUnknown, kBodyPt);
    else if (f.alarms.empty())
        pages.paragraph(kNoAlarms, kBodyPt);
    // The first arg fills %1 with the code; the second call then fills the two lowest markers
    // left, %2 with the alarm's text and %3 with its count, such as "2회".
    for (const auto &[code, count] : f.alarms)
        pages.paragraph(QStringLiteral("%1 = %2   %3")
                            .arg(code)
                            .arg(rundata::alarmText(code).trimmed(), kAlarmCount.arg(count)),
                        kBodyPt);
    // Lines the log or the move file could not take while the run went on (a full disk).
    const QString log = rundata::linesNotWrittenText(rundata::LineFile::Log, f.logLinesNotWritten);
    const QString moves = rundata::linesNotWrittenText(rundata::LineFile::Moves, f.moveLinesNotWritten);
    // Unlike the sections above, this one has no line for "none": its heading appears only when at
    // least one of the two texts has something to say.
    if (!log.isEmpty() || !moves.isEmpty())
        pages.heading(kLinesNotWritten);
    for (const QString &text : {log, moves})
        if (!text.isEmpty())
            pages.paragraph(text, kBodyPt);
}

// Writes the statistics, then the forecasts, then the comparison. The comparison needs both
// in.reference and in.compared: the pointer decides whether it is written, the vector supplies its
// rows.
void writeTable(Pages &pages, const ReportInput &in) {
    pages.heading(kStatistics);
    QStringList head;
    for (const char *h : kTableHeads)
        head << QString::fromUtf8(h);
    pages.tableRow(head, kTableWidths, true, false);
    // Flips after each row, so every second row is shaded, starting with a plain one.
    bool shade = false;
    for (const run::RowResult &r : in.judged->rows) {
        const rundata::Summary &t = r.figures.travel;
        // A row without a measured travel time gets blank cells, not "0.000", which would read as
        // a very fast move. The number of moves, time-outs and alarms are printed regardless.
        auto fig = [&](double v) { return t.count ? seconds(v) : QString(); };
        // Cells in the order of kTableHeads. The median goes through rundata::travelText, as it
        // does in the comparison below, while the other times use seconds().
        pages.tableRow(QStringList{r.name, QString::number(r.count), fig(t.min),
                                   t.count ? rundata::travelText(t.median) : QString(), fig(t.p99),
                                   fig(t.max), fig(t.mean), fig(t.stddev), QString::number(r.timeouts),
                                   QString::number(r.alarms), optionalPct(r.figures.drift),
                                   run::verdictText(r.judgement.verdict)},
                       kTableWidths, false, shade);
        shade = !shade;
    }
    pages.endTable();
    writeForecasts(pages, in);
    if (!in.reference)
        return;
    pages.heading(kComparison.arg(in.referenceName, in.facts->log));
    QStringList chead;
    for (const char *h : kCompareHeads)
        chead << QString::fromUtf8(h);
    static const double widths[] = {135, 65, 65, 55, 65, 65, 65};
    pages.tableRow(chead, widths, true, false);
    // Starts over, since the statistics table may have ended on a shaded row.
    shade = false;
    // A side is absent when the row has no figures in that run; its cells stay blank while the
    // other side is still shown.
    auto median = [](const std::optional<run::CompareSide> &s) {
        return s ? rundata::travelText(s->median) : QString();
    };
    auto p99 = [](const std::optional<run::CompareSide> &s) { return s ? seconds(s->p99) : QString(); };
    for (const run::RowComparison &c : in.compared) {
        pages.tableRow(QStringList{c.name, median(c.reference), median(c.current),
                                   changeCell(c.medianChangePct), p99(c.reference), p99(c.current),
                                   changeCell(c.p99ChangePct)},
                       widths, false, shade);
        shade = !shade;
    }
    pages.endTable();
}

void writeCriteria(Pages &pages, const ReportInput &in) {
    pages.heading(kCriteria);
    const run::Criteria &c = *in.criteria;
    // Without criteria the section ends here, so neither the verdict nor the lists of reasons and
    // missing rows follow.
    if (!c.given) {
        pages.paragraph(kNoCriteria, kBodyPt);
        return;
    }
    // A hash without a file name means the criteria were typed into the window, and that text
    // takes the name's place. The first 12 characters of the hash are enough to recognise a file
    // by. With neither name nor hash the field is left out.
    if (!c.file.isEmpty() || !c.sha256.isEmpty())
        pages.field(kCriteriaFile,
                    kCriteriaSource.arg(c.file.isEmpty() ? kCriteriaTyped : c.file, c.sha256.left(12)));
    // The defaults come first, then the moves that have limits of their own.
    pages.field(kDefaultLimits, run::limitsText(c.defaults));
    for (const auto &[name, limits] : c.moves)
        pages.field(name, run::limitsText(limits));
    pages.skip(4);
    pages.paragraph(kVerdict + QStringLiteral(": ") + run::verdictLine(c, *in.judged), kHeadPt, true);
    // Every row with a reason: why it failed, and the limits it could not be judged by.
    for (const run::RowResult &r : in.judged->rows) {
        const QStringList reasons = r.judgement.reasonTexts();
        if (!reasons.isEmpty())
            pages.paragraph(r.name + QStringLiteral(": ") + reasons.join(QStringLiteral(", ")), kBodyPt);
    }
    // These names are kept in lists apart from the judged rows, so the loop above does not reach
    // them.
    for (const QString &name : in.judged->missing)
        pages.paragraph(name + QStringLiteral(": ") + run::missingRowText(), kBodyPt);
    for (const QString &name : in.judged->notYetRun)
        pages.paragraph(name + QStringLiteral(": ") + run::notYetRunText(), kBodyPt);
}

// Gathers the series by row name first and paints afterwards, because the time axis and the number
// of plots must be known before the first one is drawn. in.table must be set; in.reference may be
// null.
void writePlots(Pages &pages, const ReportInput &in) {
    const rundata::MoveTable &table = *in.table;
    double xMax = 0;
    for (const rundata::MoveTable *t : {in.table, in.reference}) {
        // The last entry of at is taken as the row's latest time, which relies on the times being
        // in ascending order. Rows without times are passed over, and testing t skips an absent
        // reference.
        for (int i = 0; t && i < t->rowCount(); ++i) {
            if (!t->row(i).at.empty())
                xMax = std::max(xMax, double(t->row(i).at.back()));
        }
    }
    TimeAxis axis;
    axis.xMax = xMax;
    axis.originMs = in.clockOriginMs;
    // Ticks on the run's own clock: its offset, its wall clock, or this machine's zone.
    const run::RunFacts &f = *in.facts;
    // The offset is tested for being present, not for being non-zero, so a run at UTC keeps its 0
    // and does not fall back to this machine's zone. An offset of 32400 s becomes 32400000 ms. The
    // fallback takes the machine's offset at the run's start and uses it for the whole axis.
    axis.offsetMs =
        f.wallClock ? 0
        : f.utcOffsetSeconds
            ? qint64(*f.utcOffsetSeconds) * 1000
            : qint64(QDateTime::fromMSecsSinceEpoch(qint64(in.clockOriginMs)).offsetFromUtc()) * 1000;
    // The zone those ticks read in; a wall clock's is this machine's.
    axis.zone = rundata::zoneLabel(rundata::clockTime(
        qint64(in.clockOriginMs),
        f.wallClock ? rundata::ClockZone{{}, true} : rundata::ClockZone{f.utcOffsetSeconds, false}));

    // Every row of this run, then the rows only the reference has.
    std::vector<std::vector<Series>> plots;
    std::vector<QString> names;
    // Maps a name to its index in plots and names, which grow together. An index stays valid when
    // the vectors reallocate; a pointer to an element would not.
    QHash<QString, std::size_t> at;
    // If this run has rows A and B and the reference has B and C, the plots are A, B with two
    // series, and C.
    for (const rundata::MoveTable *t : {in.table, in.reference}) {
        for (int i = 0; t && i < t->rowCount(); ++i) {
            const QString &name = t->row(i).name;
            auto found = at.constFind(name);
            if (found == at.constEnd()) {
                // The size is read before the new entry is added, so it is the index that entry
                // will get.
                found = at.insert(name, plots.size());
                plots.emplace_back();
                names.push_back(name);
            }
            // Series keeps the address of the row, so both tables must stay unchanged until the
            // plots are painted. The comparison with &table marks the series of the reference.
            plots[*found].push_back(Series{&t->row(i), t != &table});
        }
    }
    if (plots.empty())
        return;
    const double gap = 14;
    // Two plots share the width less one gap of 14. For the height, 70 points and three gaps, 42
    // points, come off the page between its margins before the rest is divided by four.
    const double w = (kWidth - gap * (kPlotsAcross - 1)) / kPlotsAcross;
    const double h = (kPageH - 2 * kMargin - 70 - gap * (kPlotsDown - 1)) / kPlotsDown;
    // The plots follow on the same page where their heading and a row of them fit.
    pages.ensure(kHeadPt * 2 + 40 + h);
    pages.skip(kHeadPt * 0.8);
    pages.paragraph(kPlots, kHeadPt, true);
    pages.paragraph(kPlotNote, kSmallPt);
    // Holds pointers into in.judged->rows, for rows whose forecast crosses a limit. Any other row
    // looks up a null pointer, and drawPlot then gets no forecast.
    QHash<QString, const forecast::Forecast *> forecasts;
    for (const run::RowResult &r : in.judged->rows)
        if (r.forecast.state == forecast::State::Crossing)
            forecasts.insert(r.name, &r.forecast);
    // The note on the dashed line and its band is printed only when at least one row has a
    // forecast to explain it.
    if (!forecasts.isEmpty())
        pages.paragraph(kPlotNoteForecast.arg(forecast::kLevel * 100.0), kSmallPt);
    if (in.reference)
        pages.paragraph(kPlotNoteOther.arg(in.facts->log, in.referenceName), kSmallPt);
    pages.paragraph(kAxisY, kSmallPt);
    pages.skip(4);
    for (std::size_t i = 0; i < plots.size(); ++i) {
        const int col = int(i % kPlotsAcross);
        // Room is asked for once a row, before its left plot, so that the two plots side by side
        // are not split over two pages.
        if (col == 0)
            pages.ensure(h);
        // Without criteria the limits are left empty, so that no limit line is asked for.
        const run::Limits limits = in.criteria->given ? in.criteria->limitsFor(names[i]) : run::Limits{};
        drawPlot(pages, QRectF(kMargin + col * (w + gap), pages.y(), w, h), names[i], plots[i], axis, limits,
                 forecasts.value(names[i], nullptr));
        // The position moves down only after a row's last plot, so both plots of a row read the
        // same pages.y(). With five plots it moves after the second, the fourth and the fifth,
        // which stands alone in its row.
        if (col == kPlotsAcross - 1 || i + 1 == plots.size())
            pages.skip(h + gap);
    }
}

} // namespace report
