// The order in which ports are listed and searched.
#include "link/portlist.h"

#include <QTest>

// Runs wire::orderPortNames over lists of reported names and compares the whole result, so both
// the order and the names left out count. The naming style decides how names are read and is
// passed through the table as an int.
class TestPortList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void portsAreOrderedByTheirNumber_data();
    void portsAreOrderedByTheirNumber();
};

void TestPortList::portsAreOrderedByTheirNumber_data() {
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<int>("naming");
    QTest::addColumn<QStringList>("expected");
    // Numbers are compared as numbers; as text, COM10 would come before COM2.
    QTest::newRow("COM10, COM2, COM1") << QStringList{"COM10", "COM2", "COM1"} << int(PortNaming::Com)
                                       << QStringList{"COM1", "COM2", "COM10"};
    // COMX has no number and still stays in the list, ahead of the lowest number.
    QTest::newRow("name without number first")
        << QStringList{"COM3", "COMX", "COM1"} << int(PortNaming::Com) << QStringList{"COMX", "COM1", "COM3"};
    // Three of the four names are dropped, not moved to the end, so the result can be shorter than
    // the input.
    QTest::newRow("only COM names, case-sensitive")
        << QStringList{"LPT1", "com4", "COM2", "\\Device\\Serial0"} << int(PortNaming::Com)
        << QStringList{"COM2"};
    // The exchange sort never swaps equal numbers with each other, but a swap with a smaller one
    // can carry one past its equal.
    QTest::newRow("exchange sort with equal numbers")
        << QStringList{"COM07", "COM7", "COM1"} << int(PortNaming::Com)
        << QStringList{"COM1", "COM7", "COM07"};
    QTest::newRow("none") << QStringList{} << int(PortNaming::Com) << QStringList{};
    // Only the trailing number counts: ttyACM0, ttyS1, ttyUSB2, ttyUSB10 follow 0, 1, 2, 10
    // whatever the driver's name.
    QTest::newRow("device paths by trailing number")
        << QStringList{"/dev/ttyUSB10", "/dev/ttyS1", "/dev/ttyUSB2", "/dev/ttyACM0"} << int(PortNaming::Path)
        << QStringList{"/dev/ttyACM0", "/dev/ttyS1", "/dev/ttyUSB2", "/dev/ttyUSB10"};
    // Path naming filters nothing here: even a path outside /dev is kept, and comes first for want
    // of a number.
    QTest::newRow("path without number first")
        << QStringList{"/dev/pts/3", "/tmp/plate"} << int(PortNaming::Path)
        << QStringList{"/tmp/plate", "/dev/pts/3"};
}

void TestPortList::portsAreOrderedByTheirNumber() {
    QFETCH(QStringList, reported);
    QFETCH(int, naming);
    QFETCH(QStringList, expected);
    QCOMPARE(wire::orderPortNames(reported, PortNaming(naming)), expected);
}

QTEST_APPLESS_MAIN(TestPortList)
#include "tst_portlist.moc"
