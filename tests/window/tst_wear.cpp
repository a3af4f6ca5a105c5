// The forecast of wear from outside: a simulated controller whose travel times grow by a known
// percentage an hour runs a self test for two virtual days; with limits that its rows reach on
// the third, the live run's forecast finds each crossing within its interval, and the page, the
// scrape and the report say the same crossing. MORVIK_WEAR_REPORT=FILE also copies the report's
// PDF there (for the guide's picture).
#include "forecast/forecast.h"
#include "remote/remoteview.h"
#include "report/reporter.h"
#include "run/liverun.h"
#include "sim/fakeportcontroller.h"
#include "support/missingtool.h"
#include "support/scrapesample.h"
#include "support/windowfixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <set>

namespace {

// The simulated device's travel times: a move of k steps takes kBaseMs + k * kStepMs, grown by
// kDriftPctPerH an hour of the device's running, plus normal noise.
constexpr double kBaseMs = 300, kStepMs = 150, kDriftPctPerH = 5;
// The run's length, and when every row's median is made to reach its limit.
constexpr double kRunHours = 48, kCrossingHours = 72;

} // namespace

class TestWear : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aDriftingDeviceCrossesItsLimitsWhereTheForecastSays();
};

void TestWear::aDriftingDeviceCrossesItsLimitsWhereTheForecastSays() {
    WindowFixture f;
    sim::DeviceConfig cfg;
    cfg.baseMs = qint64(kBaseMs);
    cfg.stepMs = qint64(kStepMs);
    cfg.driftPercentPerHour = kDriftPctPerH;
    cfg.jitterMs = 15;
    cfg.jitterSeed = 20261217;
    sim::FakePortController device(*f.port, *f.clock, QStringLiteral("COM1"), cfg);
    TFmMain *w = f.w.get();
    w->Tmr_MRun->setEnabled(true);
    w->AutoCommOpen();
    QVERIFY(f.port->Active());
    w->Cb_SelfRunT->setCurrentIndex(4);  // 60 min run
    w->Cb_SelfRestT->setCurrentIndex(0); // 5 min rest
    w->seedRandom(20261217);
    w->Bt_SelfStr1Click(w->Bt_SelfStr1);
    // Nobody watches two virtual days: an unpainted window runs them faster.
    w->hide();
    f.advance(qint64(kRunHours * 3600 * 1000));
    QVERIFY(w->testRunning());

    // Each row's base time, known from the device's rule: every move's travel time taken back by
    // the drift of its moment, to the nearest whole step. A row whose moves start from different
    // places (the origin's) has no one base and is left out. A row's limit: the median it has
    // at kCrossingHours.
    const rundata::MoveTable &table = f.run->table();
    run::Criteria criteria;
    criteria.given = true;
    QStringList forecastRows;
    for (int i = 0; i < table.rowCount(); ++i) {
        const rundata::MoveRow &row = table.row(i);
        if (row.travel.size() < forecast::kMinMoves)
            continue;
        std::set<long long> steps;
        for (std::size_t j = 0; j < row.travel.size(); ++j) {
            const double grown = 1.0 + kDriftPctPerH / 100.0 * double(row.at[j]) / 3600.0;
            steps.insert(std::llround((double(row.travel[j]) * 1000.0 / grown - kBaseMs) / kStepMs));
        }
        if (steps.size() != 1)
            continue;
        const double baseS = (kBaseMs + double(*steps.begin()) * kStepMs) / 1000.0;
        criteria.moves[row.name].medianMaxS = baseS * (1.0 + kDriftPctPerH / 100.0 * kCrossingHours);
        forecastRows << row.name;
    }
    QVERIFY2(forecastRows.size() >= 3, qPrintable(forecastRows.join(QStringLiteral(", "))));
    f.run->setCriteria(criteria);

    // The device's clock and the run's differ by the moment of their start, under a second.
    const double truthS = kCrossingHours * 3600.0;
    const run::Judged &judged = f.run->judged();
    const QByteArray scrape = f.remote->server().metricsBytes();
    const QJsonObject page = QJsonDocument::fromJson(f.remote->server().rowsBytes()).object();
    const QJsonArray pageRows = page[QStringLiteral("rows")].toArray();
    const QJsonArray pageForecasts = page[QStringLiteral("forecasts")].toArray();
    int checked = 0;
    for (std::size_t i = 0; i < judged.rows.size(); ++i) {
        const run::RowResult &r = judged.rows[i];
        if (!forecastRows.contains(r.name))
            continue;
        const forecast::Forecast &fc = r.forecast;
        QVERIFY2(fc.state == forecast::State::Crossing, qPrintable(r.name + forecast::forecastText(fc)));
        QCOMPARE(fc.key, forecast::Key::Median);
        const double last = double(table.row(int(i)).at.back());
        const QString said =
            QStringLiteral("%1: %2 (%3)").arg(r.name, forecast::forecastText(fc), forecast::slopeText(fc));
        QVERIFY2(last + fc.lowS <= truthS && truthS <= last + fc.highS, qPrintable(said));
        // This device wears by the hour while the forecast counts a row's moves, which come in
        // random order: hours and moves part by that order's chance, so the estimate is held to
        // half the time left, its interval to the truth.
        QVERIFY2(std::fabs(last + fc.crossingS - truthS) <= 0.5 * (truthS - last), qPrintable(said));
        // The slope as a share of the row's first travel time an hour: the device's drift,
        // from the first move's time on.
        const double firstShare = 1.0 + kDriftPctPerH / 100.0 * double(table.row(int(i)).at.front()) / 3600.0;
        QVERIFY2(std::fabs(fc.slopePctPerH * firstShare - kDriftPctPerH) < 0.5, qPrintable(said));

        // The scrape's timestamp and the page's row say the same crossing.
        const QByteArray label =
            "morvik_row_forecast_crossing_timestamp_seconds{row=\"" + r.name.toUtf8() + "\"}";
        QCOMPARE(sampleValue(scrape, label), double(fc.atMs) / 1000.0);
        const QJsonObject pageRow = pageRows.at(qsizetype(i)).toObject();
        QCOMPARE(pageRow[QStringLiteral("name")].toString(), r.name);
        QCOMPARE(pageRow[QStringLiteral("forecast")].toObject()[QStringLiteral("crossing_s")].toDouble(),
                 double(std::llround(fc.crossingS)));
        const QJsonObject shown = pageForecasts.at(qsizetype(i)).toObject();
        QCOMPARE(shown[QStringLiteral("text")].toString(), forecast::forecastText(fc));
        QCOMPARE(shown[QStringLiteral("slope")].toString(), forecast::slopeText(fc));
        ++checked;
    }
    QCOMPARE(checked, forecastRows.size());

    // The report: its forecast table with each row's text and how it was made.
    QVERIFY(f.reporter->write());
    const QString pdf = f.reporter->paths().pdf;
    const QString shot = qEnvironmentVariable("MORVIK_WEAR_REPORT");
    if (!shot.isEmpty()) {
        QFile::remove(shot);
        QVERIFY(QFile::copy(pdf, shot));
    }
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        SKIP_WITHOUT_TOOL("pdftotext", "poppler-utils is not installed: the report's text is not read back");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    // The report's font draws the en dash with the glyph it also uses for U+00AD, and the
    // PDF's text layer names that glyph by the latter.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0xAD), QChar(0x2013));
    QVERIFY(text.contains(QStringLiteral("한계 예상")));
    QVERIFY(text.contains(QStringLiteral("예측 방법: ")));
    // A forecast's text may wrap over the field's lines: compared without its blanks.
    const auto solid = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    for (const run::RowResult &r : judged.rows)
        if (forecastRows.contains(r.name))
            QVERIFY2(solid(text).contains(solid(forecast::forecastText(r.forecast))),
                     qPrintable(forecast::forecastText(r.forecast)));
}

QTEST_MAIN(TestWear)
#include "tst_wear.moc"
