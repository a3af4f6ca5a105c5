/*
 * Matching goes through one hash of names for each table, so a comparison costs a lookup per row
 * rather than a nested scan. A row number of -1 stands for a name that one table lacks; sideOf
 * turns it into an empty side, and an empty side leaves the changes empty.
 */
#include "run/compare.h"

#include <QHash>

namespace run {

namespace {
std::optional<CompareSide> sideOf(const rundata::MoveTable &table, int row) {
    if (row < 0)
        return std::nullopt;
    const rundata::Summary &t = table.figures(row).travel;
    if (t.count == 0)
        return std::nullopt;
    return CompareSide{quint64(t.count), t.median, t.p99};
}

// A reference of 0.8 and a current figure of 0.9 give 12.5. A reference of 0 has no percentage,
// and dividing by it would put an infinity or NaN in the table.
std::optional<double> change(double current, double reference) {
    if (reference == 0.0)
        return std::nullopt;
    return (current - reference) / reference * 100.0;
}

// Where a table holds a name twice, the later row replaces the earlier one in the index.
QHash<QString, int> rowsByName(const rundata::MoveTable &table) {
    QHash<QString, int> index;
    index.reserve(table.rowCount());
    for (int i = 0; i < table.rowCount(); ++i)
        index.insert(table.row(i).name, i);
    return index;
}
} // namespace

std::vector<RowComparison> compareRows(const rundata::MoveTable &current,
                                       const rundata::MoveTable &reference) {
    const QHash<QString, int> inReference = rowsByName(reference);
    const QHash<QString, int> inCurrent = rowsByName(current);
    std::vector<RowComparison> out;
    out.reserve(std::size_t(current.rowCount() + reference.rowCount()));
    auto add = [&](const QString &name, int c, int r) {
        RowComparison row;
        row.name = name;
        row.current = sideOf(current, c);
        row.reference = sideOf(reference, r);
        if (row.current && row.reference) {
            row.medianChangePct = change(row.current->median, row.reference->median);
            row.p99ChangePct = change(row.current->p99, row.reference->p99);
        }
        out.push_back(std::move(row));
    };
    for (int i = 0; i < current.rowCount(); ++i) {
        const QString &name = current.row(i).name;
        add(name, i, inReference.value(name, -1));
    }
    for (int i = 0; i < reference.rowCount(); ++i) {
        const QString &name = reference.row(i).name;
        if (!inCurrent.contains(name))
            add(name, -1, i);
    }
    return out;
}

QString changeText(double pct) {
    // A change that rounds to 0.0 is shown without a sign either way.
    QString text = QString::number(pct, 'f', 1);
    // -0.04 is formatted as "-0.0" and loses its minus here; 0.04 is formatted as "0.0" and gets
    // no plus.
    if (text == QLatin1String("-0.0"))
        text = QStringLiteral("0.0");
    else if (pct > 0 && text != QLatin1String("0.0"))
        text.prepend(QLatin1Char('+'));
    return text + QStringLiteral(" %");
}

} // namespace run
