// What "지난 실행" shows of a folder's records, made ready off the window's thread: the entries of
// one device number, their cells, the row of each column whose text is widest in the list's font,
// and the trend plot's rows and series over every run shown. The window's thread only swaps it in
// and asks for one size a column, so what it does there does not grow with the records.
#pragma once

#include "history/history.h"

#include <QAbstractTableModel>
#include <QFont>

#include <memory>
#include <vector>

namespace history {

struct ListContents {
    QString deviceId; // the device number it was made for
    std::vector<RunEntry> shown;
    std::vector<QStringList> cells; // one a shown entry, columnTitles() long
    // For each column, the row whose text is widest in the font; -1 where every row's is empty.
    std::vector<int> widest;
    // The trend plot over every run shown: the rows to choose from, and the series of trendRow.
    QStringList rowNames;
    QString trendRow;
    std::vector<TrendPoint> trend;
};

// The list of the entries of deviceId among entries (all of them for an empty one), measured in
// font, with the trend of row (of the first row where the runs have no row of that name).
ListContents makeList(const std::vector<RunEntry> &entries, const QString &deviceId, const QFont &font,
                      const QString &row);

// The list's cells as a table: one row an entry, one column a title of columnTitles().
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HistoryModel(QObject *parent = nullptr);

    // Shows contents in place of what was shown.
    void setContents(std::shared_ptr<const ListContents> contents);
    const ListContents &contents() const { return *m_contents; }
    // What was shown before the last setContents(), for its owner to let go of where it likes.
    std::shared_ptr<const ListContents> takeReplaced() { return std::move(m_replaced); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const QStringList m_titles;
    std::shared_ptr<const ListContents> m_contents;
    std::shared_ptr<const ListContents> m_replaced;
};

} // namespace history
