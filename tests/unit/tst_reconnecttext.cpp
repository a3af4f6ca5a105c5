// The texts of the opt-in reconnection that carry a value: an outage's length as the operator
// reads it, and the journal line that says the port is back.
#include "reconnect/reconnecttext.h"

#include <QTest>

class TestReconnectText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outageTextsReadAsTheOperatorExpects_data();
    void outageTextsReadAsTheOperatorExpects();
};

void TestReconnectText::outageTextsReadAsTheOperatorExpects_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("under a second") << qint64(380) << QStringLiteral("0.4초");
    QTest::newRow("seconds") << qint64(12340) << QStringLiteral("12.3초");
    QTest::newRow("just under a minute rounds to a minute") << qint64(59960) << QStringLiteral("1분 00초");
    QTest::newRow("minutes") << qint64(185000) << QStringLiteral("3분 05초");
    QTest::newRow("hours") << qint64(7385000) << QStringLiteral("2시간 03분 05초");
}

void TestReconnectText::outageTextsReadAsTheOperatorExpects() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(reconnect::downtimeText(ms), text);
    QCOMPARE(reconnect::backLine(QStringLiteral("2026-12-16 07:09:07 "), QStringLiteral("/dev/ttyUSB0"), ms),
             QStringLiteral("2026-12-16 07:09:07 통신 재연결 : /dev/ttyUSB0 (끊긴 시간 ") + text +
                 QStringLiteral(")"));
}

QTEST_GUILESS_MAIN(TestReconnectText)
#include "tst_reconnecttext.moc"
