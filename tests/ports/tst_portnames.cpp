// Which device each COM name stands for, in device folders made of links to
// pseudo-terminals, and what the system folder tells of it.

#include "TestSupport.h"
#include "ports/PortNames.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
// "COM5=ttyUSB0" for each port found: the number, and the folder entry that
// gave it its device.
QStringList resolved(const DeviceFolder &devices)
{
    QStringList list;
    // Each entry pairs the port's number with the folder entry it came from, relative to the
    // folder. A link therefore shows under its own name, as in "COM3=com3", and not under the
    // pseudo-terminal it leads to. The entries come in the order that ports() gives.
    for (const PortInfo &info : PortNames(devices.places()).ports())
        list << QStringLiteral("%1=%2").arg(info.portName(), QDir(devices.path()).relativeFilePath(info.name));
    return list;
}
// The place on the USB bus that the test's system folder gives the adapter
// behind `device` (DeviceFolder::describe files it under its minor number).
QString usbPlace(const QString &device)
{
    // The braces zero-fill the struct, so st_rdev starts at 0.
    struct stat st {};
    ::stat(QFile::encodeName(device).constData(), &st);
    // The place is "1-" followed by the minor number of the device, so a pseudo-terminal with
    // minor 3 gives "1-3".
    return QStringLiteral("1-%1").arg(minor(st.st_rdev));
}
}  // namespace

// Data-driven tests of PortNames, built over a DeviceFolder of pseudo-terminals and links.
class PortNamesTest : public QObject
{
    Q_OBJECT

private slots:
    void ports_followTheNamingRule_data();
    void ports_followTheNamingRule();
    void ports_standForTheDeviceBehindTheirLinks();
    void ports_tellWhatTheSystemKnowsOfTheAdapter();
    void ports_withoutHardwareAreNoPorts();
    void naturalOrder_countsNumbersAsNumbers_data();
    void naturalOrder_countsNumbersAsNumbers();
};

void PortNamesTest::ports_followTheNamingRule_data()
{
    // Entries of the device folder: "name" is a pseudo-terminal,
    // "name>target" a link to another entry.
    QTest::addColumn<QStringList>("entries");
    // Each row lists the expected "COMn=entry" strings in the order ports() gives them, not in the
    // order the entries were added.
    QTest::addColumn<QStringList>("ports");
    QTest::newRow("nothing") << QStringList{} << QStringList{};
    QTest::newRow("only ttyUSB0") << QStringList{"ttyUSB0"} << QStringList{"COM5=ttyUSB0"};
    // ttyS0 takes built-in number COM1. The adapters then number from COM5 in natural order, so
    // ttyACM0 gets COM5 before ttyUSB1 gets COM6.
    QTest::newRow("ttyS0, ttyUSB1 and ttyACM0")
        << QStringList{"ttyS0", "ttyUSB1", "ttyACM0"} << QStringList{"COM1=ttyS0", "COM5=ttyACM0", "COM6=ttyUSB1"};
    QTest::newRow("com3 links to ttyUSB0, which gets no second number")
        << QStringList{"ttyUSB0", "com3>ttyUSB0"} << QStringList{"COM3=com3"};
    // com3 claims ttyUSB0, so ttyUSB0 gets no adapter number of its own, and ttyUSB1 takes the
    // first adapter number, COM5.
    QTest::newRow("com3 links to ttyUSB0; ttyUSB1 takes COM5")
        << QStringList{"ttyUSB0", "ttyUSB1", "com3>ttyUSB0"} << QStringList{"COM3=com3", "COM5=ttyUSB1"};
    // Adapters get COM5 to COM9 only, so ttyUSB5, the sixth, gets nothing. The rows are added in
    // reverse to show that sorting, not folder order, decides the numbers.
    QTest::newRow("six adapters, five numbers")
        << QStringList{"ttyUSB5", "ttyUSB4", "ttyUSB3", "ttyUSB2", "ttyUSB1", "ttyUSB0"}
        << QStringList{"COM5=ttyUSB0", "COM6=ttyUSB1", "COM7=ttyUSB2", "COM8=ttyUSB3", "COM9=ttyUSB4"};
    QTest::newRow("names in natural order") << QStringList{"ttyUSB10", "ttyUSB2", "ttyACM1"}
                                            << QStringList{"COM5=ttyACM1", "COM6=ttyUSB2", "COM7=ttyUSB10"};
    // The USB place in the by-path name decides the order: usb-0:1 leads to ttyUSB1, which takes
    // COM5, before usb-0:2 leads to ttyUSB0, which takes COM6.
    QTest::newRow("by-path names order the adapters")
        << QStringList{"ttyUSB0", "ttyUSB1", "serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0>ttyUSB1",
                       "serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0>ttyUSB0"}
        << QStringList{"COM5=ttyUSB1", "COM6=ttyUSB0"};
    // ttyUSB1 has a by-path name and comes first at COM5. ttyACM0 and ttyUSB0 have none and follow
    // in natural order.
    QTest::newRow("by-path names first, then the others by name")
        << QStringList{"ttyACM0", "ttyUSB0", "ttyUSB1", "serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0>ttyUSB1"}
        << QStringList{"COM5=ttyUSB1", "COM6=ttyACM0", "COM7=ttyUSB0"};
    // com5 holds COM5 itself and claims ttyUSB0, so the remaining adapter, ttyACM0, starts at
    // COM6.
    QTest::newRow("com5 takes COM5; the adapters go on at COM6")
        << QStringList{"ttyACM0", "ttyUSB0", "com5>ttyUSB0"} << QStringList{"COM5=com5", "COM6=ttyACM0"};
    QTest::newRow("a link to a built-in port") << QStringList{"ttyS0", "com7>ttyS0"} << QStringList{"COM7=com7"};
    // ttyS1 would be COM2 by the built-in rule, but the link com2 reserves that number. com2
    // itself leads to no device, so no port results at all.
    QTest::newRow("a link that leads nowhere still wins")
        << QStringList{"ttyS1", "com2>nothing"} << QStringList{};
    QTest::newRow("a link to itself is absent too")
        << QStringList{"ttyS2", "com3>com3"} << QStringList{};
    // The looping links resolve to no device and yield no port, while ttyUSB0 keeps its usual
    // COM5.
    QTest::newRow("two links that lead to each other are absent")
        << QStringList{"ttyUSB0", "com3>com4", "com4>com3"} << QStringList{"COM5=ttyUSB0"};
    QTest::newRow("a link into a loop is absent")
        << QStringList{"com6>loop1", "loop1>loop2", "loop2>loop1"} << QStringList{};
    // com12 is past COM9, so it gives no port, yet it still takes ttyUSB0 away from the adapter
    // numbering.
    QTest::newRow("a link beyond COM9 still claims its device")
        << QStringList{"ttyUSB0", "com12>ttyUSB0"} << QStringList{};
    // Built-in numbers stop at COM4, so ttyS4 is left out.
    QTest::newRow("four built-in ports")
        << QStringList{"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyS4"}
        << QStringList{"COM1=ttyS0", "COM2=ttyS1", "COM3=ttyS2", "COM4=ttyS3"};
    // Names that don't fit the known device patterns, or a com name without digits, give no port.
    QTest::newRow("other terminals are no ports") << QStringList{"ttyAMA0", "ttyUSB", "tty1", "comX"}
                                                 << QStringList{};
}

void PortNamesTest::ports_followTheNamingRule()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, ports);
    DeviceFolder devices;
    for (const QString &entry : entries) {
        // A '>' splits a link's name from its target. Only pseudo-terminals are checked for
        // success when they are created.
        const int arrow = entry.indexOf(QLatin1Char('>'));
        if (arrow < 0)
            QVERIFY(devices.addDevice(entry).ok());
        else
            devices.addLink(entry.left(arrow), entry.mid(arrow + 1));
    }
    QCOMPARE(resolved(devices), ports);
}

void PortNamesTest::ports_standForTheDeviceBehindTheirLinks()
{
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    devices.addDevice(QStringLiteral("ttyUSB1"));
    devices.addLink(QStringLiteral("com3"), QStringLiteral("ttyUSB0"));
    // One PortNames is built from the folder's places, and port(n) then looks up a single number.
    const PortNames names(devices.places());
    const std::optional<PortInfo> com3 = names.port(3);
    QVERIFY(com3);
    // The device is the pseudo-terminal behind the link, while name keeps the link's own path in
    // the folder.
    QCOMPARE(com3->device, devices.deviceOf(QStringLiteral("ttyUSB0")));
    QCOMPARE(com3->name, devices.path() + QStringLiteral("/com3"));
    const std::optional<PortInfo> com5 = names.port(5);
    QVERIFY(com5);
    QCOMPARE(com5->device, devices.deviceOf(QStringLiteral("ttyUSB1")));
    QVERIFY(com5->device.startsWith(QStringLiteral("/dev/pts/")));
    // Only two entries resolve, as COM3 and COM5, so the next number asks for a port that isn't
    // there.
    QVERIFY(!names.port(6));
}

void PortNamesTest::ports_tellWhatTheSystemKnowsOfTheAdapter()
{
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    devices.addDevice(QStringLiteral("ttyUSB1"));
    devices.addLink(QStringLiteral("com2"), QStringLiteral("ttyUSB1"));
    // describe writes what the test's system folder tells of each adapter. ttyUSB1 is given no
    // serial number.
    devices.describe(QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
                     QStringLiteral("A50285BI"));
    devices.describe(QStringLiteral("ttyUSB1"), QStringLiteral("USB-Serial Controller"), QStringLiteral("Prolific"),
                     QString());
    const PortNames names(devices.places());
    const std::optional<PortInfo> com5 = names.port(5);
    QVERIFY(com5);
    QCOMPARE(com5->description, QStringLiteral("FT232R USB UART"));
    QCOMPARE(com5->manufacturer, QStringLiteral("FTDI"));
    QCOMPARE(com5->serialNumber, QStringLiteral("A50285BI"));
    // Reached through a link, the device tells the same.
    const std::optional<PortInfo> com2 = names.port(2);
    QVERIFY(com2);
    QCOMPARE(com2->description, QStringLiteral("USB-Serial Controller"));
    QCOMPARE(com2->manufacturer, QStringLiteral("Prolific"));
    QCOMPARE(com2->serialNumber, QString());
    // Where each is plugged in, and what tells it from any other adapter:
    // the serial number where it has one, else that place.
    QCOMPARE(com5->usbPath, usbPlace(devices.deviceOf(QStringLiteral("ttyUSB0"))));
    QCOMPARE(com2->usbPath, usbPlace(devices.deviceOf(QStringLiteral("ttyUSB1"))));
    QCOMPARE(com5->vendorId, QStringLiteral("0403"));
    // With a serial number, identity is "serial:" plus that number.
    QCOMPARE(com5->identity(), QStringLiteral("serial:A50285BI"));
    // Without a serial number, identity falls back to "usb:" plus the USB place.
    QCOMPARE(com2->identity(), QStringLiteral("usb:") + com2->usbPath);

    // A system folder that tells nothing leaves the fields empty.
    DeviceFolder silent;
    silent.addDevice(QStringLiteral("ttyACM0"));
    const std::optional<PortInfo> plain = PortNames(silent.places()).port(5);
    QVERIFY(plain);
    QVERIFY(plain->description.isEmpty() && plain->manufacturer.isEmpty() && plain->serialNumber.isEmpty());
    QVERIFY(plain->usbPath.isEmpty());
    // With neither a serial number nor a USB place, identity falls back to "device:" plus the
    // device path.
    QCOMPARE(plain->identity(), QStringLiteral("device:") + silent.deviceOf(QStringLiteral("ttyACM0")));
}

void PortNamesTest::ports_withoutHardwareAreNoPorts()
{
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyS0"));
    devices.addDevice(QStringLiteral("ttyS1"));
    // ttyS1 is dropped from the list, while ttyS0 keeps COM1.
    devices.markWithoutHardware(QStringLiteral("ttyS1"));
    QCOMPARE(resolved(devices), QStringList{"COM1=ttyS0"});
}

void PortNamesTest::naturalOrder_countsNumbersAsNumbers_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // Text before the digits is compared as text, so "ACM" sorts before "USB" even though 9 is
    // greater than 0.
    QTest::newRow("ACM before USB") << "ttyACM9" << "ttyUSB0";
    QTest::newRow("2 before 10") << "ttyUSB2" << "ttyUSB10";
    // Runs of digits compare by value, so 09 (9) sorts before 10 even though it has the same
    // length.
    QTest::newRow("09 before 10") << "ttyUSB09" << "ttyUSB10";
    QTest::newRow("shorter first") << "ttyUSB" << "ttyUSB0";
    // Numbers inside by-path names also compare by value: 2 sorts before 10 in the middle of the
    // name.
    QTest::newRow("numbers inside names") << "usb-0:2:1.0-port0" << "usb-0:10:1.0-port0";
}

void PortNamesTest::naturalOrder_countsNumbersAsNumbers()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    // Each pair checks that naturalLess is a strict order: a is before b, b is not before a, and
    // nothing is before itself.
    QVERIFY(PortNames::naturalLess(a, b));
    QVERIFY(!PortNames::naturalLess(b, a));
    QVERIFY(!PortNames::naturalLess(a, a));
}

QTEST_MAIN(PortNamesTest)
#include "tst_portnames.moc"
