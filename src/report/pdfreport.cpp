#include "report/pdfreport.h"

#include "report/pdfpages.h"
#include "report/pdfsections.h"

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

namespace report {

namespace {

const QString kFooterDevice = QStringLiteral("장치 번호 %1");
const QString kWriteFailed = QStringLiteral("보고서를 쓸 수 없습니다: %1");

} // namespace

QString reportFontFamily() {
    const QStringList families = QFontDatabase::families();
    for (const QString &f : {QStringLiteral("NanumBarunGothic"), QStringLiteral("Noto Sans CJK KR")}) {
        if (families.contains(f))
            return f;
    }
    return QFont().family();
}

namespace {
// Paints the report into device; false when the painting or its writing failed. pageCount is
// the number of pages the foot names (0: not known yet); *pages gets the number painted.
bool paintPdf(QIODevice *device, const ReportInput &in, int pageCount, int *pagesPainted) {
    QPdfWriter writer(device);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(kTitle + QStringLiteral(" ") + in.facts->log);
    writer.setCreator(QStringLiteral("Morvik ") + in.facts->morvikVersion);
    QString footer = in.facts->log;
    if (!in.facts->deviceId.isEmpty())
        footer += kFooterGap + kFooterDevice.arg(in.facts->deviceId);
    Pages pages(writer, reportFontFamily(), footer, pageCount);
    if (!pages.ok())
        return false;
    writeHeading(pages, in);
    writeEvents(pages, *in.facts);
    writeTable(pages, in);
    writeCriteria(pages, in);
    writePlots(pages, in);
    const bool ok = pages.finish();
    *pagesPainted = pages.pages();
    return ok;
}

bool failed(QString *error, const QString &path) {
    *error = kWriteFailed.arg(QDir::toNativeSeparators(path));
    return false;
}
} // namespace

bool writePdf(const QString &path, const ReportInput &in, QString *error) {
    // Written to a temporary name and renamed into place only when whole: a reader never sees
    // half of it, and a failed write (a full disk) leaves the old file as it was.
    // Laid out once to count the pages that every page's foot names, then painted for good.
    QBuffer counting;
    counting.open(QIODevice::WriteOnly);
    int pageCount = 0, painted = 0;
    paintPdf(&counting, in, 0, &pageCount);
    counting.close();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !paintPdf(&file, in, pageCount, &painted) || !file.commit())
        return failed(error, path);
    return true;
}

bool writeReportFiles(const run::ReportPaths &paths, const ReportInput &in, QString *error) {
    // The PDF first, then the record, each whole or not at all.
    if (!writePdf(paths.pdf, in, error))
        return false;
    QSaveFile json(paths.json);
    const QByteArray bytes =
        run::runRecordJson(*in.facts, *in.judged, *in.criteria, in.reference ? &in.compared : nullptr);
    if (!json.open(QIODevice::WriteOnly) || json.write(bytes) != bytes.size() || !json.commit())
        return failed(error, paths.json);
    return true;
}

} // namespace report
