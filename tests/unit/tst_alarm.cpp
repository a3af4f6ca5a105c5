// Alarm lines for every range of codes, and the seconds text of travel times.
#include "journal/timetext.h"
#include "rundata/alarmline.h"

#include <QTest>

#include <limits>

// Each _data function fills the rows for the test of the same name, and Qt Test runs that test
// once per row. The table test has no rows, as it sweeps the whole range of codes itself.
class TestAlarm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void alarmLineNamesTheCode_data();
    void alarmLineNamesTheCode();
    void theTableNamesExactlyTheCodesWithAMeaning();
    void secondsHaveTwoIntegerDigitsAndTwoRoundedDecimals_data();
    void secondsHaveTwoIntegerDigitsAndTwoRoundedDecimals();
};

void TestAlarm::alarmLineNamesTheCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("line");
    // Builds the whole expected line from the code and its text: four blanks, then both in
    // parentheses, so code 8 expects "    (8 = 정의되지 않은 코드)".
    const auto row = [](const char *name, int code, const char *description) {
        QTest::newRow(name) << code
                            << QStringLiteral("    (%1 = %2)").arg(code).arg(QString::fromUtf8(description));
    };
    row("code 0 is undefined", 0, "정의되지 않은 코드");
    row("code 2 is undefined", 2, "정의되지 않은 코드");
    // The blank at the end of the text belongs to the expected line, which therefore closes with "
    // )".
    row("code 3 plate restart, blank before the parenthesis", 3, "플레이트 재시작 이상 ");
    row("code 4 bad command", 4, "잘못된 명령 수신 ");
    row("code 5 drive communication", 5, "모터 구동 내부 통신 이상");
    row("code 6 ball plate", 6, "Ball Plate 제어이상 ");
    row("code 7 ball plate", 7, "Ball Plate 제어이상 ");
    row("code 8 is undefined", 8, "정의되지 않은 코드");
    row("code 10 is undefined", 10, "정의되지 않은 코드");
    // Within a group of 15 codes the expected motors follow the bits of the position: 11 is the
    // 1st (motor 1), 14 the 4th (binary 0100, motor 3) and 25 the 15th (binary 1111, all four).
    row("code 11 first low limit", 11, "1번 모터 Low Limit센서이상");
    row("code 14 uses motor row 4", 14, "3번 모터 위치 Low Limit센서이상");
    row("code 25 last low limit", 25, "1번, 2번, 3번, 4번 모터 Low Limit센서이상");
    row("code 26 is undefined", 26, "정의되지 않은 코드");
    row("code 30 is undefined", 30, "정의되지 않은 코드");
    row("code 31 high limit", 31, "1번 모터 High Limit센서이상");
    row("code 45 high limit", 45, "1번, 2번, 3번, 4번 모터 High Limit센서이상");
    row("code 46 is undefined", 46, "정의되지 않은 코드");
    row("code 55 uses name row 4", 55, "1번, 3번 모터 비교센서 이상");
    row("code 72 uses name row 6", 72, "2번 모터 비교센서 통신 이상");
    row("code 90 is undefined", 90, "정의되지 않은 코드");
    row("code 105 cable", 105, "1번, 2번, 3번, 4번 모터 모터 케이블 단선");
    row("code 106 is undefined", 106, "정의되지 않은 코드");
    row("code 115 uses name row 3", 115, "1번, 3번 모터 비교센서 이상");
    row("code 133 uses name row 5", 133, "1번, 2번 모터 비교센서 통신 이상");
    row("code 158 origin sensor", 158, "4번 모터 원점센서 이상");
    row("code 185 motor operation", 185, "1번, 2번, 3번, 4번 모터 모터동작이상");
    row("code 186 is undefined", 186, "정의되지 않은 코드");
    row("code 200 is undefined", 200, "정의되지 않은 코드");
    row("code 201 first overload", 201, "1번 모터 모터과부하이상");
    row("code 215 last overload", 215, "1번, 2번, 3번, 4번 모터 모터과부하이상");
    row("code 216 is undefined", 216, "정의되지 않은 코드");
    row("code 255 is undefined", 255, "정의되지 않은 코드");
    row("negative code is undefined", -1, "정의되지 않은 코드");
    // A lookup that subtracted a group's first code before checking the range would overflow on
    // this value.
    row("lowest code is undefined", std::numeric_limits<qint32>::min(), "정의되지 않은 코드");
}

void TestAlarm::alarmLineNamesTheCode() {
    QFETCH(int, code);
    QFETCH(QString, line);
    QCOMPARE(rundata::alarmLine(code), line);
}

void TestAlarm::theTableNamesExactlyTheCodesWithAMeaning() {
    // Every code up to well past the last group (215), ascending and without a gap or an extra.
    std::vector<qint32> meaningful;
    // Codes are collected in ascending order, so comparing the vectors checks the order of
    // alarmCodes() as well as its contents.
    for (qint32 code = -5; code <= 1000; ++code)
        if (rundata::alarmText(code) != QStringLiteral("정의되지 않은 코드"))
            meaningful.push_back(code);
    QCOMPARE(rundata::alarmCodes(), meaningful);
    // Five single codes, 3 to 7, and ten groups of 15 make 155.
    QCOMPARE(rundata::alarmCodes().size(), std::size_t(5 + 10 * 15));
}

void TestAlarm::secondsHaveTwoIntegerDigitsAndTwoRoundedDecimals_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "00.00";
    QTest::newRow("half a second") << 0.5 << "00.50";
    QTest::newRow("1.5 s") << 1.5 << "01.50";
    QTest::newRow("2.5 s") << 2.5 << "02.50";
    QTest::newRow("rounds down") << 3.004 << "03.00";
    // Rounding has to come before the integer digits are laid out, or the carry from .996 would be
    // lost.
    QTest::newRow("rounds up into the next second") << 9.996 << "10.00";
    // 0.125 is exact in binary, so this is a true tie; rounding half to even would give 00.12
    // instead.
    QTest::newRow("exact tie goes up") << 0.125 << "00.13";
    // Two integer digits are a minimum: larger values keep all of theirs.
    QTest::newRow("three integer digits") << 123.456 << "123.46";
}

void TestAlarm::secondsHaveTwoIntegerDigitsAndTwoRoundedDecimals() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(journal::secondsText(seconds), text);
}

// No application object is created, so the functions tested here must work without one.
QTEST_APPLESS_MAIN(TestAlarm)
#include "tst_alarm.moc"
