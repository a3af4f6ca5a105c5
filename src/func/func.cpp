/*
 * Supplies constant tables and shared mutable state to the rest of the program, with a few
 * stateless helpers for port names and time stamps. The motion table is reached through PtcTable,
 * either by at(m, s) or by two chained subscripts, and both routes end at the same five bytes. The
 * message arrays with their two indexes, and the path strings, are plain globals with no locking
 * here. timeStampText and timeStampMs are a pair: the second reads back the prefix that the first
 * writes.
 */
#include "func/func.h"

const QString DEF_PROG_Morvik_Title = QStringLiteral("Morvik");
const QString DEF_PROG_Morvik_Ver = QStringLiteral("V1.0");

const qint32 DEF_TimeOut[3] = {15000, 30000, 60000};
const qint32 DEF_SelfRun[9] = {300, 600, 900, 1800, 3600, 7200, 10800, 14400, 18000};
const qint32 DEF_SelfRest[12] = {300, 600, 900, 1200, 1500, 1800, 2100, 2400, 2700, 3000, 3300, 3600};

namespace {
// Stored motion after motion: entry (m, s) is number 5 * (m - 1) + (s - 1).
const char kPtc[100][5] = {
    {8, 8, 7, 'R', '0'},   {9, 9, 7, 'R', '0'},   {10, 10, 7, 'R', '0'},
    {11, 11, 7, 'R', '0'}, {12, 12, 7, 'R', '0'}, // 1
    {7, 8, 7, 'R', '0'},   {7, 9, 7, 'R', '0'},   {7, 10, 7, 'R', '0'},
    {7, 11, 7, 'R', '0'},  {7, 12, 7, 'R', '0'}, // 2
    {6, 8, 7, 'R', '0'},   {5, 9, 7, 'R', '0'},   {4, 10, 7, 'R', '0'},
    {3, 11, 7, 'R', '0'},  {2, 12, 7, 'R', '0'}, // 3
    {6, 7, 7, 'R', '0'},   {5, 7, 7, 'R', '0'},   {4, 7, 7, 'R', '0'},
    {3, 7, 7, 'R', '0'},   {2, 7, 7, 'R', '0'}, // 4
    {6, 6, 7, 'R', '0'},   {5, 5, 7, 'R', '0'},   {4, 4, 7, 'R', '0'},
    {3, 3, 7, 'R', '0'},   {2, 2, 7, 'R', '0'}, // 5
    {7, 6, 7, 'R', '0'},   {7, 5, 7, 'R', '0'},   {7, 4, 7, 'R', '0'},
    {7, 3, 7, 'R', '0'},   {7, 2, 7, 'R', '0'}, // 6
    {8, 6, 7, 'R', '0'},   {9, 5, 7, 'R', '0'},   {10, 4, 7, 'R', '0'},
    {11, 3, 7, 'R', '0'},  {12, 2, 7, 'R', '0'}, // 7
    {8, 7, 7, 'R', '0'},   {9, 7, 7, 'R', '0'},   {10, 7, 7, 'R', '0'},
    {11, 7, 7, 'R', '0'},  {12, 7, 7, 'R', '0'}, // 8
    {6, 8, 5, 'R', '0'},   {5, 9, 3, 'R', '0'},   {4, 10, 6, 'R', '1'},
    {3, 11, 4, 'R', '1'},  {2, 12, 2, 'R', '1'}, // 9
    {8, 6, 9, 'R', '0'},   {9, 5, 11, 'R', '0'},  {10, 4, 8, 'R', '1'},
    {11, 3, 10, 'R', '1'}, {12, 2, 12, 'R', '1'}, // 10
    {7, 7, 9, 'R', '0'},   {7, 7, 11, 'R', '0'},  {7, 7, 8, 'R', '1'},
    {7, 7, 10, 'R', '1'},  {7, 7, 12, 'R', '1'}, // 11
    {7, 7, 5, 'R', '0'},   {7, 7, 3, 'R', '0'},   {7, 7, 6, 'R', '1'},
    {7, 7, 4, 'R', '1'},   {7, 7, 2, 'R', '1'}, // 12
    {8, 6, 9, 'R', '0'},   {9, 5, 11, 'R', '0'},  {10, 4, 8, 'R', '1'},
    {11, 3, 10, 'R', '1'}, {12, 2, 12, 'R', '1'}, // 13
    {6, 8, 5, 'R', '0'},   {5, 9, 3, 'R', '0'},   {4, 10, 6, 'R', '1'},
    {3, 11, 4, 'R', '1'},  {2, 12, 2, 'R', '1'}, // 14
    {8, 6, 5, 'L', '0'},   {9, 5, 3, 'L', '0'},   {10, 4, 6, 'L', '1'},
    {11, 3, 4, 'L', '1'},  {12, 2, 2, 'L', '1'}, // 15
    {6, 8, 9, 'L', '0'},   {5, 9, 11, 'L', '0'},  {4, 10, 8, 'L', '1'},
    {3, 11, 10, 'L', '1'}, {2, 12, 12, 'L', '1'}, // 16
    {7, 7, 9, 'L', '0'},   {7, 7, 11, 'L', '0'},  {7, 7, 8, 'L', '1'},
    {7, 7, 10, 'L', '1'},  {7, 7, 12, 'L', '1'}, // 17
    {7, 7, 5, 'L', '0'},   {7, 7, 3, 'L', '0'},   {7, 7, 6, 'L', '1'},
    {7, 7, 4, 'L', '1'},   {7, 7, 2, 'L', '1'}, // 18
    {6, 8, 9, 'L', '0'},   {5, 9, 11, 'L', '0'},  {4, 10, 8, 'L', '0'},
    {3, 11, 10, 'L', '0'}, {2, 12, 12, 'L', '0'}, // 19
    {8, 6, 5, 'L', '0'},   {9, 5, 3, 'L', '0'},   {10, 4, 6, 'L', '1'},
    {11, 3, 4, 'L', '1'},  {12, 2, 2, 'L', '1'}, // 20
};
} // namespace

// Both indexes count from 1, and the caller must keep them in range because Q_ASSERT vanishes in
// builds without assertions. at(3, 2) takes entry 5 * 2 + 1 = 11, which is {5, 9, 7, 'R', '0'}.
QByteArray PtcTable::at(int m, int s) const {
    Q_ASSERT(m >= 1 && m <= 20 && s >= 1 && s <= 5);
    // The length must be given: an entry has no terminating zero, so a length-seeking constructor
    // would run on into the next entries.
    return QByteArray(kPtc[5 * (m - 1) + (s - 1)], 5);
}

QByteArray PtcTable::Row::operator[](int s) const {
    Q_ASSERT(s >= 1 && s <= 5);
    return QByteArray(codes[s - 1], 5);
}

// The Row only points at the first of the motion's five entries. That storage is static, so a Row
// may outlive the expression that made it.
PtcTable::Row PtcTable::operator[](int m) const {
    Q_ASSERT(m >= 1 && m <= 20);
    return Row{&kPtc[5 * (m - 1)]};
}

const PtcTable DEF_PTC_Table;

// The index is a bit mask, with bit 0 for motor 1 up to bit 3 for motor 4: 11 = 1 + 2 + 8 names
// motors 1, 2 and 4. Reordering entries breaks this.
const QString DEF_Alarm_Motor[16] = {
    QString(),
    QStringLiteral("1번 모터"),
    QStringLiteral("2번 모터"),
    QStringLiteral("1번, 2번 모터"),
    QStringLiteral("3번 모터 위치"),
    QStringLiteral("1번, 3번 모터"),
    QStringLiteral("2번, 3번 모터"),
    QStringLiteral("1번, 2번, 3번 모터"),
    QStringLiteral("4번 모터"),
    QStringLiteral("1번, 4번 모터"),
    QStringLiteral("2번, 4번 모터"),
    QStringLiteral("1번, 2번, 4번 모터"),
    QStringLiteral("3번, 4번 모터"),
    QStringLiteral("1번, 3번, 4번 모터"),
    QStringLiteral("2번, 3번, 4번 모터"),
    QStringLiteral("1번, 2번, 3번, 4번 모터"),
};

// Each text starts with a space, so it can follow another text directly. Codes 3 and 4 share one
// text, as do 5 and 6, so a text does not identify its code.
const QString DEF_Alarm_Name[11] = {
    QStringLiteral(" "),
    QStringLiteral(" Low Limit센서이상"),
    QStringLiteral(" High Limit센서이상"),
    QStringLiteral(" 비교센서 이상"),
    QStringLiteral(" 비교센서 이상"),
    QStringLiteral(" 비교센서 통신 이상"),
    QStringLiteral(" 비교센서 통신 이상"),
    QStringLiteral(" 모터동작이상"),
    QStringLiteral(" 모터 케이블 단선"),
    QStringLiteral(" 원점센서 이상"),
    QStringLiteral(" 모터과부하이상"),
};

// Both indexes start equal, at 1. The extra array element makes DEF_Msg_Size itself a valid index.
qint32 _Msg_Head_Inx = 1;
qint32 _Msg_Tail_Inx = 1;
qint32 _Msg_Kind[DEF_Msg_Size + 1] = {};
qint32 _Msg_Code[DEF_Msg_Size + 1] = {};
QString _Msg_Buff[DEF_Msg_Size + 1];

QString _ROOT_DIR;
QString _LOG_DIR;
QString _LOG_FILE;

// The first three characters are dropped unchecked: "COM12" gives 12, while "COM" alone gives -1.
qint32 _StrToPortNum(const QString &name) {
    if (name.size() <= 3)
        return -1;
    // The standard conversion: an optional sign, then decimal digits, nothing else.
    const QString rest = name.mid(3);
    // Checked by hand because toInt also accepts surrounding white space, which must be refused
    // here.
    for (int i = 0; i < rest.size(); ++i) {
        const QChar c = rest.at(i);
        const bool sign = i == 0 && (c == u'+' || c == u'-');
        if (!sign && (c < u'0' || c > u'9'))
            return -1;
    }
    // Still fails for a lone sign or a number beyond 32 bits, such as 2147483648.
    bool ok = false;
    const qint32 n = rest.toInt(&ok, 10);
    return ok ? n : -1;
}

// The trailing space is part of the stamp, and timeStampMs requires it. Milliseconds are dropped.
QString timeStampText(const QDateTime &when) {
    return when.toString(QStringLiteral("yyyy-MM-dd ")) + when.toString(QStringLiteral("HH:mm:ss "));
}

// Returns -1 for a line without a valid stamp. Real results are whole seconds, so they cannot
// collide with -1.
qint64 timeStampMs(const QString &line) {
    if (line.size() < kTimeStampLength || line.at(kTimeStampLength - 1) != QLatin1Char(' '))
        return -1;
    // The text carries no zone, so it is read as local time. An impossible date such as 2026-02-30
    // comes out invalid.
    const QDateTime t =
        QDateTime::fromString(line.left(kTimeStampLength - 1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t.isValid() ? t.toMSecsSinceEpoch() : -1;
}
