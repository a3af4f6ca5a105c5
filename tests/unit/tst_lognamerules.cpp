// The rules of the log file's name: the numbered forms that follow a start-up name another
// running program holds.
#include "journal/lognamerules.h"

#include <QTest>

class TestLogNameRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numberedFormsFollowTheName_data();
    void numberedFormsFollowTheName();
};

void TestLogNameRules::numberedFormsFollowTheName_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("name");
    QTest::newRow("first form is the name itself") << 1 << QStringLiteral("M261216_070907");
    QTest::newRow("second") << 2 << QStringLiteral("M261216_070907_2");
    QTest::newRow("twelfth") << 12 << QStringLiteral("M261216_070907_12");
}

void TestLogNameRules::numberedFormsFollowTheName() {
    QFETCH(int, n);
    QFETCH(QString, name);
    QCOMPARE(journal::numberedLogName(QStringLiteral("M261216_070907"), n), name);
}

QTEST_GUILESS_MAIN(TestLogNameRules)
#include "tst_lognamerules.moc"
