#include "rundata/wholelines.h"

#include <QDateTime>
#include <QFileDevice>

namespace rundata {

namespace {
const QString kNotWritten = QStringLiteral("기록 실패 %1줄, %2부터");
const QString kWaiting = QStringLiteral(", 기다리는 줄 %1");
const QString kLost = QStringLiteral(", 잃은 줄 %1");
const QString kLogFile = QStringLiteral("로그 파일: ");
const QString kMoveFile = QStringLiteral("이동 파일: ");

std::function<qint64(const QString &, qint64)> &appendRoom() {
    static std::function<qint64(const QString &, qint64)> room;
    return room;
}
} // namespace

const char *lineFileWord(LineFile file) {
    return file == LineFile::Log ? "log" : "moves";
}

QString linesNotWrittenText(const LinesNotWritten &n) {
    if (n.failed == 0)
        return QString();
    QString text = kNotWritten.arg(n.failed).arg(
        QDateTime::fromMSecsSinceEpoch(n.sinceMs).toString(QStringLiteral("HH:mm")));
    if (n.waiting > 0)
        text += kWaiting.arg(n.waiting);
    if (n.lost > 0)
        text += kLost.arg(n.lost);
    return text;
}

QString linesNotWrittenText(LineFile file, const LinesNotWritten &n) {
    const QString text = linesNotWrittenText(n);
    return text.isEmpty() ? text : (file == LineFile::Log ? kLogFile : kMoveFile) + text;
}

bool appendWhole(QFileDevice &file, const QByteArray &bytes) {
    const qint64 before = file.size();
    qint64 written = 0;
    if (appendRoom()) {
        // As the system does on a full disk: what fits goes in, then the write fails.
        const qint64 room = qBound<qint64>(0, appendRoom()(file.fileName(), bytes.size()), bytes.size());
        written = room > 0 ? file.write(bytes.constData(), room) : 0;
        if (room < bytes.size())
            written = -1;
    } else {
        written = file.write(bytes);
    }
    if (written == bytes.size())
        return true;
    // Part of a line would read as a line of its own, or join the next one: cut back off.
    file.resize(before);
    return false;
}

void setAppendRoom(std::function<qint64(const QString &path, qint64 size)> room) {
    appendRoom() = std::move(room);
}

bool WholeLines::write(QFileDevice *file, const QByteArray &line, qint64 nowMs) {
    // Kept lines first, oldest first: the file keeps the order the lines came in.
    while (file && !m_kept.empty() && appendWhole(*file, m_kept.front())) {
        m_kept.pop_front();
        --m_n.waiting;
    }
    if (m_kept.empty() && file && appendWhole(*file, line))
        return true;
    ++m_n.failed;
    if (m_n.sinceMs == 0)
        m_n.sinceMs = nowMs;
    if (m_kept.size() < m_keptMax) {
        m_kept.push_back(line);
        ++m_n.waiting;
    } else {
        ++m_n.lost;
    }
    return false;
}

} // namespace rundata
