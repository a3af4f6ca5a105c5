// Any table the statistics window shows, saved as the operator sees it: its rows in the shown
// order, its column titles (a title's line break a blank), as CSV for a spreadsheet.
#pragma once

#include <QString>

class QAbstractItemModel;

namespace stats {

// Writes the model's display texts to path; false when the file cannot be written.
bool saveTableCsv(const QAbstractItemModel &model, const QString &path);

} // namespace stats
