// The word a double click picks in a journal line: values held together by their marks come
// whole, a mark that ends a value stays out, blanks and brackets are words of their own.
#include "journalview/wordspan.h"

#include <QTest>

// Each data row gives journalview::wordAt a line and a click column, and the test cuts the
// returned span, its end exclusive, out of that line to compare the text.
class TestWordSpan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wordHoldsTheValueUnderTheClick_data();
    void wordHoldsTheValueUnderTheClick();
};

void TestWordSpan::wordHoldsTheValueUnderTheClick_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("word");
    // Columns are UTF-16 indexes from 0: the date fills 0 to 9, the time 11 to 18, the Korean word
    // 20 and 21, the travel time 41 to 45. Changing this text shifts the columns of the rows that
    // use it.
    const QString move = QStringLiteral("2026-12-16 10:00:05 모션(3, 2, 7, 0) 이동 완료(01.23 sec)");
    QTest::newRow("a date from its middle") << move << 6 << "2026-12-16";
    QTest::newRow("a time from its last digit") << move << 18 << "10:00:05";
    QTest::newRow("a time from its colon") << move << 13 << "10:00:05";
    QTest::newRow("a Korean word before a bracket") << move << 20 << "모션";
    QTest::newRow("a bracket alone") << move << 22 << "(";
    QTest::newRow("a digit between commas") << move << 26 << "2";
    QTest::newRow("a travel time") << move << 45 << "01.23";
    // size() is 51, one past the closing bracket at 50, so no character stands at this column.
    QTest::newRow("the line's end takes its last character") << move << int(move.size()) << ")";
    QTest::newRow("a run of blanks") << QStringLiteral("    (23 = 3번 모터 이상)") << 2 << "    ";
    QTest::newRow("digits and a Korean letter") << QStringLiteral("    (23 = 3번 모터 이상)") << 10 << "3번";
    // The colon at 5 has a blank behind it, unlike the colons inside 10:00:05, which stay in the
    // word.
    QTest::newRow("a mark that ends a value stays out") << QStringLiteral("at 12: done") << 3 << "12";
    QTest::newRow("a name with underscores")
        << QStringLiteral("log M260305_140709_2.TXT") << 8 << "M260305_140709_2.TXT";
    // The character takes units 2 and 3; column 3 is its second half, so the span must reach back
    // to 2.
    QTest::newRow("a character beyond the BMP") << QStringLiteral("a \U0001F600 b") << 3 << "\U0001F600";
    QTest::newRow("an empty line") << QString() << 0 << "";
}

void TestWordSpan::wordHoldsTheValueUnderTheClick() {
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(QString, word);
    const journalview::WordSpan span = journalview::wordAt(line, column);
    QCOMPARE(line.mid(span.start, span.end - span.start), word);
}

QTEST_APPLESS_MAIN(TestWordSpan)
#include "tst_wordspan.moc"
