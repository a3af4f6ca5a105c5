// What the statistics window shows: the live run as it stands, its moves from "초기화" on while
// the verdict stays the whole run's, or a past run with criteria of its own.
#include "stats/shownrun.h"

#include <QTest>

class TestShownRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void liveRunIsReadNotCopied();
    void viewFromResetShowsNewMovesAndTheWholeRunsVerdict();
    void pastRunHasItsOwnCriteria();
};

namespace {
constexpr qint64 kStart = 1'800'000'000'000;

MoveRecord origin(MoveRecord::Outcome outcome, double at) {
    MoveRecord r;
    r.kind = rundata::MoveKind::Origin1;
    r.name = QStringLiteral("1원점");
    r.outcome = outcome;
    r.travelSeconds = outcome == MoveRecord::Outcome::Done ? 1.0 : 0.0;
    r.sinceStartSeconds = at;
    r.writtenMs = kStart + qint64(at * 1000);
    return r;
}

run::Criteria noTimeouts() {
    run::Criteria c;
    QString error;
    run::parseCriteria(R"({"default": {"timeouts_max": 0}})", &c, &error);
    return c;
}

// A move the live run takes, and the window's view with it.
void add(run::RunState &live, stats::ShownRun &shown, const MoveRecord &r) {
    live.addMove(r);
    shown.take(r);
}
} // namespace

void TestShownRun::liveRunIsReadNotCopied() {
    run::RunState live(kStart);
    stats::ShownRun shown;
    QCOMPARE(shown.table().moves(), quint64(0));
    shown.showLive(&live);
    add(live, shown, origin(MoveRecord::Outcome::Done, 2));
    QCOMPARE(&shown.table(), &live.table());
    QCOMPARE(&shown.judged(), &live.judged());
    QCOMPARE(shown.originMs(), double(kStart));
    QVERIFY(!shown.viewSinceMs());
}

void TestShownRun::viewFromResetShowsNewMovesAndTheWholeRunsVerdict() {
    run::RunState live(kStart);
    live.setCriteria(noTimeouts());
    stats::ShownRun shown;
    shown.showLive(&live);
    add(live, shown, origin(MoveRecord::Outcome::Timeout, 1));
    QCOMPARE(int(shown.runVerdict()), int(run::Verdict::Fail));
    shown.startView(kStart + 5000);
    QCOMPARE(shown.viewSinceMs().value_or(0), kStart + 5000);
    QCOMPARE(shown.table().moves(), quint64(0));
    add(live, shown, origin(MoveRecord::Outcome::Done, 6));
    // The view's own row passes; the run, with its earlier time-out, still fails.
    QCOMPARE(shown.table().moves(), quint64(1));
    QCOMPARE(int(shown.judged().rows.at(0).judgement.verdict), int(run::Verdict::Pass));
    QCOMPARE(int(shown.runVerdict()), int(run::Verdict::Fail));
    QCOMPARE(live.moves(), quint64(2));
    // The clock and criteria stay the run's.
    QCOMPARE(shown.originMs(), double(kStart));
    QCOMPARE(shown.criteria(), live.criteria());
}

void TestShownRun::pastRunHasItsOwnCriteria() {
    auto file = std::make_unique<run::RunFile>();
    file->table.add(origin(MoveRecord::Outcome::Timeout, 1));
    file->originMs = 42;
    stats::ShownRun shown;
    shown.showFile(std::move(file));
    QCOMPARE(int(shown.runVerdict()), int(run::Verdict::None));
    shown.setCriteria(noTimeouts());
    QCOMPARE(int(shown.runVerdict()), int(run::Verdict::Fail));
    QCOMPARE(shown.originMs(), 42.0);
    // No "초기화" for a past run.
    shown.startView(kStart);
    QVERIFY(!shown.viewSinceMs());
    QCOMPARE(shown.table().moves(), quint64(1));
}

QTEST_APPLESS_MAIN(TestShownRun)
#include "tst_shownrun.moc"
