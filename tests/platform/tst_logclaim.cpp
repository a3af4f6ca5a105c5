// Claiming the run's log name: a name that a running program holds is passed over for its next
// numbered form, a name nobody holds is taken as it is (an old file of that name is appended to),
// a typed name is claimed exactly or refused, and a lock left by a program that has ended blocks
// nothing and is swept away.
#include "journal/logclaim.h"
#include "journal/lognamerules.h"
#include "support/loglocks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

class TestLogClaim : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numberedFormsFollowTheName_data();
    void numberedFormsFollowTheName();
    void heldNamesArePassedOverInOrder();
    void oldFileWithoutARunningOwnerKeepsItsName();
    void lockOfAnEndedProgramIsTakenOver();
    void typedNameIsClaimedByOneRunAtATime();
    void locksOfEndedProgramsAreSweptAndLiveOnesKept_data();
    void locksOfEndedProgramsAreSweptAndLiveOnesKept();
};

namespace {
QString lockOf(const QTemporaryDir &dir, const QString &name) {
    return logLockPath(dir.path(), name);
}
} // namespace

void TestLogClaim::numberedFormsFollowTheName_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("name");
    QTest::newRow("first form is the name itself") << 1 << QStringLiteral("M261216_070907");
    QTest::newRow("second") << 2 << QStringLiteral("M261216_070907_2");
    QTest::newRow("twelfth") << 12 << QStringLiteral("M261216_070907_12");
}

void TestLogClaim::numberedFormsFollowTheName() {
    QFETCH(int, n);
    QFETCH(QString, name);
    QCOMPARE(journal::numberedLogName(QStringLiteral("M261216_070907"), n), name);
}

void TestLogClaim::heldNamesArePassedOverInOrder() {
    QTemporaryDir dir;
    const QString base = QStringLiteral("M261216_070907");
    QString first, second, third;
    auto a = journal::claimLogName(dir.path(), base, &first);
    auto b = journal::claimLogName(dir.path(), base, &second);
    auto c = journal::claimLogName(dir.path(), base, &third);
    QVERIFY(a && b && c);
    QCOMPARE(first, base);
    QCOMPARE(second, base + QStringLiteral("_2"));
    QCOMPARE(third, base + QStringLiteral("_3"));
    // The first run ends: its name is free again for the next start.
    a.reset();
    QString again;
    auto d = journal::claimLogName(dir.path(), base, &again);
    QCOMPARE(again, base);
}

void TestLogClaim::oldFileWithoutARunningOwnerKeepsItsName() {
    QTemporaryDir dir;
    const QString base = QStringLiteral("M261216_070907");
    QFile old(dir.filePath(base + QStringLiteral(".TXT")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier run\r\n");
    old.close();
    QString name;
    auto lock = journal::claimLogName(dir.path(), base, &name);
    QVERIFY(lock);
    QCOMPARE(name, base);
}

void TestLogClaim::lockOfAnEndedProgramIsTakenOver() {
    QTemporaryDir dir;
    const QString base = QStringLiteral("M261216_070907");
    QVERIFY(writeStaleLogLock(lockOf(dir, base)));
    QString name;
    auto lock = journal::claimLogName(dir.path(), base, &name);
    QVERIFY(lock);
    QCOMPARE(name, base);
}

void TestLogClaim::typedNameIsClaimedByOneRunAtATime() {
    QTemporaryDir dir;
    const QString typed = QStringLiteral("SN0123");
    journal::NameClaim first = journal::NameClaim::Held, second = journal::NameClaim::Claimed;
    auto a = journal::claimExactLogName(dir.path(), typed, &first);
    auto b = journal::claimExactLogName(dir.path(), typed, &second);
    QCOMPARE(first, journal::NameClaim::Claimed);
    QVERIFY(a);
    // The second run is refused the name, not given a numbered form of it.
    QCOMPARE(second, journal::NameClaim::Held);
    QVERIFY(!b);
    a.reset();
    b = journal::claimExactLogName(dir.path(), typed, &second);
    QCOMPARE(second, journal::NameClaim::Claimed);
    QVERIFY(b);
}

void TestLogClaim::locksOfEndedProgramsAreSweptAndLiveOnesKept_data() {
    QTest::addColumn<bool>("typed"); // the claim that finds them: a typed name, else a start-up name
    QTest::newRow("found by the start-up claim") << false;
    QTest::newRow("found by claiming a typed name") << true;
}

void TestLogClaim::locksOfEndedProgramsAreSweptAndLiveOnesKept() {
    QFETCH(bool, typed);
    QTemporaryDir dir;
    const QStringList crashed{QStringLiteral("M261215_080000"), QStringLiteral("M261215_080000_2"),
                              QStringLiteral("Run01")};
    for (const QString &name : crashed)
        QVERIFY(writeStaleLogLock(lockOf(dir, name)));
    QLockFile running(lockOf(dir, QStringLiteral("M261216_060000")));
    QVERIFY(running.tryLock(0));
    // A lock being written this moment by a program that is starting: no owner in it yet.
    QFile starting(lockOf(dir, QStringLiteral("M261216_070000")));
    QVERIFY(starting.open(QIODevice::WriteOnly));
    starting.close();
    QFile log(dir.filePath(QStringLiteral("M261215_080000.TXT")));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.close();

    QString name;
    std::unique_ptr<QLockFile> held;
    if (typed) {
        journal::NameClaim outcome = journal::NameClaim::Held;
        held = journal::claimExactLogName(dir.path(), QStringLiteral("SN0123"), &outcome);
        name = QStringLiteral("SN0123");
    } else {
        held = journal::claimLogName(dir.path(), QStringLiteral("M261216_070907"), &name);
    }
    QVERIFY(held);
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList kept{QStringLiteral(".") + name + QStringLiteral(".TXT.lock"),
                     QStringLiteral(".M261216_060000.TXT.lock"), QStringLiteral(".M261216_070000.TXT.lock"),
                     QStringLiteral("M261215_080000.TXT")};
    kept.sort();
    QCOMPARE(left, kept);
}

QTEST_MAIN(TestLogClaim)
#include "tst_logclaim.moc"
