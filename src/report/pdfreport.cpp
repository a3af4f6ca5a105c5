#include "report/pdfreport.h"

#include "report/pdfpages.h"
#include "report/pdfsections.h"
#include "run/outputfile.h"

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <functional>

namespace report {

namespace {

const QString kFooterDevice = QStringLiteral("장치 번호 %1");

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

// The PDF's bytes, laid out once to count the pages that every page's foot names, then painted
// for good.
std::function<bool(QIODevice &)> pdfPainter(const ReportInput &in) {
    return [&in](QIODevice &device) {
        QBuffer counting;
        counting.open(QIODevice::WriteOnly);
        int pageCount = 0, painted = 0;
        paintPdf(&counting, in, 0, &pageCount);
        counting.close();
        return paintPdf(&device, in, pageCount, &painted);
    };
}
} // namespace

bool writePdf(const QString &path, const ReportInput &in, QString *error) {
    // Whole or not at all, and never over a file that is not this run's report.
    return run::writeOutputs({{path, pdfPainter(in)}}, run::OutputRule{in.facts->log, false}, error);
}

bool writeReportFiles(const run::ReportPaths &paths, const ReportInput &in, QString *error) {
    // Both files are written whole before either takes its name.
    const QByteArray record =
        run::runRecordJson(*in.facts, *in.judged, *in.criteria, in.reference ? &in.compared : nullptr);
    return run::writeOutputs(
        {{paths.pdf, pdfPainter(in)},
         {paths.json, [&record](QIODevice &d) { return d.write(record) == record.size(); }}},
        run::OutputRule{in.facts->log, paths.force}, error);
}

} // namespace report
