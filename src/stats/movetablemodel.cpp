#include "stats/movetablemodel.h"

#include <QColor>

namespace stats {

namespace {
const char *const kHeaders[ColumnCount] = {"명령", "좌표",     "횟수",     "최소", "중앙값",   "p99", "최대",
                                           "평균", "표준편차", "타임아웃", "알람", "변화 (%)", "판정"};
// A failed row's verdict stands out in the colour of a warning.
const QColor kFailColour(0xc0, 0x10, 0x10);

QString seconds(double s) {
    return QString::number(s, 'f', 3);
}
} // namespace

MoveTableModel::MoveTableModel(MoveTable &table, QObject *parent)
    : QAbstractTableModel(parent), m_table(table) {}

int MoveTableModel::rowCount(const QModelIndex &parent) const {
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
        if (index.column() == ColName || index.column() == ColCoordinates)
            return s.cells[index.column()];
        return s.keys[index.column()];
    case Qt::ToolTipRole:
        if (index.column() == ColVerdict && !s.reasons.isEmpty())
            return s.reasons;
        return {};
    case Qt::ForegroundRole:
        if (index.column() == ColVerdict && s.judgement.verdict == report::Verdict::Fail)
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
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(kHeaders[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void MoveTableModel::refresh() {
    const int before = int(m_shown.size());
    const int after = m_table.rowCount();
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        m_shown.resize(std::size_t(after));
        endInsertRows();
    }
    int first = -1, last = -1;
    for (int i = 0; i < after; ++i) {
        const MoveRow &row = m_table.row(i);
        Shown &s = m_shown[std::size_t(i)];
        if (s.version == row.version)
            continue;
        const RowFigures &f = m_table.figures(i);
        const Summary &t = f.travel;
        s.version = row.version;
        s.cells[ColName] = row.name;
        s.cells[ColCoordinates] = row.coordinates;
        s.cells[ColCount] = QString::number(row.count);
        s.keys[ColCount] = double(row.count);
        const double values[] = {t.min, t.median, t.p99, t.max, t.mean, t.stddev};
        for (int c = ColMin; c <= ColStddev; ++c) {
            const double v = values[c - ColMin];
            s.cells[c] = t.count > 0 ? seconds(v) : QString();
            // Rows without a completed move sort after every figure, either way round at the end.
            s.keys[c] = t.count > 0 ? v : -1.0;
        }
        s.cells[ColTimeouts] = QString::number(row.timeouts);
        s.keys[ColTimeouts] = double(row.timeouts);
        s.cells[ColAlarms] = QString::number(row.alarms);
        s.keys[ColAlarms] = double(row.alarms);
        s.cells[ColDrift] = f.drift ? QString::number(*f.drift, 'f', 1) : QString();
        s.keys[ColDrift] = f.drift ? *f.drift : -1e300;
        if (m_criteria.given)
            s.judgement = report::judgeRow(m_criteria.limitsFor(row.name), f, row.timeouts, row.alarms);
        else
            s.judgement = report::RowJudgement{};
        s.cells[ColVerdict] = report::verdictText(s.judgement.verdict);
        // Failed rows sort first when the column is sorted the way a list of problems reads.
        s.keys[ColVerdict] = double(s.judgement.verdict == report::Verdict::Fail   ? 2
                                    : s.judgement.verdict == report::Verdict::Pass ? 1
                                                                                   : 0);
        s.reasons = s.judgement.reasons.join(QLatin1Char('\n'));
        if (first < 0)
            first = i;
        last = i;
    }
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

void MoveTableModel::setCriteria(const report::Criteria &c) {
    m_criteria = c;
    for (Shown &s : m_shown)
        s.version = ~quint64(0);
}

report::Verdict MoveTableModel::runVerdict() const {
    std::vector<report::RowJudgement> rows;
    rows.reserve(m_shown.size());
    for (const Shown &s : m_shown)
        rows.push_back(s.judgement);
    return report::runVerdict(m_criteria, rows);
}

void MoveTableModel::resetAll() {
    beginResetModel();
    m_shown.clear();
    endResetModel();
}

} // namespace stats
