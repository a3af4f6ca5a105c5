// Writes every finished move of the window to the move file beside its log, as soon as the
// move's outcome is known; the file follows the log when the log's name changes.
#pragma once

#include "rundata/csvline.h"
#include "rundata/moverecord.h"
#include "rundata/wholelines.h"

#include <QFile>
#include <QObject>

class TFmMain;

namespace stats {

class MoveCsvWriter : public QObject {
    Q_OBJECT
public:
    explicit MoveCsvWriter(TFmMain *window);

    void write(const MoveRecord &r);
    // The file lines go to now (empty before the first move).
    QString path() const { return m_file.fileName(); }
    // Lines that could not be written since the start.
    quint64 failures() const { return m_failures; }
    // The same, with the lines kept for when there is room and those lost, and since when.
    const rundata::LinesNotWritten &notWritten() const { return m_lines.notWritten(); }

private:
    bool openFor(const QString &path);

    TFmMain *m_window;
    QFile m_file;
    rundata::CsvLineFormatter m_format;
    rundata::WholeLines m_lines;
    quint64 m_failures = 0;
    bool m_failing = false;
};

} // namespace stats
