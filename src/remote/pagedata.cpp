/*
 * Turns a window snapshot and the run's state into the JSON and SVG bytes of the page. pageFacts
 * gathers what the run knows into one PageFacts, and statusJson joins that with the snapshot, so
 * both should be taken at about the same moment. RecentLines holds the only state kept between
 * calls: it numbers journal lines as they come, and journalJson gives a reader those above the
 * number it names. plotSvg stands apart and draws a move table in one pass from axes to frame.
 */
#include "remote/pagedata.h"

#include "plan/planrules.h"
#include "run/runrecord.h"
#include "stats/plotaxis.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace remote {

namespace {

QJsonValue testWord(RunSnapshot::Test t) {
    switch (t) {
    case RunSnapshot::Test::Self:
        return QStringLiteral("self");
    case RunSnapshot::Test::Repeat:
        return QStringLiteral("repeat");
    case RunSnapshot::Test::None:
        break;
    }
    // None, like a value outside the enum, is JSON null and not a word, so a script can test for
    // it directly.
    return QJsonValue::Null;
}

QJsonValue textOrNull(const QString &s) {
    return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
}

QByteArray compact(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString xmlEscaped(const QString &s) {
    return s.toHtmlEscaped();
}

// A wall-clock time in this machine's zone, with its offset: "2026-12-16T14:02:05+09:00".
QString isoWithOffset(qint64 ms) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    // Qt::ISODate writes no offset for a plain local time, so the time is first turned into one
    // with a fixed offset. The offset is the one in force at that moment, summer time included.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

// Axis ticks at round steps, about five over the span.
constexpr int kTicks = 5;

} // namespace

// Leaves plannedSeconds at -1 as well as the file flags at false; statusJson reads them all, so
// they are to be filled in between the two calls.
PageFacts pageFacts(const run::RunState &run, qint64 counterMs) {
    PageFacts f;
    const qint64 elapsed = run.testActiveMs(counterMs);
    // A negative time means that no test runs. It is caught before the division, as -1 / 1000 is 0
    // and would look like a test that has just begun. Whole seconds are cut, not rounded: 59999 ms
    // is 59.
    f.elapsedSeconds = elapsed < 0 ? -1 : elapsed / 1000;
    f.moves = run.moves();
    f.alarms = run.facts().alarmLines();
    f.lastAlarm = run.facts().lastAlarm;
    f.alarmCodes = run.facts().alarms;
    f.outages = run.facts().outageLines;
    f.outageCount = run.facts().outages.size();
    f.outageSeconds = run.facts().outageSeconds();
    f.testEnded = run.testEnded();
    f.deviceId = run.facts().deviceId;
    f.operatorName = run.facts().operatorName;
    f.logLinesNotWritten = run.facts().logLinesNotWritten;
    f.moveLinesNotWritten = run.facts().moveLinesNotWritten;
    f.verdict = QString::fromLatin1(run::verdictWord(run.judged().verdict));
    if (run.criteria().given)
        f.verdictText = run::verdictLine(run.criteria(), run.judged());
    f.liveness = run.liveness();
    return f;
}

QString phaseWord(const RunSnapshot &s, const PageFacts &f) {
    return plan::phaseWord(plan::phaseOf(s, f.testEnded));
}

QByteArray statusJson(const RunSnapshot &s, const PageFacts &f) {
    QJsonObject o;
    o[QStringLiteral("connected")] = s.connected;
    o[QStringLiteral("port")] = textOrNull(s.port);
    o[QStringLiteral("variant")] = s.variant;
    o[QStringLiteral("two_hand")] = s.twoHand;
    o[QStringLiteral("test")] = testWord(s.test);
    o[QStringLiteral("paused")] = s.paused;
    o[QStringLiteral("phase")] = s.phase;
    o[QStringLiteral("phase_s")] = s.phaseSeconds;
    // Beside the panel's text, the phase as a word a viewer or a script can tell apart.
    o[QStringLiteral("phase_word")] = phaseWord(s, f);
    // Null and 0 differ for the reader: null is no running test, 0 a test in its first second.
    o[QStringLiteral("elapsed_s")] =
        f.elapsedSeconds < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(double(f.elapsedSeconds));
    o[QStringLiteral("device_id")] = textOrNull(f.deviceId);
    o[QStringLiteral("operator")] = textOrNull(f.operatorName);
    const bool planned = f.plannedSeconds >= 0;
    o[QStringLiteral("planned_s")] = planned ? QJsonValue(f.plannedSeconds) : QJsonValue(QJsonValue::Null);
    // Known only with both a plan and a running test. A test past its plan stays at 0: 3600
    // planned and 3605 elapsed give 0, not -5.
    o[QStringLiteral("remaining_s")] =
        planned && f.elapsedSeconds >= 0
            ? QJsonValue(std::max(0.0, f.plannedSeconds - double(f.elapsedSeconds)))
            : QJsonValue(QJsonValue::Null);
    // JSON numbers are doubles here, so this and the other 64-bit counts are exact up to 2^53.
    o[QStringLiteral("total_run_s")] = double(s.totalRunSeconds);
    o[QStringLiteral("cycles")] = s.cycles;
    o[QStringLiteral("moves")] = double(f.moves);
    o[QStringLiteral("alarms")] = double(f.alarms);
    o[QStringLiteral("last_alarm")] = textOrNull(f.lastAlarm);
    o[QStringLiteral("outages")] = QJsonArray::fromStringList(f.outages);
    o[QStringLiteral("verdict")] = f.verdict;
    o[QStringLiteral("verdict_text")] = f.verdictText;
    o[QStringLiteral("sp_version")] = s.spVersion;
    o[QStringLiteral("bp_version")] = s.bpVersion;
    o[QStringLiteral("sp_state")] = s.spState;
    o[QStringLiteral("bp_state")] = s.bpState;
    o[QStringLiteral("lp_state")] = s.lpState;
    o[QStringLiteral("log")] = s.logName;
    o[QStringLiteral("settings")] = run::settingsObject(s.settings);
    QJsonObject files;
    files[QStringLiteral("moves_csv")] = f.haveMoves;
    files[QStringLiteral("log")] = f.haveLog;
    files[QStringLiteral("report")] = f.haveReport;
    files[QStringLiteral("report_json")] = f.haveReportJson;
    o[QStringLiteral("files")] = files;
    // Per file: lines not written when they came, kept, lost, since when, and the window's words.
    QJsonObject notWritten;
    // The pairs hold pointers into f, so the records are not copied into the list; f outlives the
    // loop.
    for (const auto &[file, n] : {std::pair{rundata::LineFile::Log, &f.logLinesNotWritten},
                                  std::pair{rundata::LineFile::Moves, &f.moveLinesNotWritten}}) {
        notWritten[QLatin1String(rundata::lineFileWord(file))] =
            QJsonObject{{QStringLiteral("failed"), double(n->failed)},
                        {QStringLiteral("waiting"), double(n->waiting)},
                        {QStringLiteral("lost"), double(n->lost)},
                        {QStringLiteral("since"),
                         n->sinceMs ? QJsonValue(isoWithOffset(n->sinceMs)) : QJsonValue(QJsonValue::Null)},
                        {QStringLiteral("text"), rundata::linesNotWrittenText(file, *n)}};
    }
    o[QStringLiteral("lines_not_written")] = notWritten;
    return compact(o);
}

QByteArray rowsJson(const run::Judged &judged, quint64 moves) {
    QJsonArray rows, forecasts;
    // Both arrays grow in the same pass, so forecasts[i] belongs to rows[i]; a row left out of one
    // would shift the pairing.
    for (const run::RowResult &r : judged.rows) {
        rows.append(run::rowJson(r));
        forecasts.append(QJsonObject{{QStringLiteral("text"), forecast::forecastText(r.forecast)},
                                     {QStringLiteral("slope"), forecast::slopeText(r.forecast)}});
    }
    QJsonObject o;
    o[QStringLiteral("moves")] = double(moves);
    o[QStringLiteral("rows")] = rows;
    o[QStringLiteral("forecasts")] = forecasts;
    return compact(o);
}

// The number rises with every line, also when the oldest is dropped, so a number is not given
// twice and a reader can go on from the last one it saw.
void RecentLines::add(const QString &line) {
    m_lines.push_back(line);
    ++m_last;
    if (m_lines.size() > m_keep)
        m_lines.pop_front();
}

std::vector<std::pair<quint64, QString>> RecentLines::after(quint64 since, std::size_t max) const {
    std::vector<std::pair<quint64, QString>> out;
    // Nothing is newer than the last line; since + 1 below would wrap at the largest value.
    if (since >= m_last)
        return out;
    // The kept lines are the newest and have no gaps, so the first number follows from the count:
    // with 10 added and 4 kept it is 7.
    const quint64 first = m_last - m_lines.size() + 1; // number of m_lines.front()
    // A reader that fell behind the kept lines starts at the oldest one still held.
    quint64 from = std::max(first, since + 1);
    // When more than max are due, the older ones are skipped. With m_last 10, from 7 and max 2,
    // four are due and from becomes 9, so 9 and 10 are returned. A max of 0 gives 11, and the loop
    // does not run.
    if (m_last >= from && m_last - from + 1 > max)
        from = m_last - max + 1;
    for (quint64 n = from; n <= m_last; ++n)
        out.emplace_back(n, m_lines[std::size_t(n - first)]);
    return out;
}

QByteArray journalJson(const QString &list, const RecentLines &lines, quint64 since, std::size_t max) {
    QJsonArray arr;
    for (const auto &[n, text] : lines.after(since, max)) {
        QJsonObject l;
        l[QStringLiteral("n")] = double(n);
        l[QStringLiteral("text")] = text;
        arr.append(l);
    }
    QJsonObject o;
    o[QStringLiteral("list")] = list;
    // Sent even when no line is new. A reader can pass it as since the next time, as any lines
    // returned end with this number.
    o[QStringLiteral("last")] = double(lines.last());
    o[QStringLiteral("lines")] = arr;
    return compact(o);
}

void appendFixed1(QByteArray &out, double v) {
    // Tenths, rounded half away from zero.
    double tenths = std::round(v * 10.0);
    // Close to a half, or rounding to zero (whose sign the library has its own rule for): the
    // library decides, as it sees the double's exact decimal value.
    if (tenths == 0.0 || std::abs(v * 10.0 - (std::trunc(v * 10.0) + std::copysign(0.5, v))) < 1e-6) {
        // The product v * 10.0 is itself rounded and can land on a half that v does not reach. The
        // double written 0.35 lies just below 0.35, yet times ten it is exactly 3.5; rounding that
        // would give 0.4 where the exact value calls for 0.3.
        out += QByteArray::number(v, 'f', 1);
        return;
    }
    // Digits written backwards into a buffer of their own: no text is made for each number.
    char buffer[24];
    // A quint64 has at most 20 digits, so with the point and the sign 22 of the 24 bytes are used.
    char *p = buffer + sizeof buffer;
    // The header's limit on |v| keeps the tenths inside the range of this cast.
    auto t = static_cast<quint64>(std::abs(tenths));
    *--p = char('0' + t % 10);
    *--p = '.';
    t /= 10;
    // Runs at least once, so a value below one keeps its leading zero: -0.7 has 7 tenths, leaves t
    // at 0 and becomes "-0.7".
    do {
        *--p = char('0' + t % 10);
        t /= 10;
    } while (t > 0);
    if (tenths < 0)
        *--p = '-';
    out.append(p, buffer + sizeof buffer - p);
}

// Finds the extents of all rows first, as every row shares the same axes, then writes grid,
// strokes, legend and frame. SVG paints in document order, so later parts lie over earlier ones.
QByteArray plotSvg(const rundata::MoveTable &table, int width, int height) {
    static const char *const kColours[] = {"#1f5fa8", "#c0392b", "#2e8b57", "#8e44ad",
                                           "#d35400", "#16a085", "#7f8c8d", "#b7950b"};
    // The rows' names stand in a column of their own right of the plot, so they hide no point.
    constexpr int kLeft = 52, kLegend = 120, kTop = 10, kBottom = 28, kLegendLine = 14;
    // At least 10, so that the scales and the column count stay positive. A width of 100 would
    // leave 100 - 52 - 120 = -72.
    const int plotW = std::max(10, width - kLeft - kLegend);
    const int plotH = std::max(10, height - kTop - kBottom);

    double x1 = 0, y1 = 0;
    for (int i = 0; i < table.rowCount(); ++i) {
        const rundata::MoveRow &r = table.row(i);
        // Takes the last time as the row's latest, which needs the times in ascending order.
        // Travel times have no order, so all of them are looked at.
        if (!r.at.empty())
            x1 = std::max(x1, double(r.at.back()));
        for (float t : r.travel)
            y1 = std::max(y1, double(t));
    }
    // Without points a span of 1 stands in, so px and py do not divide by zero and an empty plot
    // still has axes.
    const double xSpan = x1 > 0 ? x1 : 1.0;
    const double yStep = stats::niceStep(y1 > 0 ? y1 : 1.0, kTicks);
    // Raised to a whole number of steps, so the top grid line is the plot's upper edge: a highest
    // time of 4.3 with a step of 1 gives 5. The x span is not raised, so the points use the full
    // width.
    const double ySpan = std::ceil((y1 > 0 ? y1 : 1.0) / yStep) * yStep;
    const double xStep = stats::niceStep(xSpan, kTicks);
    const auto px = [&](double x) { return kLeft + x / xSpan * plotW; };
    // SVG's y grows downwards, so 0 is at the bottom: with a height of 400 the plot is 362 high, y
    // = 0 lies at 372 and ySpan at 10.
    const auto py = [&](double y) { return kTop + plotH - y / ySpan * plotH; };

    QByteArray svg;
    // About 20 bytes for each pixel column of each row: the plot is written without regrowing.
    svg.reserve(64 * 1024 + qsizetype(table.rowCount()) * plotW * 20);
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(width) + "\" height=\"" +
           QByteArray::number(height) + "\" viewBox=\"0 0 " + QByteArray::number(width) + ' ' +
           QByteArray::number(height) + "\" font-family=\"sans-serif\" font-size=\"11\">";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>";
    svg += "<g stroke=\"#ddd\" fill=\"#444\">";
    // Adding steps gathers rounding error, and the half step of slack keeps the top line without
    // letting in one more.
    for (double y = 0; y <= ySpan + yStep / 2; y += yStep) {
        const QByteArray yy = QByteArray::number(py(y), 'f', 1);
        svg += "<line x1=\"" + QByteArray::number(kLeft) + "\" x2=\"" + QByteArray::number(kLeft + plotW) +
               "\" y1=\"" + yy + "\" y2=\"" + yy + "\"/>";
        svg += "<text stroke=\"none\" x=\"" + QByteArray::number(kLeft - 4) + "\" y=\"" + yy +
               "\" text-anchor=\"end\" dominant-baseline=\"middle\">" + QByteArray::number(y, 'g', 4) +
               "</text>";
    }
    for (double x = 0; x <= xSpan * (1 + 1e-9); x += xStep) {
        const QByteArray xx = QByteArray::number(px(x), 'f', 1);
        svg += "<text stroke=\"none\" x=\"" + xx + "\" y=\"" + QByteArray::number(kTop + plotH + 16) +
               "\" text-anchor=\"middle\">" + QByteArray::number(x, 'g', 6) + "</text>";
    }
    svg += "</g>";

    std::vector<rundata::PlotColumn> columns;
    int shown = 0;
    const int legendRoom = std::max(1, plotH / kLegendLine);
    for (int i = 0; i < table.rowCount(); ++i) {
        const rundata::MoveRow &r = table.row(i);
        // A row without travel times takes no colour and no legend line, as shown counts drawn
        // rows only.
        if (r.travel.empty())
            continue;
        // The colours start again after the eighth drawn row.
        const char *colour = kColours[shown % int(std::size(kColours))];
        // Passing plotW as the number of columns bounds the strokes by the plot's width, however
        // many moves a row has. The same vector serves every row.
        rundata::decimate(r.at.data(), r.travel.data(), r.travel.size(), 0.0, xSpan, plotW, columns);
        // Each pixel column a bar from its lowest to its highest travel time, at least a 3-pixel
        // square, so a lone move is a point that can be seen.
        svg += "<path fill=\"none\" stroke=\"" + QByteArray(colour) + "\" stroke-width=\"3\" d=\"";
        for (const rundata::PlotColumn &c : columns) {
            // The lowest time has the larger y on the screen, so the stroke starts at yLow and
            // goes up. When both are 200 it runs from 201.5 to 198.5, as long as it is wide.
            const double yLow = py(c.yMin), yHigh = py(c.yMax);
            svg += 'M';
            appendFixed1(svg, px(c.x));
            svg += ' ';
            appendFixed1(svg, yLow + 1.5);
            svg += 'V';
            appendFixed1(svg, std::min(yHigh, yLow) - 1.5);
        }
        // The name is escaped because it goes into markup. The title also names rows that find no
        // room in the legend.
        svg += "\"><title>" + xmlEscaped(r.name).toUtf8() + "</title></path>";
        // The legend stops where the plot's height ends: 362 / 14 gives 25 lines.
        if (shown < legendRoom) {
            const QByteArray ly = QByteArray::number(kTop + 8 + shown * kLegendLine);
            const QByteArray lx = QByteArray::number(kLeft + plotW + 8);
            svg += "<rect x=\"" + lx + "\" y=\"" + QByteArray::number(kTop + 4 + shown * kLegendLine) +
                   "\" width=\"8\" height=\"8\" fill=\"" + colour + "\"/>";
            svg += "<text x=\"" + QByteArray::number(kLeft + plotW + 20) + "\" y=\"" + ly +
                   "\" dominant-baseline=\"middle\" fill=\"#222\">" + xmlEscaped(r.name).toUtf8() + "</text>";
        }
        ++shown;
    }
    // One line after the last name tells how many rows have none: 30 drawn rows with room for 25
    // leave 5.
    if (shown > legendRoom)
        svg += "<text x=\"" + QByteArray::number(kLeft + plotW + 8) + "\" y=\"" +
               QByteArray::number(kTop + 8 + legendRoom * kLegendLine) +
               "\" dominant-baseline=\"middle\" fill=\"#666\">" +
               QStringLiteral("외 %1개").arg(shown - legendRoom).toUtf8() + "</text>";
    // The frame comes last, so strokes at the plot's edge do not cover it.
    svg += "<rect x=\"" + QByteArray::number(kLeft) + "\" y=\"" + QByteArray::number(kTop) + "\" width=\"" +
           QByteArray::number(plotW) + "\" height=\"" + QByteArray::number(plotH) +
           "\" fill=\"none\" stroke=\"#888\"/></svg>";
    return svg;
}

} // namespace remote
