// The worker that runs tasks off the window's thread: their order, and a newer task with a key
// taking the place of the one still waiting.
#include "platform/worker.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QStringList>
#include <QTest>

class TestWorker : public QObject {
    Q_OBJECT
private slots:
    void tasksAreHandedBackInTheOrderGiven();
    void aNewerTaskTakesTheWaitingPlaceOfItsKey();
};

namespace {
// Gives a task that names itself as its result, appended to results when handed back.
void give(platform::Worker &w, const QString &key, const QString &name, QStringList *results) {
    w.run<QString>(
        key, [name] { return name; }, [results](const QString &r) { results->append(r); });
}

// Gives a task that holds the worker's thread until gate is released.
void hold(platform::Worker &w, QSemaphore &gate, QStringList *results) {
    w.run<QString>(
        QString(),
        [&gate] {
            gate.acquire();
            return QStringLiteral("held");
        },
        [results](const QString &r) { results->append(r); });
}
} // namespace

void TestWorker::tasksAreHandedBackInTheOrderGiven() {
    QSemaphore gate;
    QStringList results;
    platform::Worker w;
    // A failed check returns early: the held task must still end, or the worker's end waits for it.
    const auto open = qScopeGuard([&gate] { gate.release(); });
    hold(w, gate, &results);
    give(w, QString(), QStringLiteral("a"), &results);
    give(w, QString(), QStringLiteral("b"), &results);
    give(w, QString(), QStringLiteral("c"), &results);
    QCOMPARE(w.pending(), 4);
    gate.release();
    QVERIFY(w.wait(10000));
    QCOMPARE(results, (QStringList{"held", "a", "b", "c"}));
    QCOMPARE(w.pending(), 0);
}

void TestWorker::aNewerTaskTakesTheWaitingPlaceOfItsKey() {
    QSemaphore gate;
    QStringList results;
    platform::Worker w;
    // A failed check returns early: the held task must still end, or the worker's end waits for it.
    const auto open = qScopeGuard([&gate] { gate.release(); });
    hold(w, gate, &results);
    give(w, QStringLiteral("report"), QStringLiteral("report 1"), &results);
    give(w, QStringLiteral("file"), QStringLiteral("file 1"), &results);
    give(w, QString(), QStringLiteral("no key"), &results);
    // Not the last one given: it still replaces the waiting report, in its place.
    give(w, QStringLiteral("report"), QStringLiteral("report 2"), &results);
    give(w, QStringLiteral("file"), QStringLiteral("file 2"), &results);
    QCOMPARE(w.pending(), 4);
    gate.release();
    QVERIFY(w.wait(10000));
    QCOMPARE(results, (QStringList{"held", "report 2", "file 2", "no key"}));
}

QTEST_GUILESS_MAIN(TestWorker)
#include "tst_worker.moc"
