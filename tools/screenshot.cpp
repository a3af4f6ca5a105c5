// Renders the main window offscreen to PNG files, for the README and the technicians' guide. The
// window is driven as an operator would drive it, against the in-process simulated controller
// on virtual time, so that a scene of minutes takes no wall time.
//   morvik_screenshot SCENE OUT.png [WxH]     SCENE: connected, selftest, alarm, stats
//   morvik_screenshot report OUT.pdf          the report a self test leaves (pdftoppm renders it)
// With WxH the window is on a screen of that size, fitted into it as at start-up.
#include "main/fmmain.h"
#include "main/journalwidth.h"
#include "main/windowfit.h"
#include "report/reporter.h"
#include "sim/fakeportcontroller.h"
#include "stats/statswindow.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace {

const QString kPortName = QStringLiteral("/dev/ttyUSB0");

// The window of the window tests, on the fake port with the simulated controller behind it.
struct Bench {
    Bench(sim::DeviceConfig config, bool fitScreen)
        : f({kPortName}, true, platform::PortNaming::Path), w(f.w),
          controller(*f.port, *f.clock, kPortName, config) {
        w->resize(windowfit::kDesignedSize);
        fitJournalWidth(*w);
        if (fitScreen)
            windowfit::fitToScreen(*w);
        // The start timer's tick searches the ports and finds the controller.
        advance(2000);
    }

    // Lets ms of virtual time pass, painting on the way as the real event loop would.
    void advance(qint64 ms) {
        for (qint64 done = 0; done < ms; done += 100) {
            f.advance(100);
            QApplication::processEvents();
        }
    }
    // On to a moment between two commands of a test: the last one done, the next not yet sent.
    void betweenCommands() {
        for (int i = 0; i < 600 && w->Tmr_Over->Enabled(); ++i)
            advance(100);
    }
    // A click and the time the reply takes.
    void click(void (TFmMain::*handler)(QObject *), QObject *button, qint64 ms = 3000) {
        (w.get()->*handler)(button);
        advance(ms);
    }

    WindowFixture f;
    std::unique_ptr<TFmMain> &w;
    sim::FakePortController controller;
    // The window the picture is of, when it is not the main window.
    QWidget *shotOf = nullptr;
};

// Each scene drives the window and says whether it shows what the picture is meant to show, so
// that a change elsewhere cannot quietly turn a picture of the guide into a wrong one.

// Versions and states read, a few moves by hand: what a technician sees after the first checks.
bool connected(Bench &b) {
    TFmMain &w = *b.w;
    b.click(&TFmMain::Bt_VerClick, w.Bt_Ver);
    b.click(&TFmMain::Bt_StateClick, w.Bt_State);
    b.click(&TFmMain::Bt_Org1Click, w.Bt_Org1);
    b.click(&TFmMain::Bt_Mot01Click, w.Bt_Mot05);
    b.click(&TFmMain::Bt_Mot01Click, w.Bt_Mot12);
    b.click(&TFmMain::Bt_Ctr01Click, w.Bt_Ctr02);
    b.click(&TFmMain::Bt_Org1Click, w.Bt_Bal);
    return w.Memo_Time->lineCount() >= 10 && !w.Ed_BPState->text().isEmpty();
}

// The two-hand device in a split-pattern self test, a few minutes in.
bool selftest(Bench &b) {
    TFmMain &w = *b.w;
    w.Sb_Lp->setChecked(true);
    w.Sb_BpClick(w.Sb_Lp);
    b.click(&TFmMain::Bt_VerClick, w.Bt_Ver);
    b.click(&TFmMain::Bt_StateClick, w.Bt_State);
    w.Cb_SelfRunT->setCurrentIndex(4); // 60 minutes
    w.Cb_SelfRestT->setCurrentIndex(1);
    w.Bt_SelfStr1Click(w.Bt_SelfStr2);
    b.advance(3 * 60 * 1000 + 37 * 1000);
    b.betweenCommands();
    return w._SelfTest_Mode == 4 && !w.Ed_LPState->text().isEmpty() && w.Ed_SelfCnt->text().toInt() > 50;
}

// An alarm during a self test with "알람 무시" ticked: the state line and its explanation in the
// status list, and the test going on.
bool alarm(Bench &b) {
    TFmMain &w = *b.w;
    b.click(&TFmMain::Bt_VerClick, w.Bt_Ver);
    b.click(&TFmMain::Bt_StateClick, w.Bt_State);
    w.Bt_SelfStr1Click(w.Bt_SelfStr1);
    b.advance(40 * 1000);
    b.controller.device().alarm(23);
    b.advance(20 * 1000);
    b.controller.device().alarm(205);
    b.advance(25 * 1000);
    b.betweenCommands();
    return w._SelfTest_Mode != 0 && w.Memo_Status->text().contains(QStringLiteral("(205 = "));
}

// The statistics window after half an hour of a self test on a worn device: travel times with
// noise, growing by a few percent, two rows plotted.
bool statistics(Bench &b) {
    TFmMain &w = *b.w;
    b.click(&TFmMain::Bt_VerClick, w.Bt_Ver);
    w.Cb_SelfRunT->setCurrentIndex(4); // 60 minutes
    w.Bt_SelfStr1Click(w.Bt_SelfStr1);
    b.advance(30 * 60 * 1000);
    b.betweenCommands();
    auto *s = w.findChild<stats::StatsWindow *>();
    w.Bt_Stats->click();
    s->resize(900, 640);
    QApplication::processEvents();
    s->refresh();
    // The two rows with the most moves.
    QList<std::pair<std::size_t, QString>> rows;
    for (int i = 0; i < s->table().rowCount(); ++i)
        rows.append({s->table().row(i).travel.size(), s->table().row(i).name});
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    if (rows.size() < 2)
        return false;
    s->selectRows({rows[0].second, rows[1].second});
    QApplication::processEvents();
    s->refresh();
    b.shotOf = s;
    return rows[0].first >= rundata::kDriftMinimum;
}

// The report an hour of self test on a worn two-hand device leaves when it is stopped: judged by
// criteria that one row misses, with an alarm and the device number.
bool reportScene(Bench &b) {
    TFmMain &w = *b.w;
    QApplication::processEvents();
    QTest::mouseClick(w.Sb_Lp, Qt::LeftButton);
    b.click(&TFmMain::Bt_VerClick, w.Bt_Ver);
    auto *reporter = w.findChild<report::Reporter *>();
    reporter->deviceIdBox()->setText(QStringLiteral("PMD-2412-0042"));
    run::Criteria criteria;
    QString error;
    if (!run::parseCriteria(R"({"default": {"median_max_s": 3.0, "p99_max_s": 3.5, "drift_max_pct": 50},
                                   "moves": {"1원점": {"median_max_s": 0.9}}})",
                            &criteria, &error))
        return false;
    w.findChild<stats::StatsWindow *>()->setCriteria(criteria);
    w.CBox_Random->setChecked(true);
    w.Cb_SelfRunT->setCurrentIndex(4); // 60 minutes
    w.Bt_SelfStr1Click(w.Bt_SelfStr1);
    b.advance(25 * 60 * 1000);
    b.controller.device().alarm(131);
    b.advance(35 * 60 * 1000);
    w.Bt_SelfStopClick(w.Bt_SelfStop);
    b.advance(2000);
    return reporter->written() == 1;
}

} // namespace

int main(int argc, char *argv[]) {
    // Offscreen, on a screen of a common bench PC's size (the plugin's own is 800 x 600, smaller
    // than the window), or of the size asked for.
    QSize screenSize(1920, 1080);
    const bool fitScreen = argc == 4;
    if (fitScreen) {
        const QList<QByteArray> wh = QByteArray(argv[3]).split('x');
        screenSize = wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
        if (screenSize.width() < 320 || screenSize.height() < 240) {
            std::fprintf(stderr, "morvik_screenshot: screen size WxH expected, not %s\n", argv[3]);
            return 2;
        }
    }
    QTemporaryFile screens;
    if (!screens.open())
        return 1;
    screens.write(QStringLiteral(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": %1, "height": %2,
                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                      .arg(screenSize.width())
                      .arg(screenSize.height())
                      .toUtf8());
    screens.close();
    // The platform's options are separated by colons: a path with a drive letter cannot be one,
    // and the window then keeps its first size.
    const QString config = QDir().relativeFilePath(screens.fileName());
    qputenv("QT_QPA_PLATFORM", config.contains(QLatin1Char(':'))
                                   ? QByteArray("offscreen")
                                   : "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    struct Scene {
        bool twoHand;
        std::function<bool(Bench &)> play;
        // A device that wears: noise (ms) and growth (% an hour) of its travel times.
        double jitterMs = 0;
        double driftPercentPerHour = 0;
    };
    const std::map<QString, Scene> scenes{
        {QStringLiteral("connected"), {false, connected}},
        {QStringLiteral("selftest"), {true, selftest}},
        {QStringLiteral("alarm"), {false, alarm}},
        {QStringLiteral("stats"), {false, statistics, 40, 20}},
        {QStringLiteral("report"), {true, reportScene, 40, 20}},
    };
    const QStringList args = QApplication::arguments();
    const auto scene = args.size() == 3 || args.size() == 4 ? scenes.find(args.at(1)) : scenes.end();
    if (scene == scenes.end()) {
        std::fprintf(stderr, "usage: morvik_screenshot connected|selftest|alarm|stats OUT.png [WxH]\n"
                             "       morvik_screenshot report OUT.pdf\n");
        return 2;
    }
    sim::DeviceConfig device;
    device.twoHand = scene->second.twoHand;
    device.jitterMs = scene->second.jitterMs;
    device.driftPercentPerHour = scene->second.driftPercentPerHour;
    Bench bench{device, fitScreen};
    if (!bench.w->VaComm1->Active() || !scene->second.play(bench)) {
        std::fprintf(stderr, "morvik_screenshot: the window did not reach the scene %s\n",
                     qUtf8Printable(args.at(1)));
        return 1;
    }
    if (args.at(1) == QLatin1String("report")) {
        const QString written = bench.w->findChild<report::Reporter *>()->paths().pdf;
        QFile::remove(args.at(2));
        if (!QFile::copy(written, args.at(2))) {
            std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(args.at(2)));
            return 1;
        }
        return 0;
    }
    const QPixmap shot = bench.shotOf ? bench.shotOf->grab() : bench.w->grab();
    if (!shot.save(args.at(2))) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(args.at(2)));
        return 1;
    }
    return 0;
}
