// Claiming the run's log name: a name that a running program holds is passed over for its next
// numbered form, a name nobody holds is taken as it is (an old file of that name is appended to),
// and a lock left by a program that has ended blocks nothing.
#include "journal/logclaim.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

class TestLogClaim : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void heldNamesArePassedOverInOrder();
    void oldFileWithoutARunningOwnerKeepsItsName();
    void lockOfAnEndedProgramIsTakenOver();
};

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
    // What a program that crashed leaves behind: a lock naming a process that no longer runs.
    QFile stale(dir.filePath(QStringLiteral(".") + base + QStringLiteral(".TXT.lock")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("2147483600\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    QString name;
    auto lock = journal::claimLogName(dir.path(), base, &name);
    QVERIFY(lock);
    QCOMPARE(name, base);
}

QTEST_MAIN(TestLogClaim)
#include "tst_logclaim.moc"
