// The compact store of journal lines: the time stamp that begins a line is kept as a number only
// when it reads back byte for byte, lines cost a few bytes beyond their text, and clearing gives
// the memory back.
#include "journalview/linestore.h"

#include <QTest>

using journalview::LineStore;

class TestLineStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timeStampIsPackedOnlyWhenItReadsBackTheSame_data();
    void timeStampIsPackedOnlyWhenItReadsBackTheSame();
    void aMillionJournalLinesTakeLittleMoreThanTheirText();
};

void TestLineStore::timeStampIsPackedOnlyWhenItReadsBackTheSame_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("packed");
    QTest::newRow("first second of 2000") << "2000-01-01 00:00:00 x" << true;
    QTest::newRow("leap day") << "2024-02-29 12:34:56 " << true;
    QTest::newRow("last second of a year") << "2026-12-31 23:59:59 end" << true;
    QTest::newRow("late in the range") << "2135-12-31 23:59:59 " << true;
    QTest::newRow("beyond the range") << "2137-01-01 00:00:00 " << false;
    QTest::newRow("before 2000") << "1999-12-31 23:59:59 " << false;
    QTest::newRow("no such day") << "2023-02-29 10:00:00 " << false;
    QTest::newRow("month 13") << "2024-13-01 10:00:00 " << false;
    QTest::newRow("hour 24") << "2024-01-01 24:00:00 " << false;
    QTest::newRow("leap second") << "2024-06-30 23:59:60 " << false;
    QTest::newRow("no blank after it") << "2024-01-01 10:00:00x" << false;
    QTest::newRow("too short") << "2024-01-01 10:00:00" << false;
    QTest::newRow("other digits") << QStringLiteral("2024-01-01 10:00:0\u0661 ") << false;
    QTest::newRow("four blanks of an alarm line") << "    (23 = 3번 모터 이상)" << false;
}

void TestLineStore::timeStampIsPackedOnlyWhenItReadsBackTheSame() {
    QFETCH(QString, text);
    QFETCH(bool, packed);
    const quint32 stamp = journalview::packStamp(text);
    QCOMPARE(stamp != 0, packed);
    if (packed) {
        char16_t back[kTimeStampLength];
        journalview::formatStamp(stamp, back);
        QCOMPARE(QString::fromUtf16(back, kTimeStampLength), text.left(kTimeStampLength));
    }
    LineStore store;
    store.append(text);
    QCOMPARE(store.line(0), text);
    QCOMPARE(store.lineLength(0), text.size());
}

void TestLineStore::aMillionJournalLinesTakeLittleMoreThanTheirText() {
    // 53 characters, 45 bytes of UTF-8 after its time stamp.
    const QString line = QStringLiteral("2024-03-05 14:07:09 모션(12, 12, 7, 0) 이동 완료(01.23 sec)");
    LineStore store;
    for (int i = 0; i < 1000000; ++i)
        store.append(line);
    QCOMPARE(store.count(), 1000000);
    QCOMPARE(store.line(999999), line);
    QCOMPARE(store.characterCount(), 1000000 * (line.size() + 1) - 1);
    QCOMPARE(store.lineAt(store.lineStart(654321) + 3), 654321);
    // Text, an end offset and a stamp a line, and the spare room of the block being filled.
    QVERIFY2(store.byteSize() < 1000000 * (45 + 8) * 11 / 10, qPrintable(QString::number(store.byteSize())));
    store.clear();
    QCOMPARE(store.count(), 0);
    QCOMPARE(store.byteSize(), 0);
    QCOMPARE(store.characterCount(), 0);
}

QTEST_MAIN(TestLineStore)
#include "tst_linestore.moc"
