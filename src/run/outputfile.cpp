/*
 * Writes output files without replacing what does not belong to the run. writeOutputs does the
 * work in three passes: it checks every path, writes every file under a temporary name, then
 * renames them; the other write functions end in it with their own rule. Whether an existing file
 * may be replaced is decided from its kind and, for a regular file, from its bytes, which must
 * carry the name of the run's log as a PDF title or in a JSON record.
 */
#include "run/outputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <memory>

namespace run {

namespace {
const QString kSymbolicLink = QStringLiteral("%1: 심볼릭 링크라 쓰지 않습니다");
const QString kNotAFile = QStringLiteral("%1: 일반 파일이 아니라 쓰지 않습니다");
const QString kOtherFile = QStringLiteral("%1: 이 실행의 보고서가 아닌 파일이 있어 덮어쓰지 않습니다");
const QString kCannotWrite = QStringLiteral("%1: 쓸 수 없습니다 (%2)");
const QString kDiskFull = QStringLiteral("No space left on device");

// A report or record is read whole to be recognised; anything larger is no file of ours.
constexpr qint64 kLargestOwnFile = 64 * 1024 * 1024;

// One function-local object is shared by the setter and writeOutputs; while it is empty no fault
// is simulated.
std::function<bool(const QString &)> &writeFault() {
    static std::function<bool(const QString &)> fault;
    return fault;
}

// A text string as Qt's PDF writer puts it in the document's information: "(", UTF-16 big-endian
// with its byte-order mark, the parentheses and backslash escaped, without the closing ")".
QByteArray pdfTextString(const QString &text) {
    QByteArray out("(\xfe\xff", 3);
    for (const QChar c : text) {
        const char parts[2] = {char(c.unicode() >> 8), char(c.unicode() & 0xff)};
        for (const char p : parts) {
            // Escaping goes byte by byte, not by character: U+AC28 has the low byte 0x28, which is
            // "(", and so comes out as AC 5C 28.
            if (p == '(' || p == ')' || p == '\\')
                out += '\\';
            out += p;
        }
    }
    return out;
}

QString shown(const QString &path) {
    return QDir::toNativeSeparators(path);
}
} // namespace

bool isOwnReportOf(const QByteArray &bytes, const QString &log) {
    // An empty name would equal the empty text that a record without a "log" value gives, and so
    // claim a foreign record.
    if (log.isEmpty())
        return false;
    if (bytes.startsWith("%PDF-")) {
        // The writer is Morvik and the title ends with the log's name.
        const QByteArray creator = "/Creator " + pdfTextString(QStringLiteral("Morvik "));
        // mid(3) drops the opening parenthesis and byte-order mark, as the name stands at the end
        // of a longer string. The space before it keeps "a.log" from matching a title that ends in
        // "ba.log".
        const QByteArray title = pdfTextString(QStringLiteral(" ") + log).mid(3) + ')';
        if (!bytes.contains(creator))
            return false;
        // The title's string as written, up to its closing parenthesis (escaped bytes kept).
        const QByteArray key = "/Title (";
        const qsizetype at = bytes.indexOf(key);
        if (at < 0)
            return false;
        QByteArray written("(");
        // A backslash is copied together with the byte after it, so an escaped ")" within the
        // title does not end the loop.
        for (qsizetype i = at + key.size(); i < bytes.size() && bytes[i] != ')'; ++i) {
            written += bytes[i];
            if (bytes[i] == '\\' && i + 1 < bytes.size())
                written += bytes[++i];
        }
        return (written + ')').endsWith(title);
    }
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    return o.contains(QStringLiteral("morvik_version")) && o.value(QStringLiteral("log")).toString() == log;
}

Existing existingAt(const QString &path, const QString &log) {
    const QFileInfo info(path);
    // Asked before exists(), which follows a link: a link to nothing would otherwise count as a
    // free path.
    if (info.isSymLink())
        return Existing::SymbolicLink;
    if (!info.exists())
        return Existing::None;
    if (!info.isFile())
        return Existing::NotAFile;
    // Without a log name, or above the size limit, the file counts as foreign without being read;
    // so does one that cannot be opened.
    if (log.isEmpty() || info.size() > kLargestOwnFile)
        return Existing::Other;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Existing::Other;
    return isOwnReportOf(f.readAll(), log) ? Existing::OwnOfRun : Existing::Other;
}

QString refusalFor(Existing existing, bool force, const QString &path) {
    switch (existing) {
    case Existing::None:
    case Existing::OwnOfRun:
        return QString();
    case Existing::Other:
        // Force lifts this refusal alone; links and things that are not regular files stay
        // refused.
        return force ? QString() : kOtherFile.arg(shown(path));
    case Existing::SymbolicLink:
        return kSymbolicLink.arg(shown(path));
    case Existing::NotAFile:
        return kNotAFile.arg(shown(path));
    }
    return QString();
}

bool writeOutputs(const std::vector<OutputFile> &files, const OutputRule &rule, QString *error) {
    for (const OutputFile &f : files) {
        const QString refused = refusalFor(existingAt(f.path, rule.ownLog), rule.force, f.path);
        if (!refused.isEmpty()) {
            *error = refused;
            return false;
        }
    }
    // Every file whole in its temporary name before any is renamed: a failure part way leaves
    // the old files, and no temporary one (a QSaveFile not committed removes its own).
    std::vector<std::unique_ptr<QSaveFile>> saved;
    for (const OutputFile &f : files) {
        auto out = std::make_unique<QSaveFile>(f.path);
        // The flush brings out errors of buffered data here, while no file has been renamed yet.
        const bool written = out->open(QIODevice::WriteOnly) && f.write(*out) && out->flush() &&
                             out->error() == QFileDevice::NoError;
        const bool faulted = written && writeFault() && writeFault()(f.path);
        if (!written || faulted) {
            *error = kCannotWrite.arg(shown(f.path), faulted ? kDiskFull : out->errorString());
            return false;
        }
        saved.push_back(std::move(out));
    }
    // Renaming goes file by file: if the second of two fails, the first is already the new one,
    // and those not yet committed keep their old content.
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (!saved[i]->commit()) {
            *error = kCannotWrite.arg(shown(files[i].path), saved[i]->errorString());
            return false;
        }
    }
    return true;
}

namespace {
std::function<bool(QIODevice &)> bytesWriter(const QByteArray &bytes) {
    // The bytes are held by reference, so they must outlive the returned function; the callers
    // here use it up before they return. A short write counts as failure.
    return [&bytes](QIODevice &d) { return d.write(bytes) == bytes.size(); };
}
} // namespace

bool writeOutputBytes(const QString &path, const QByteArray &bytes, const OutputRule &rule, QString *error) {
    return writeOutputs({{path, bytesWriter(bytes)}}, rule, error);
}

bool writeChosenFile(const QString &path, const std::function<bool(QIODevice &)> &write, QString *error) {
    QString why;
    // Force with no log name lets a chosen path replace any regular file. The local text lets
    // callers pass a null error, which writeOutputs itself does not accept.
    const bool ok = writeOutputs({{path, write}}, OutputRule{QString(), true}, &why);
    if (error)
        *error = why;
    return ok;
}

bool writeChosenFile(const QString &path, const QByteArray &bytes, QString *error) {
    return writeChosenFile(path, bytesWriter(bytes), error);
}

void setOutputWriteFault(std::function<bool(const QString &path)> fault) {
    // Applies to every later write in the process until it is set again; an empty function turns
    // it off.
    writeFault() = std::move(fault);
}

} // namespace run
