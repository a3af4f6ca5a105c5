// The outages of a run, read from its journal lines: from a line saying the port's device went
// away to the line saying it answered again. The plot shades them, so that a gap in the moves is
// seen to be the device's and not the program's. Pure logic: lines in, time spans out.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace stats {

struct Outage {
    qint64 fromMs = 0; // the wall clock of the lost line, ms since the epoch
    qint64 toMs = -1;  // that of the line saying it is back; -1 while the device is still away
};

class OutageList {
public:
    // Takes one journal line as shown ("YYYY-MM-DD HH:MM:SS " and the text); lines of other
    // kinds are passed over. A second lost line while away keeps the first one's start.
    void take(const QString &line);
    // Reads the log file's lines (CR LF, in the journal's encoding) and takes those of the
    // reconnection, without holding the file; false when it cannot be read.
    bool readLog(const QString &path);

    const std::vector<Outage> &outages() const { return m_outages; }
    void clear() { m_outages.clear(); }

private:
    std::vector<Outage> m_outages;
};

// The wall clock of a journal line's stamp in ms since the epoch (local time); -1 without one.
qint64 stampMs(const QString &line);

} // namespace stats
