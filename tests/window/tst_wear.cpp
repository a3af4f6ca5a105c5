// The forecast of wear from outside: a simulated controller whose travel times grow by a known
// percentage for every thousand moves it makes runs a self test for two virtual days; with limits
// that its rows reach when it has made half as many moves again, the live run's forecast finds
// each crossing within its interval and near its middle, and the page, the scrape and the report
// say the same crossing. MORVIK_WEAR_REPORT=FILE also copies the report's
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
#include <QHash>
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
// kWearPctPerKMoves for every 1000 moves the device made before it, plus normal noise.
constexpr double kBaseMs = 300, kStepMs = 150, kWearPctPerKMoves = 0.1;
// The run's length; every row's median is made to reach its limit when the device has made
// kCrossingShare times the moves it made in the run.
constexpr double kRunHours = 48, kCrossingShare = 1.5;
// How far the forecast's point estimate of the crossing and its slope may be from the truth, as a
// share of it: each row's estimate has a spread of about 4 % here, so 15 % is over three of them.
// Of the rows' 90 % intervals, at least this share holds the truth (each misses one time in ten).
constexpr double kEstimateShare = 0.15, kSlopeShare = 0.10, kIntervalsHolding = 0.8;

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
    cfg.driftPercentPerKMoves = kWearPctPerKMoves;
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

    // A row's moves come in random order among all the device's moves, so its j-th of n moves is
    // about the device's (j + 1) / n * all-th. Each row's base time, known from the device's rule:
    // every move's travel time taken back by the wear of its place, to the nearest whole step. A
    // row whose moves start from different places (the origin's) has no one base and is left out.
    // A row's limit: its median once the device has made kCrossingShare times its moves so far,
    // which the row reaches kCrossingShare - 1 times its own moves after its last.
    const double deviceMoves = double(device.device().moveCount());
    const double wearAtEnd = kWearPctPerKMoves / 100.0 * deviceMoves / 1000.0;
    const rundata::MoveTable &table = f.run->table();
    run::Criteria criteria;
    criteria.given = true;
    QStringList forecastRows;
    QHash<QString, double> crossingShare;
    for (int i = 0; i < table.rowCount(); ++i) {
        const rundata::MoveRow &row = table.row(i);
        if (row.travel.size() < forecast::kMinMoves)
            continue;
        std::set<long long> steps;
        const double n = double(row.travel.size());
        for (std::size_t j = 0; j < row.travel.size(); ++j) {
            const double grown = 1.0 + wearAtEnd * double(j + 1) / n;
            steps.insert(std::llround((double(row.travel[j]) * 1000.0 / grown - kBaseMs) / kStepMs));
        }
        if (steps.size() != 1)
            continue;
        const double baseS = (kBaseMs + double(*steps.begin()) * kStepMs) / 1000.0;
        // To the millisecond, as a criteria file gives it (and the report's plot labels it).
        const double limitS = std::round(baseS * (1.0 + wearAtEnd * kCrossingShare) * 1000.0) / 1000.0;
        criteria.moves[row.name].medianMaxS = limitS;
        // The share of the device's moves so far at which the row's median reaches it.
        crossingShare[row.name] = (limitS / baseS - 1.0) / wearAtEnd;
        forecastRows << row.name;
    }
    QVERIFY2(forecastRows.size() >= 3, qPrintable(forecastRows.join(QStringLiteral(", "))));
    f.run->setCriteria(criteria);

    const run::Judged &judged = f.run->judged();
    const QByteArray scrape = f.remote->server().metricsBytes();
    const QJsonObject page = QJsonDocument::fromJson(f.remote->server().rowsBytes()).object();
    const QJsonArray pageRows = page[QStringLiteral("rows")].toArray();
    const QJsonArray pageForecasts = page[QStringLiteral("forecasts")].toArray();
    int checked = 0, holding = 0;
    for (std::size_t i = 0; i < judged.rows.size(); ++i) {
        const run::RowResult &r = judged.rows[i];
        if (!forecastRows.contains(r.name))
            continue;
        const forecast::Forecast &fc = r.forecast;
        QVERIFY2(fc.state == forecast::State::Crossing, qPrintable(r.name + forecast::forecastText(fc)));
        QCOMPARE(fc.key, forecast::Key::Median);
        const double n = double(table.row(int(i)).travel.size());
        const double truthMoves = (crossingShare.value(r.name) - 1.0) * n;
        const QString said = QStringLiteral("%1: %2 (%3), truth %4 moves ahead")
                                 .arg(r.name, forecast::forecastText(fc), forecast::slopeText(fc))
                                 .arg(truthMoves, 0, 'f', 0);
        if (fc.lowMoves <= truthMoves && truthMoves <= fc.highMoves)
            ++holding;
        else
            qInfo("%s", qPrintable(said));
        QVERIFY2(std::fabs(fc.crossingMoves - truthMoves) <= kEstimateShare * truthMoves, qPrintable(said));
        // The slope per 1000 of the row's moves, as a share of its first travel time: the device's
        // wear for as many of its own moves.
        const double wearPerKRowMoves = kWearPctPerKMoves * deviceMoves / n;
        QVERIFY2(std::fabs(fc.slopePctPerKMoves / wearPerKRowMoves - 1.0) < kSlopeShare, qPrintable(said));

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
    QVERIFY2(holding >= kIntervalsHolding * checked,
             qPrintable(QStringLiteral("%1 of %2").arg(holding).arg(checked)));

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
