// Shared constants, tables and process-wide globals of Morvik, and the port-name rule.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Program title and version; joined they form the caption prefix "Morvik(V1.0)".
extern const QString DEF_PROG_Morvik_Title;
extern const QString DEF_PROG_Morvik_Ver;

constexpr qint32 DEF_PortSearch_TmrOver = 1000; // ms the port search waits for one port
constexpr qint32 DEF_Msg_Size = 100;            // slots of the message ring
constexpr qint32 DEF_1Sec_Delay = 1;
constexpr qint32 DEF_2Sec_Delay = 2;

// Reply time-outs in ms, indexed by the item of the time-out list ("15", "30", "60" s).
extern const qint32 DEF_TimeOut[3];
// Self-test run periods in s, indexed by the item of the run-period list (minutes).
extern const qint32 DEF_SelfRun[9];
// Self-test rest periods in s, indexed by the item of the rest-period list (minutes).
extern const qint32 DEF_SelfRest[12];

// Motion codes of the self test: DEF_PTC_Table[m][s] for motion m = 1..20 and step s = 1..5,
// five raw bytes each (Po1, Po2, Po3 as values, side letter, flag character). Row and column 0
// are unused so that the indices read as the motion and step numbers.
class PtcTable {
public:
    QByteArray at(int m, int s) const;
    struct Row {
        const char (*codes)[5];
        QByteArray operator[](int s) const;
    };
    Row operator[](int m) const;
};
extern const PtcTable DEF_PTC_Table;

// Motor sets by bit mask (bit 0 motor 1 … bit 3 motor 4), indices 0..15.
extern const QString DEF_Alarm_Motor[16];
// Kinds of fault, indices 0..10, each beginning with one blank.
extern const QString DEF_Alarm_Name[11];

// The message ring: slots 1..DEF_Msg_Size (index 0 is unused).
extern qint32 _Msg_Head_Inx;
extern qint32 _Msg_Tail_Inx;
extern qint32 _Msg_Kind[DEF_Msg_Size + 1];
extern qint32 _Msg_Code[DEF_Msg_Size + 1];
extern QString _Msg_Buff[DEF_Msg_Size + 1];

extern QString _ROOT_DIR; // folder of the program, no trailing separator
extern QString _LOG_DIR;  // _ROOT_DIR + "Log" (or the per-user fallback)
extern QString _LOG_FILE; // base name of the log file, without folder and ".TXT"

// The number in a port name such as "COM7": everything after the first three characters,
// read as a whole as a decimal integer; -1 when that fails or the name is too short.
qint32 _StrToPortNum(const QString &name);

// The journal time stamp of a moment: "YYYY-MM-DD HH:MM:SS " (local date and time, each part
// ending in one blank), kTimeStampLength characters.
QString timeStampText(const QDateTime &when);
constexpr qsizetype kTimeStampLength = 20;
// The moment of the stamp a journal line begins with, in ms since the epoch (local time); -1 when
// the line does not begin with one.
qint64 timeStampMs(const QString &line);

// How port names read: COM names ("COM7") on Windows, device paths ("/dev/ttyUSB0") elsewhere.
enum class PortNaming { Com, Path };
