/*
 * Turns a move table and its judged results into ready cell texts and sort keys, so that data()
 * only looks things up while the view paints or sorts. Rows arrive in one of two ways: refresh()
 * fills in those whose version differs from the one shown, or rowsOf() builds them all beforehand
 * and setTable() swaps them in. fill() makes everything but the forecast, which fillForecast()
 * adds, because forecasts change by a round number of their own and not by row version. The model
 * keeps only a pointer to the table.
 */
#include "stats/movetablemodel.h"

#include <QColor>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace stats {

namespace {
// Seconds for the travel times, per cent for the drift: a header says the unit of its column,
// on a line of its own so that the columns stay narrow.
const char *const kHeaders[ColumnCount] = {
    "명령",       "좌표",           "횟수",     "최소\n(초)", "중앙값\n(초)", "p99\n(초)", "최대\n(초)",
    "평균\n(초)", "표준편차\n(초)", "타임아웃", "알람",       "변화\n(%)",    "판정",      "한계 예상"};
const QString kDriftHint = QStringLiteral("마지막 10 % 이동의 중앙값이 처음 10 % 이동의 중앙값보다 몇 % "
                                          "느린가 (완료 %1회 이상인 행만)");
const QString kDriftMissing = QStringLiteral("완료된 이동이 %1회뿐: 변화는 %2회부터 셉니다");
const QString kForecastHint = QStringLiteral("기준의 중앙값·p99 한계에 도달할 때까지의 예상 이동 횟수와 지금 "
                                             "속도로의 시간: 같은 횟수씩 나눈 구간별 중앙값(p99)의 Theil–Sen "
                                             "추세와 %1 % 구간 (2시간, 완료 %2회 이상인 행만)");
// A failed row's verdict stands out in the colour of a warning.
const QColor kFailColour(0xc0, 0x10, 0x10);

QString seconds(double s) {
    return QString::number(s, 'f', 3);
}

// One decimal; a drift that rounds to nothing has no sign either way.
QString driftText(double pct) {
    // Judged after rounding: -0.04 would read "-0.0" and becomes "0.0", while -0.06 stays "-0.1".
    const QString text = QString::number(pct, 'f', 1);
    return text == QLatin1String("-0.0") ? QStringLiteral("0.0") : text;
}
} // namespace

// The view needs its model first, since a mode can be set only for a column that exists.
void layOutColumns(QTableView *view, std::initializer_list<std::pair<int, int>> widths) {
    QHeaderView *h = view->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Stretch);
    for (const auto &[column, width] : widths) {
        // The mode comes before the width, as a stretched column takes its size from the header
        // and would not keep the one given.
        h->setSectionResizeMode(column, QHeaderView::Interactive);
        h->resizeSection(column, width);
    }
}

MoveTableModel::MoveTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void MoveTableModel::setTable(const rundata::MoveTable *table) {
    m_table = table;
    resetAll();
}

int MoveTableModel::rowCount(const QModelIndex &parent) const {
    // Counts the rows announced to the view, not those of the table, which may have grown since
    // the last refresh. A valid parent has no children, as the table is flat.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int MoveTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MoveTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_shown.size()))
        return {};
    const Shown &s = m_shown[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return s.cells[index.column()];
    case Qt::UserRole:
        // The two text columns sort by their text; the others give a number, so that 10 sorts
        // after 9.
        if (index.column() == ColName || index.column() == ColCoordinates)
            return s.cells[index.column()];
        return s.keys[index.column()];
    case Qt::ToolTipRole:
        // Why a drift cell is empty: too few completed moves to compare a first and a last tenth.
        if (index.column() == ColDrift && s.cells[ColDrift].isEmpty() && s.done < rundata::kDriftMinimum)
            return kDriftMissing.arg(s.done).arg(rundata::kDriftMinimum);
        if (index.column() == ColVerdict && !s.reasons.isEmpty())
            return s.reasons;
        if (index.column() == ColForecast && !s.slope.isEmpty())
            return s.slope;
        return {};
    case Qt::ForegroundRole:
        if (index.column() == ColVerdict && s.judgement.verdict == run::Verdict::Fail)
            return kFailColour;
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == ColVerdict)
            return QVariant(Qt::AlignCenter);
        return index.column() == ColName || index.column() == ColCoordinates
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant MoveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The headers stand in the order of the Column enum and must be kept in step with it.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(kHeaders[section]);
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section == ColDrift)
        return driftHint();
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section == ColForecast)
        return kForecastHint.arg(forecast::kLevel * 100.0).arg(forecast::kMinMoves);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Counts come from the table's row, figures and verdict from the judged row, so both must be of
// the same index. The forecast cell is left alone.
void MoveTableModel::fill(Shown &s, const rundata::MoveRow &row, const run::RowResult &judgedRow) {
    const rundata::RowFigures &f = judgedRow.figures;
    const rundata::Summary &t = f.travel;
    // Remembers which version these texts show; refresh() passes the row over until the judged
    // version differs.
    s.version = judgedRow.version;
    s.done = t.count;
    s.cells[ColName] = row.name;
    s.cells[ColCoordinates] = row.coordinates;
    s.cells[ColCount] = QString::number(row.count);
    s.keys[ColCount] = double(row.count);
    // The order must match the columns from ColMin to ColStddev, because the loop picks a value by
    // its distance from ColMin.
    const double values[] = {t.min, t.median, t.p99, t.max, t.mean, t.stddev};
    for (int c = ColMin; c <= ColStddev; ++c) {
        const double v = values[c - ColMin];
        s.cells[c] = t.count == 0 ? QString() : c == ColMedian ? rundata::travelText(v) : seconds(v);
        // Rows without a completed move sort after every figure, either way round at the end.
        s.keys[c] = t.count > 0 ? v : -1.0;
    }
    s.cells[ColTimeouts] = QString::number(row.timeouts);
    s.keys[ColTimeouts] = double(row.timeouts);
    s.cells[ColAlarms] = QString::number(row.alarms);
    s.keys[ColAlarms] = double(row.alarms);
    s.cells[ColDrift] = f.drift ? driftText(*f.drift) : QString();
    // A drift may well be negative, so the key for a missing one lies far below any real figure;
    // -1 would mix it in among them.
    s.keys[ColDrift] = f.drift ? *f.drift : -1e300;
    s.judgement = judgedRow.judgement;
    s.cells[ColVerdict] = run::rowVerdictText(s.judgement);
    // Failed rows sort first when the column is sorted the way a list of problems reads.
    s.keys[ColVerdict] = double(s.judgement.verdict == run::Verdict::Fail   ? 2
                                : s.judgement.verdict == run::Verdict::Pass ? 1
                                                                            : 0);
    s.reasons = s.judgement.reasonTexts().join(QLatin1Char('\n'));
}

void MoveTableModel::fillForecast(Shown &s, const forecast::Forecast &f) {
    s.cells[ColForecast] = forecast::forecastText(f);
    s.slope = forecast::slopeText(f);
    // Sooner crossings first; no trend, too little data and no limit after every crossing.
    switch (f.state) {
    case forecast::State::Exceeded:
        s.keys[ColForecast] = -1.0;
        break;
    case forecast::State::Crossing:
        s.keys[ColForecast] = f.crossingS;
        break;
    case forecast::State::NoTrend:
        s.keys[ColForecast] = 1e300;
        break;
    default:
        s.keys[ColForecast] = 2e300;
        break;
    }
}

// Static and without signals, so it needs no model and touches none.
MoveTableModel::Rows MoveTableModel::rowsOf(const rundata::MoveTable &table, const run::Judged &judged) {
    Rows rows;
    // The table may hold rows that were not judged yet, or the other way round; only those present
    // in both are made.
    rows.shown.resize(std::size_t(std::min(table.rowCount(), int(judged.rows.size()))));
    for (std::size_t i = 0; i < rows.shown.size(); ++i)
        fill(rows.shown[i], table.row(int(i)), judged.rows[i]);
    rows.forecastRound = judged.forecastRound;
    // Round 0 means that no forecasts were taken in, so their cells stay empty.
    if (rows.forecastRound != 0) {
        for (std::size_t i = 0; i < rows.shown.size(); ++i)
            fillForecast(rows.shown[i], judged.rows[i].forecast);
    }
    return rows;
}

void MoveTableModel::setTable(const rundata::MoveTable *table, Rows rows) {
    beginResetModel();
    m_table = table;
    // The rows bring their versions and forecast round along, so the next refresh() remakes only
    // what has changed since they were built.
    m_shown = std::move(rows.shown);
    m_forecastRound = rows.forecastRound;
    endResetModel();
}

void MoveTableModel::refresh(const run::Judged &judged) {
    const int before = int(m_shown.size());
    // Rows are only added here, never taken away; a table that starts afresh needs a reset first.
    const int after = m_table ? std::min(m_table->rowCount(), int(judged.rows.size())) : 0;
    if (after > before) {
        // The view must be told before the rows appear. New rows start with a version of all ones,
        // which differs from the judged one, so the loop below fills them.
        beginInsertRows({}, before, after - 1);
        m_shown.resize(std::size_t(after));
        endInsertRows();
    }
    int first = -1, last = -1;
    for (int i = 0; i < after; ++i) {
        const run::RowResult &judgedRow = judged.rows[std::size_t(i)];
        Shown &s = m_shown[std::size_t(i)];
        if (s.version == judgedRow.version)
            continue;
        fill(s, m_table->row(i), judgedRow);
        if (first < 0)
            first = i;
        last = i;
    }
    // One signal spans from the first changed row to the last: if rows 2 and 7 changed, 2 to 7 are
    // announced, which costs some repainting but spares a signal per row.
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
    if (refreshForecasts(judged) && !m_shown.empty())
        emit dataChanged(index(0, ColForecast), index(int(m_shown.size()) - 1, ColForecast));
}

bool MoveTableModel::refreshForecasts(const run::Judged &judged) {
    // Between rounds nothing is touched, so a row added meanwhile shows an empty forecast until
    // the round changes.
    if (judged.forecastRound == m_forecastRound)
        return false;
    m_forecastRound = judged.forecastRound;
    // Goes through every shown row, so judged must hold a result for each of them.
    for (std::size_t i = 0; i < m_shown.size(); ++i)
        fillForecast(m_shown[i], judged.rows[i].forecast);
    return true;
}

QString MoveTableModel::driftHint() {
    return kDriftHint.arg(rundata::kDriftMinimum);
}

// Sends no signal: the old texts stay in view until refresh() finds every version different and
// fills the rows again.
void MoveTableModel::rejudge() {
    for (Shown &s : m_shown)
        s.version = ~quint64(0);
    // Back to 0, so that any other round makes the forecasts anew even if it was already shown.
    m_forecastRound = 0;
}

// The table pointer is kept, so the next refresh() inserts all its rows again.
void MoveTableModel::resetAll() {
    beginResetModel();
    m_shown.clear();
    m_forecastRound = 0;
    endResetModel();
}

} // namespace stats
