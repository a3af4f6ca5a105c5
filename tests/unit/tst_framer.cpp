// Reassembling reply frames from byte chunks, and what each frame means once decoded.
#include "link/decoder.h"
#include "link/framer.h"
#include "support/bytes.h"

#include <QTest>

// The protocol's names must live beside the POSIX API: a namespace named like one of its
// functions (link, read, write) would not compile here.
#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace {
struct FramerRun {
    QList<QByteArray> frames;
    QByteArray buffer;
};

FramerRun feed(const QList<QByteArray> &chunks) {
    FramerRun run;
    for (const QByteArray &chunk : chunks) {
        wire::Framer framer(run.buffer, chunk);
        QByteArray frame;
        while (framer.next(frame))
            run.frames << frame;
    }
    return run;
}

// The decoder's verdict as lines in the order the window applies them.
QStringList describe(const wire::DecodedReply &d, const QByteArray &input) {
    static const char *const boxNames[] = {"", "SPVer", "BPVer", "SPState", "BPState", "LPState"};
    QStringList lines;
    if (d.frame != input)
        lines << QStringLiteral("frame ") + QString::fromLatin1(d.frame.toHex(' '));
    if (d.stop == wire::StopMeasurement::BeforePost)
        lines << QStringLiteral("stop");
    if (d.setsMotion)
        lines << QStringLiteral("motion ") + QString::fromLatin1(d.motion.toHex(' '));
    for (const wire::ReplyEffect &e : d.effects) {
        if (e.box != wire::ReplyBox::None)
            lines << QStringLiteral("box ") + QLatin1String(boxNames[int(e.box)]) + QLatin1Char(' ') +
                         e.boxText;
        if (e.flag != wire::ReplyFlag::None)
            lines << QStringLiteral("flag ") + QLatin1Char(char(e.flag));
        lines << QStringLiteral("post %1 %2 ").arg(e.kind).arg(e.code) + e.text;
    }
    if (d.stop == wire::StopMeasurement::AfterPost)
        lines << QStringLiteral("stop");
    return lines;
}
} // namespace

class TestFramer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chunksAreCutIntoFramesWhateverTheirSplit_data();
    void chunksAreCutIntoFramesWhateverTheirSplit();
    void frameIsWrittenOverTheCallersBuffers();
    void frameIsDecodedByItsLengthAndLetters_data();
    void frameIsDecodedByItsLengthAndLetters();
};

void TestFramer::chunksAreCutIntoFramesWhateverTheirSplit_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QByteArray>("buffer");
    const QByteArray runOf1024(1024, 'a');

    QTest::newRow("split frame decodes when its last byte arrives")
        << QList<QByteArray>{"SC", "E"} << QList<QByteArray>{"SCE"} << QByteArray();
    QTest::newRow("two frames in one chunk")
        << QList<QByteArray>{"SCESIE"} << QList<QByteArray>{"SCE", "SIE"} << QByteArray();
    QTest::newRow("second S restarts the frame")
        << QList<QByteArray>{"SXSCE"} << QList<QByteArray>{"SCE"} << QByteArray();
    QTest::newRow("power-on notice, then a lone E")
        << QList<QByteArray>{"SP", "E"} << QList<QByteArray>{"SP", "E"} << QByteArray();
    QTest::newRow("P later in the frame is an ordinary byte")
        << QList<QByteArray>{"SAPE"} << QList<QByteArray>{"SAPE"} << QByteArray();
    QTest::newRow("bytes without a leading S still end at E")
        << QList<QByteArray>{"xyE"} << QList<QByteArray>{"xyE"} << QByteArray();
    QTest::newRow("unfinished frame waits in the buffer")
        << QList<QByteArray>{bytes({'S', 'V', 23})} << QList<QByteArray>{} << bytes({'S', 'V', 23});
    QTest::newRow("E inside a body cuts the frame short")
        << QList<QByteArray>{bytes({'S', 'V', 23, 5, 69, 12, 'B', 'E'})}
        << QList<QByteArray>{bytes({'S', 'V', 23, 5, 'E'}), bytes({12, 'B', 'E'})} << QByteArray();
    QTest::newRow("full buffer holds 1025 bytes")
        << QList<QByteArray>{"S" + runOf1024} << QList<QByteArray>{} << "S" + runOf1024;
    QTest::newRow("longest frame that fits") << QList<QByteArray>{"S" + runOf1024 + "E"}
                                             << QList<QByteArray>{"S" + runOf1024 + "E"} << QByteArray();
    QTest::newRow("one byte more and only the E is left")
        << QList<QByteArray>{"S" + runOf1024 + "aE"} << QList<QByteArray>{"E"} << QByteArray();
    QTest::newRow("byte that finds the buffer full is dropped with it")
        << QList<QByteArray>{"S" + runOf1024, "b", "cE"} << QList<QByteArray>{"cE"} << QByteArray();
    QTest::newRow("long run keeps its tail after each overflow")
        << QList<QByteArray>{"S" + QByteArray(3000, 'a') + "E"}
        << QList<QByteArray>{QByteArray(3000 - 1024 - 1 - 1025 - 1, 'a') + "E"} << QByteArray();
    QTest::newRow("P at an overflowing buffer is dropped too")
        << QList<QByteArray>{"S" + runOf1024 + "PqE"} << QList<QByteArray>{"qE"} << QByteArray();
}

void TestFramer::chunksAreCutIntoFramesWhateverTheirSplit() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QByteArray, buffer);

    const FramerRun asGiven = feed(chunks);
    QCOMPARE(asGiven.frames, frames);
    QCOMPARE(asGiven.buffer, buffer);

    // The same bytes one at a time give the same frames.
    QList<QByteArray> single;
    for (const QByteArray &chunk : chunks)
        for (char c : chunk)
            single << QByteArray(1, c);
    const FramerRun oneByOne = feed(single);
    QCOMPARE(oneByOne.frames, frames);
    QCOMPARE(oneByOne.buffer, buffer);
}

void TestFramer::frameIsWrittenOverTheCallersBuffers() {
    QByteArray buffer("SV");
    QByteArray frame("old frame");
    const QByteArray chunk = bytes({23, 'E', 'S', 'C'});
    wire::Framer framer(buffer, chunk);
    QVERIFY(framer.next(frame));
    QCOMPARE(frame, bytes({'S', 'V', 23, 'E'}));
    QCOMPARE(buffer, QByteArray());
    QVERIFY(!framer.next(frame));
    QCOMPARE(frame, bytes({'S', 'V', 23, 'E'}));
    QCOMPARE(buffer, QByteArray("SC"));
}

void TestFramer::frameIsDecodedByItsLengthAndLetters_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("effects");

    QTest::newRow("power-on notice") << QByteArray("SP") << QStringList{"post 0 0 T 플레이트 전원 On"};
    QTest::newRow("port-search reply")
        << QByteArray("SCE") << QStringList{"flag C", "post 1 0 T 통신포트 응답"};
    QTest::newRow("origin-1 reply stops the measurement before its post")
        << QByteArray("SIE")
        << QStringList{"stop", "motion 31 31 37 52 30", "flag I", "post 2 0 T 1원점 완료"};
    QTest::newRow("overload released")
        << QByteArray("SFE") << QStringList{"flag F", "post 1 0 T 과부하 해제"};
    QTest::newRow("unknown three-byte reply") << QByteArray("SXE") << QStringList{};
    QTest::newRow("lone E") << QByteArray("E") << QStringList{};
    QTest::newRow("two bytes other than SP") << QByteArray("SE") << QStringList{};
    QTest::newRow("no leading S") << QByteArray("xyE") << QStringList{};
    QTest::newRow("four bytes") << QByteArray("SAPE") << QStringList{};
    QTest::newRow("no leading S, long") << QByteArray("xROxBE") << QStringList{};

    QTest::newRow("version of the BP board") << bytes({'S', 'V', 23, 5, 7, 12, 'B', 'E'})
                                             << QStringList{"box BPVer 2023-5-7 버전 1.2", "flag V",
                                                            "post 1 0 BP 빌드날짜 2023-5-7 버전 1.2", "stop"};
    QTest::newRow("board R counts as BP") << bytes({'S', 'V', 24, 12, 31, 7, 'R', 'E'})
                                          << QStringList{"box BPVer 2024-12-31 버전 7", "flag V",
                                                         "post 1 0 BP 빌드날짜 2024-12-31 버전 7", "stop"};
    QTest::newRow("board L counts as BP, three-digit version")
        << bytes({'S', 'V', 23, 1, 2, 123, 'L', 'E'})
        << QStringList{"box BPVer 2023-1-2 버전 123", "flag V", "post 1 0 BP 빌드날짜 2023-1-2 버전 123",
                       "stop"};
    QTest::newRow("any other board is SP") << bytes({'S', 'V', 23, 5, 7, 12, 'X', 'E'})
                                           << QStringList{"box SPVer 2023-5-7 버전 1.2", "flag V",
                                                          "post 1 0 SP 빌드날짜 2023-5-7 버전 1.2", "stop"};
    QTest::newRow("five-byte version frame reads its E as the day")
        << bytes({'S', 'V', 23, 5, 'E'})
        << QStringList{"box SPVer 2023-5-69 버전 0", "flag V", "post 1 0 SP 빌드날짜 2023-5-69 버전 0",
                       "stop"};

    QTest::newRow("BP state normal") << bytes({'S', 'R', 'O', 0, 'B', 'E'})
                                     << QStringList{"box BPState 정상", "flag A", "post 1 0 T BP State: 정상",
                                                    "stop"};
    QTest::newRow("alarm on another board is SP")
        << bytes({'S', 'L', 'O', 21, 'Q', 'E'})
        << QStringList{"box SPState 21", "flag A", "post 1 21 T SP State: 21", "stop"};
    QTest::newRow("LP state, alarm 255")
        << bytes({'S', 'R', 'O', 255, 'L', 'E'})
        << QStringList{"box LPState 255", "flag A", "post 1 255 T LP State: 255", "stop"};

    QTest::newRow("motion reply") << bytes({'S', 12, 12, 7, 'R', '0', 'E'})
                                  << QStringList{"motion 0c 0c 07 52 30", "flag M",
                                                 "post 2 0 T 모션(12, 12, 7, 0) 이동 완료", "stop"};
    QTest::newRow("motion reply, left side, flag 1")
        << bytes({'S', 2, 12, 12, 'L', '1', 'E'})
        << QStringList{"motion 02 0c 0c 4c 31", "flag M", "post 2 0 T 모션(2, 12, 12, 1) 이동 완료", "stop"};
    QTest::newRow("flag byte x reads 0")
        << bytes({'S', 8, 8, 7, 'R', 'x', 'E'})
        << QStringList{"frame 53 08 08 07 52 30 45", "motion 08 08 07 52 30", "flag M",
                       "post 2 0 T 모션(8, 8, 7, 0) 이동 완료", "stop"};
    QTest::newRow("flag byte 0x32 reads 0")
        << bytes({'S', 8, 8, 7, 'L', 0x32, 'E'})
        << QStringList{"frame 53 08 08 07 4c 30 45", "motion 08 08 07 4c 30", "flag M",
                       "post 2 0 T 모션(8, 8, 7, 0) 이동 완료", "stop"};
    QTest::newRow("six bytes are too short for a motion")
        << bytes({'S', 8, 8, 7, 'R', 'E'}) << QStringList{"stop"};
    QTest::newRow("state and motion in one frame") << bytes({'S', 'R', 'O', 0, 'R', '1', 'E'})
                                                   << QStringList{"motion 52 4f 00 52 31",
                                                                  "box SPState 정상",
                                                                  "flag A",
                                                                  "post 1 0 T SP State: 정상",
                                                                  "flag M",
                                                                  "post 2 0 T 모션(82, 79, 0, 1) 이동 완료",
                                                                  "stop"};
    QTest::newRow("unrecognised five bytes only stop the measurement")
        << QByteArray("SQQQE") << QStringList{"stop"};
}

void TestFramer::frameIsDecodedByItsLengthAndLetters() {
    QFETCH(QByteArray, frame);
    QFETCH(QStringList, effects);
    const wire::DecodedReply d = wire::decodeReply(frame, QStringLiteral("T "));
    QCOMPARE(describe(d, frame), effects);
    QCOMPARE(d.recognised(), effects.join(' ').contains(QLatin1String("post")));
}

QTEST_APPLESS_MAIN(TestFramer)
#include "tst_framer.moc"
