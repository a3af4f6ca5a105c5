// What serving the status page costs the program: the CPU time of the window's thread (where the
// server runs beside the window and the serial port) while a self test runs against the simulated
// controller on a pseudo-terminal, without a viewer and with one viewer polling at the page's
// rate (2 s) and at ten times it (200 ms); the viewer is a thread of its own, as a browser is a
// process of its own, and is not counted. Also the time one answer of each route takes.
//
// --quick: shorter periods.
#include "benchutil.h"

#include "remote/remoteview.h"
#include "remote/scrape.h"
#include "sim/demo.h"

#include <QApplication>

#include <cstdio>

namespace {

// The window thread's CPU over ms of real time, in percent of one core.
double corePercent(int ms) {
    const double cpu0 = bench::threadCpuSeconds();
    const auto t0 = bench::Clock::now();
    bench::runFor(ms);
    return 100.0 * (bench::threadCpuSeconds() - cpu0) / bench::secondsSince(t0);
}

} // namespace

int main(int argc, char **argv) {
    bench::prepareApplication();
    QApplication app(argc, argv);
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    const int periodMs = quick ? 5000 : 30000;

    QString path, error;
    std::unique_ptr<QObject> demo = sim::startDemoController(&path, &error);
    if (!demo) {
        std::fprintf(stderr, "no simulated controller: %s\n", qPrintable(error));
        return 1;
    }
    bench::LiveWindow lw({path}, false);
    TFmMain *w = lw.w.get();
    w->show();
    w->CommPSearch();
    w->Bt_ComOpenClick(w->Bt_ComOpen);
    w->Tmr_MRun->setEnabled(true);
    if (!w->VaComm1->Active()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    remote::RemoteView *view = lw.features.remote;
    w->Bt_SelfStr1Click(w->Bt_SelfStr1);
    bench::runFor(3000); // the test under way, a few moves in the table

    bench::heading("Status page: CPU of the window's thread during a self test");
    const double idle = corePercent(periodMs);
    bench::figure("  not served", idle, "% of a core");
    if (!view->server().start(QHostAddress::LocalHost, 0, &error)) {
        std::fprintf(stderr, "cannot serve: %s\n", qPrintable(error));
        return 1;
    }
    bench::figure("  served, no viewer", corePercent(periodMs), "% of a core");
    for (int every : {2000, 200}) {
        bench::PagePoller viewer(view->server().port(), view->server().token(), every);
        const double p = corePercent(periodMs);
        const QString note = QStringLiteral("%1 answers; added %2 % of a core%3")
                                 .arg(viewer.answers())
                                 .arg(p - idle, 0, 'f', 2)
                                 .arg(every == 2000 ? QStringLiteral(" (target: at most 1 %)") : QString());
        const QByteArray name = QStringLiteral("  one viewer polling every %1 ms").arg(every).toUtf8();
        bench::figure(name.constData(), p, "% of a core", note);
    }

    bench::heading("Status page: the answer of each route, built on the window's thread");
    remote::StatusServer &server = view->server();
    const int n = quick ? 200 : 2000;
    const struct {
        const char *name;
        std::function<QByteArray()> build;
    } routes[] = {
        {"  /api/status", [&] { return server.statusBytes(); }},
        {"  /api/rows", [&] { return server.rowsBytes(); }},
        {"  /api/journal (the travel-time list)", [&] { return server.journalBytes(1, 0); }},
        {"  /metrics", [&] { return server.metricsBytes(); }},
        {"  /api/plot.svg (drawn again)",
         [&] {
             server.invalidatePlot();
             return server.plotBytes();
         }},
    };
    for (const auto &r : routes) {
        qsizetype bytes = 0;
        const auto t0 = bench::Clock::now();
        for (int i = 0; i < n; ++i)
            bytes = r.build().size();
        bench::figure(r.name, bench::secondsSince(t0) / n * 1e6, "us",
                      QStringLiteral("%1 bytes, %2 moves").arg(bytes).arg(w->_Loop_Cnt));
    }

    // A long run's scrape: 200 rows of 1,000 moves each. A later scrape counts only the moves that
    // came since the one before and works out again only the rows they changed: about ten in the
    // 15 s between a lab's scrapes, and, at worst, one in every row.
    bench::heading("Lab scrape (/metrics) of a bench with 200 rows, built on the window's thread");
    rundata::MoveTable table;
    int added = 0;
    const auto addMoves = [&table, &added](int n) {
        for (int k = 0; k < n; ++k, ++added) {
            MoveRecord r;
            const int row = added % 200;
            r.name = QStringLiteral("모션 %1-%2 R").arg(row / 5 + 1).arg(row % 5 + 1);
            r.travelSeconds = 0.8 + 0.001 * ((added * 7) % 300);
            table.add(r);
        }
    };
    addMoves(200 * 1000);
    remote::TravelCounts counts;
    remote::PageFacts facts;
    facts.alarmCodes[55] = 3;
    run::Criteria criteria;
    criteria.given = true;
    criteria.defaults.medianMaxS = 1.5;
    const auto scrape = [&] {
        return remote::scrapeBytes(RunSnapshot(), facts, remote::ScrapeInfo(), table, counts, criteria)
            .size();
    };
    auto t0 = bench::Clock::now();
    qsizetype bytes = scrape();
    bench::figure("  first scrape (200,000 moves counted)", bench::secondsSince(t0) * 1e3, "ms",
                  QStringLiteral("%1 bytes").arg(bytes));
    const int scrapes = quick ? 20 : 200;
    for (int fresh : {10, 200}) {
        t0 = bench::Clock::now();
        for (int i = 0; i < scrapes; ++i) {
            addMoves(fresh);
            bytes = scrape();
        }
        const QByteArray name = QStringLiteral("  each later scrape, %1 new moves").arg(fresh).toUtf8();
        bench::figure(name.constData(), bench::secondsSince(t0) / scrapes * 1e3, "ms",
                      QStringLiteral("%1 bytes; target: at most 2 ms").arg(bytes));
    }
    return 0;
}
