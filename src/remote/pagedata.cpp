#include "remote/pagedata.h"

#include "journal/alarmline.h"
#include "reconnect/reconnecttext.h"
#include "report/runrecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace remote {

namespace {

QJsonValue seconds(double s) {
    return std::round(s * 1000.0) / 1000.0;
}

QJsonValue testWord(RunSnapshot::Test t) {
    switch (t) {
    case RunSnapshot::Test::Self:
        return QStringLiteral("self");
    case RunSnapshot::Test::Repeat:
        return QStringLiteral("repeat");
    case RunSnapshot::Test::None:
        break;
    }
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

// A round step for axis ticks: 1, 2 or 5 times a power of ten, about span / 5.
double tickStep(double span) {
    const double raw = span / 5.0;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * p)
            return m * p;
    return 10.0 * p;
}

} // namespace

QByteArray statusJson(const RunSnapshot &s, const RunFacts &f) {
    QJsonObject o;
    o[QStringLiteral("connected")] = s.connected;
    o[QStringLiteral("port")] = textOrNull(s.port);
    o[QStringLiteral("variant")] = s.variant;
    o[QStringLiteral("two_hand")] = s.twoHand;
    o[QStringLiteral("test")] = testWord(s.test);
    o[QStringLiteral("paused")] = s.paused;
    o[QStringLiteral("phase")] = s.phase;
    o[QStringLiteral("phase_s")] = s.phaseSeconds;
    o[QStringLiteral("elapsed_s")] =
        f.elapsedSeconds < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(double(f.elapsedSeconds));
    o[QStringLiteral("device_id")] = textOrNull(f.deviceId);
    o[QStringLiteral("operator")] = textOrNull(f.operatorName);
    const bool planned = f.plannedSeconds >= 0;
    o[QStringLiteral("planned_s")] = planned ? QJsonValue(f.plannedSeconds) : QJsonValue(QJsonValue::Null);
    o[QStringLiteral("remaining_s")] =
        planned && f.elapsedSeconds >= 0
            ? QJsonValue(std::max(0.0, f.plannedSeconds - double(f.elapsedSeconds)))
            : QJsonValue(QJsonValue::Null);
    o[QStringLiteral("total_run_s")] = double(s.totalRunSeconds);
    o[QStringLiteral("cycles")] = s.cycles;
    o[QStringLiteral("moves")] = double(f.moves);
    o[QStringLiteral("alarms")] = double(f.alarms);
    o[QStringLiteral("last_alarm")] = textOrNull(f.lastAlarm);
    o[QStringLiteral("outages")] = QJsonArray::fromStringList(f.outages);
    o[QStringLiteral("verdict")] = f.verdict;
    o[QStringLiteral("sp_version")] = s.spVersion;
    o[QStringLiteral("bp_version")] = s.bpVersion;
    o[QStringLiteral("sp_state")] = s.spState;
    o[QStringLiteral("bp_state")] = s.bpState;
    o[QStringLiteral("lp_state")] = s.lpState;
    o[QStringLiteral("log")] = s.logName;
    o[QStringLiteral("settings")] = report::settingsObject(s.settings);
    QJsonObject files;
    files[QStringLiteral("moves_csv")] = f.haveMoves;
    files[QStringLiteral("log")] = f.haveLog;
    files[QStringLiteral("report")] = f.haveReport;
    files[QStringLiteral("report_json")] = f.haveReportJson;
    o[QStringLiteral("files")] = files;
    return compact(o);
}

std::vector<RowVerdict> judgeRows(stats::MoveTable &table, const report::Criteria &criteria,
                                  QString *runWord) {
    std::vector<report::RowJudgement> judged;
    std::vector<RowVerdict> out;
    if (criteria.given) {
        for (int i = 0; i < table.rowCount(); ++i) {
            const stats::MoveRow &r = table.row(i);
            judged.push_back(
                report::judgeRow(criteria.limitsFor(r.name), table.figures(i), r.timeouts, r.alarms));
            out.push_back({QString::fromLatin1(report::verdictWord(judged.back().verdict)),
                           judged.back().reasonTexts()});
        }
    }
    *runWord = QString::fromLatin1(report::verdictWord(report::runVerdict(criteria, judged)));
    return out;
}

QByteArray rowsJson(stats::MoveTable &table, const std::vector<RowVerdict> &verdicts) {
    QJsonArray rows;
    for (int i = 0; i < table.rowCount(); ++i) {
        const stats::MoveRow &r = table.row(i);
        const stats::RowFigures &fig = table.figures(i);
        QJsonObject o;
        o[QStringLiteral("name")] = r.name;
        o[QStringLiteral("count")] = double(r.count);
        const bool any = fig.travel.count > 0;
        const auto figure = [any](double v) { return any ? seconds(v) : QJsonValue(QJsonValue::Null); };
        o[QStringLiteral("min_s")] = figure(fig.travel.min);
        o[QStringLiteral("median_s")] = figure(fig.travel.median);
        o[QStringLiteral("p99_s")] = figure(fig.travel.p99);
        o[QStringLiteral("max_s")] = figure(fig.travel.max);
        o[QStringLiteral("mean_s")] = figure(fig.travel.mean);
        o[QStringLiteral("stdev_s")] = figure(fig.travel.stddev);
        o[QStringLiteral("timeouts")] = double(r.timeouts);
        o[QStringLiteral("alarms")] = double(r.alarms);
        o[QStringLiteral("drift_pct")] =
            fig.drift ? QJsonValue(std::round(*fig.drift * 10.0) / 10.0) : QJsonValue(QJsonValue::Null);
        const RowVerdict v = std::size_t(i) < verdicts.size() ? verdicts[std::size_t(i)] : RowVerdict();
        o[QStringLiteral("verdict")] = v.word;
        o[QStringLiteral("reasons")] = QJsonArray::fromStringList(v.reasons);
        rows.append(o);
    }
    QJsonObject o;
    o[QStringLiteral("moves")] = double(table.moves());
    o[QStringLiteral("rows")] = rows;
    return compact(o);
}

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
    const quint64 first = m_last - m_lines.size() + 1; // number of m_lines.front()
    quint64 from = std::max(first, since + 1);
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
    o[QStringLiteral("last")] = double(lines.last());
    o[QStringLiteral("lines")] = arr;
    return compact(o);
}

QByteArray plotSvg(const stats::MoveTable &table, int width, int height) {
    static const char *const kColours[] = {"#1f5fa8", "#c0392b", "#2e8b57", "#8e44ad",
                                           "#d35400", "#16a085", "#7f8c8d", "#b7950b"};
    // The rows' names stand in a column of their own right of the plot, so they hide no point.
    constexpr int kLeft = 52, kLegend = 120, kTop = 10, kBottom = 28, kLegendLine = 14;
    const int plotW = std::max(10, width - kLeft - kLegend);
    const int plotH = std::max(10, height - kTop - kBottom);

    double x1 = 0, y1 = 0;
    for (int i = 0; i < table.rowCount(); ++i) {
        const stats::MoveRow &r = table.row(i);
        if (!r.at.empty())
            x1 = std::max(x1, double(r.at.back()));
        for (float t : r.travel)
            y1 = std::max(y1, double(t));
    }
    const double xSpan = x1 > 0 ? x1 : 1.0;
    const double yStep = tickStep(y1 > 0 ? y1 : 1.0);
    const double ySpan = std::ceil((y1 > 0 ? y1 : 1.0) / yStep) * yStep;
    const double xStep = tickStep(xSpan);
    const auto px = [&](double x) { return kLeft + x / xSpan * plotW; };
    const auto py = [&](double y) { return kTop + plotH - y / ySpan * plotH; };

    QByteArray svg;
    svg.reserve(64 * 1024);
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(width) + "\" height=\"" +
           QByteArray::number(height) + "\" viewBox=\"0 0 " + QByteArray::number(width) + ' ' +
           QByteArray::number(height) + "\" font-family=\"sans-serif\" font-size=\"11\">";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>";
    svg += "<g stroke=\"#ddd\" fill=\"#444\">";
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

    std::vector<stats::PlotColumn> columns;
    int shown = 0;
    const int legendRoom = std::max(1, plotH / kLegendLine);
    for (int i = 0; i < table.rowCount(); ++i) {
        const stats::MoveRow &r = table.row(i);
        if (r.travel.empty())
            continue;
        const char *colour = kColours[shown % int(std::size(kColours))];
        stats::decimate(r.at.data(), r.travel.data(), r.travel.size(), 0.0, xSpan, plotW, columns);
        // Each pixel column a bar from its lowest to its highest travel time, at least a 3-pixel
        // square, so a lone move is a point that can be seen.
        svg += "<path fill=\"none\" stroke=\"" + QByteArray(colour) + "\" stroke-width=\"3\" d=\"";
        for (const stats::PlotColumn &c : columns) {
            const double yLow = py(c.yMin), yHigh = py(c.yMax);
            svg += 'M' + QByteArray::number(px(c.x), 'f', 1) + ' ' + QByteArray::number(yLow + 1.5, 'f', 1) +
                   'V' + QByteArray::number(std::min(yHigh, yLow) - 1.5, 'f', 1);
        }
        svg += "\"><title>" + xmlEscaped(r.name).toUtf8() + "</title></path>";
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
    if (shown > legendRoom)
        svg += "<text x=\"" + QByteArray::number(kLeft + plotW + 8) + "\" y=\"" +
               QByteArray::number(kTop + 8 + legendRoom * kLegendLine) +
               "\" dominant-baseline=\"middle\" fill=\"#666\">" +
               QStringLiteral("외 %1개").arg(shown - legendRoom).toUtf8() + "</text>";
    svg += "<rect x=\"" + QByteArray::number(kLeft) + "\" y=\"" + QByteArray::number(kTop) + "\" width=\"" +
           QByteArray::number(plotW) + "\" height=\"" + QByteArray::number(plotH) +
           "\" fill=\"none\" stroke=\"#888\"/></svg>";
    return svg;
}

namespace {
// The fixed start of a journal text, as the function that makes it writes it with empty parts:
// the text up to and including its first ": " (or the whole text without one).
QString fixedStart(const QString &text) {
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    return colon < 0 ? text : text.left(colon + 2);
}
} // namespace

void noteJournalLine(RunFacts &f, int list, const QString &line, const QString &previousStatus) {
    if (list != 0)
        return;
    // An alarm line is "    (code = text)", without a time stamp of its own.
    static const QString alarmStart =
        journal::alarmLine(0).left(journal::alarmLine(0).indexOf(QLatin1Char('(')) + 1);
    static const QString lost = fixedStart(reconnect::lostLine(QString(), QString()));
    static const QString back = fixedStart(reconnect::backLine(QString(), QString(), 0));
    if (line.startsWith(alarmStart) && line.endsWith(QLatin1Char(')'))) {
        ++f.alarms;
        // The code is the number the line opens with; 0 when it has none.
        qsizetype end = alarmStart.size();
        while (end < line.size() && line.at(end).isDigit())
            ++end;
        ++f.alarmCodes[QStringView(line).mid(alarmStart.size(), end - alarmStart.size()).toInt()];
        f.lastAlarm =
            previousStatus.isEmpty() ? line.trimmed() : previousStatus + QLatin1Char(' ') + line.trimmed();
    } else if (line.contains(lost) || line.contains(back)) {
        f.outages.append(line);
        if (line.contains(lost))
            ++f.outageCount;
        else if (const auto b = reconnect::parseBackLine(line, line.indexOf(back)))
            f.outageSeconds += double(b->downMs) / 1000.0;
    }
}

} // namespace remote
