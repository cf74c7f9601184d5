// Whether a machine is attached at a port, looked at every half second
// without opening anything: a COM port whose device is in the device
// folder, an FTDI chip in the system folder; the identity told with it.

#include "TestSupport.h"
#include "ports/PortPresence.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class PortPresenceTest : public QObject
{
    Q_OBJECT

private slots:
    void followsAMachineAsItComesAndGoes_data();
    void followsAMachineAsItComesAndGoes();
    void anotherDeviceBetweenTwoLooks_isANewMachine();
    void serialDevices_areHeardOfBetweenLooks();
    void aDeviceThatChanges_isToldAsChanged_data();
    void aDeviceThatChanges_isToldAsChanged();
};

void PortPresenceTest::followsAMachineAsItComesAndGoes_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("serial");    // the adapter's serial number, where the system tells one
    QTest::addColumn<QString>("identity");  // "@device": the device behind the port
    QTest::newRow("COM3") << "COM3" << QString() << "@device";
    QTest::newRow("COM3 with a serial number") << "COM3" << "A1B2C3D4" << "serial number A1B2C3D4";
    QTest::newRow("usb") << "usb" << QString() << "FTDI chip 0403:6001 at USB port 1-1";
}

void PortPresenceTest::followsAMachineAsItComesAndGoes()
{
    QFETCH(QString, port);
    QFETCH(QString, serial);
    QFETCH(QString, identity);
    DeviceFolder devices;
    UsbSysfs usb;  // a hub and a mouse, no FTDI chip
    PolledPortPresence presence(devices.places(), usb.sysRoot(), usb.devRoot());
    QStringList events;
    connect(&presence, &PortPresence::appeared, this,
            [&](const QString &p, const QString &id) { events << QStringLiteral("appeared %1 %2").arg(p, id); });
    connect(&presence, &PortPresence::disappeared, this,
            [&](const QString &p) { events << QStringLiteral("disappeared %1").arg(p); });
    // COM5 is never there and is never told of.
    presence.watch({PortSpec::parse(port), PortSpec::com(5)});

    // Attaches a machine and returns the identity it should be told with.
    auto attach = [&]() -> QString {
        if (port == QLatin1String("usb")) {
            usb.addFtdiChip(QStringLiteral("1-1"), 5);
            return identity;
        }
        devices.addPort(3);
        if (!serial.isEmpty())
            devices.describe(QStringLiteral("com3"), QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"), serial);
        return identity == QLatin1String("@device") ? devices.deviceOf(QStringLiteral("com3")) : identity;
    };
    auto detach = [&] {
        if (port == QLatin1String("usb")) {
            for (const char *folder : {"1-1", "1-1:1.0"})
                QDir(usb.sysRoot() + QStringLiteral("/bus/usb/devices/") + QLatin1String(folder)).removeRecursively();
            return;
        }
        devices.remove(QStringLiteral("com3"));
    };

    QTest::qWait(2 * PolledPortPresence::IntervalMs);
    QCOMPARE(events, QStringList());
    QStringList expected;
    for (int round = 0; round < 2; ++round) {
        expected << QStringLiteral("appeared %1 %2").arg(port, attach());
        QVERIFY2(serveUntil([&] { return events.size() == expected.size(); }, 3000), qPrintable(events.join('\n')));
        QCOMPARE(events, expected);
        detach();
        expected << QStringLiteral("disappeared %1").arg(port);
        QVERIFY2(serveUntil([&] { return events.size() == expected.size(); }, 3000), qPrintable(events.join('\n')));
        QCOMPARE(events, expected);
    }
}

void PortPresenceTest::anotherDeviceBetweenTwoLooks_isANewMachine()
{
    DeviceFolder devices;
    UsbSysfs usb;
    PolledPortPresence presence(devices.places(), usb.sysRoot(), usb.devRoot());
    QStringList events;
    connect(&presence, &PortPresence::appeared, this, [&](const QString &p) { events << QStringLiteral("appeared ") + p; });
    connect(&presence, &PortPresence::disappeared, this, [&](const QString &p) { events << QStringLiteral("disappeared ") + p; });
    devices.addPort(3);
    presence.watch({PortSpec::com(3)});
    QVERIFY(serveUntil([&] { return events.size() == 1; }, 3000));
    // Unplugged and another machine plugged in at once: the link now leads
    // to another device.
    devices.remove(QStringLiteral("com3"));
    devices.addPort(3);
    QVERIFY(serveUntil([&] { return events.size() == 3; }, 3000));
    QCOMPARE(events, (QStringList{"appeared COM3", "disappeared COM3", "appeared COM3"}));
    QCOMPARE(presence.lookAt(PortSpec::com(3)), devices.deviceOf(QStringLiteral("com3")));
}

// A serial device that comes and goes is heard of through the device
// monitor, without waiting for the next look (here an hour away).
void PortPresenceTest::serialDevices_areHeardOfBetweenLooks()
{
    DeviceFolder devices;
    UsbSysfs usb;
    PolledPortPresence presence(devices.places(), usb.sysRoot(), usb.devRoot(), 3600 * 1000);
    QStringList events;
    connect(&presence, &PortPresence::appeared, this, [&](const QString &p) { events << QStringLiteral("appeared ") + p; });
    connect(&presence, &PortPresence::disappeared, this, [&](const QString &p) { events << QStringLiteral("disappeared ") + p; });
    presence.watch({PortSpec::com(3)});
    QTest::qWait(200);
    QCOMPARE(events, QStringList());
    devices.addPort(3);
    QVERIFY2(serveUntil([&] { return events.size() == 1; }, 5000), qPrintable(events.join('\n')));
    devices.remove(QStringLiteral("com3"));
    QVERIFY2(serveUntil([&] { return events.size() == 2; }, 5000), qPrintable(events.join('\n')));
    QCOMPARE(events, (QStringList{"appeared COM3", "disappeared COM3"}));
}

void PortPresenceTest::aDeviceThatChanges_isToldAsChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("its permissions, as udev sets them") << "permissions";
    QTest::newRow("its link made anew") << "link";
}

// The same device, but not as it was: told as changed, with the same
// identity, so that a station lets it settle again.
void PortPresenceTest::aDeviceThatChanges_isToldAsChanged()
{
    QFETCH(QString, change);
    DeviceFolder devices;
    UsbSysfs usb;
    PolledPortPresence presence(devices.places(), usb.sysRoot(), usb.devRoot());
    QStringList events;
    connect(&presence, &PortPresence::appeared, this, [&](const QString &p) { events << QStringLiteral("appeared ") + p; });
    connect(&presence, &PortPresence::changed, this, [&](const QString &p, const QString &identity) {
        events << QStringLiteral("changed %1 %2").arg(p, identity);
    });
    connect(&presence, &PortPresence::disappeared, this, [&](const QString &p) { events << QStringLiteral("disappeared ") + p; });
    const QString device = devices.addPort(3).slavePath();
    presence.watch({PortSpec::com(3)});
    QVERIFY(serveUntil([&] { return events.size() == 1; }, 3000));
    QTest::qWait(2 * PolledPortPresence::IntervalMs);
    QCOMPARE(events, QStringList{"appeared COM3"});
    if (change == QLatin1String("permissions")) {
        QCOMPARE(::chmod(QFile::encodeName(device).constData(), 0606), 0);
    } else {
        const QByteArray link = QFile::encodeName(QDir(devices.path()).filePath(QStringLiteral("com3")));
        QCOMPARE(::unlink(link.constData()), 0);
        QCOMPARE(::symlink(QFile::encodeName(device).constData(), link.constData()), 0);
    }
    QVERIFY2(serveUntil([&] { return events.size() == 2; }, 3000), qPrintable(events.join('\n')));
    QTest::qWait(2 * PolledPortPresence::IntervalMs);
    QCOMPARE(events, (QStringList{"appeared COM3", QStringLiteral("changed COM3 ") + device}));
}

}  // namespace

QTEST_GUILESS_MAIN(PortPresenceTest)
#include "tst_portpresence.moc"
