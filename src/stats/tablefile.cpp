/*
 * Copies a model's header and cell texts into string lists, has csvTable turn them into one byte
 * array, and writes that out whole.
 */
#include "stats/tablefile.h"

#include "stats/csvline.h"

#include <QAbstractItemModel>
#include <QSaveFile>

namespace stats {

bool saveTableCsv(const QAbstractItemModel &model, const QString &path) {
    const int columns = model.columnCount();
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header.append(model.headerData(c, Qt::Horizontal, Qt::DisplayRole)
                          .toString()
                          .replace(QLatin1Char('\n'), QLatin1Char(' ')));
    QList<QStringList> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList &cells = rows.emplace_back();
        for (int c = 0; c < columns; ++c)
            cells.append(model.data(model.index(r, c), Qt::DisplayRole).toString());
    }
    const QByteArray out = csvTable(header, rows);
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed open or
    // short write leaves an earlier file untouched.
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size() && f.commit();
}

} // namespace stats
