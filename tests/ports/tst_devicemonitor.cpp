// Following serial devices as they come and go in a device folder, without
// a scan and without opening them.

#include "TestSupport.h"
#include "ports/DeviceMonitor.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Which folder entry each device is behind, as "COM5=ttyUSB0" lists tell it.
class Names
{
public:
    // Records, for each listed entry that currently exists, which device lies behind it. Entries
    // already learned are never erased, so a removed device keeps its name for the removal
    // reports.
    void learn(const DeviceFolder &devices, const QStringList &entries)
    {
        for (const QString &entry : entries)
            if (!devices.deviceOf(entry).isEmpty())
                m_entryOf[devices.deviceOf(entry)] = entry;
    }
    QString of(const PortInfo &port) const
    {
        // A device that no learn() call saw shows as "?", which makes an unexpected report visible
        // in the comparison.
        return port.portName() + QLatin1Char('=') + m_entryOf.value(port.device, QStringLiteral("?"));
    }
    QStringList of(const QList<PortInfo> &ports) const
    {
        QStringList list;
        for (const PortInfo &port : ports)
            list << of(port);
        return list;
    }
    QStringList of(const QSignalSpy &spy) const
    {
        QStringList list;
        // Each recorded emission's first argument is read back as a PortInfo. This needs the
        // metatype registration done in initTestCase.
        for (const QList<QVariant> &call : spy)
            list << of(call.value(0).value<PortInfo>());
        return list;
    }

private:
    QMap<QString, QString> m_entryOf;
};

// Every entry name any row uses. learn() scans all of them and skips those absent at the time.
const QStringList AllEntries{"ttyUSB0", "ttyUSB1", "ttyACM0", "com3"};
}  // namespace

class DeviceMonitorTest : public QObject
{
    Q_OBJECT

private slots:
    // The registration lets QSignalSpy store PortInfo arguments in QVariants.
    void initTestCase() { qRegisterMetaType<PortInfo>(); }
    void folder_changesAreReported_data();
    void folder_changesAreReported();
    void following_neverOpensAPort();
    void appearance_isTimedForNewDevicesOnly();
    void source_isTheFolderWatchOutsideTheSystemFolder();
};

void DeviceMonitorTest::folder_changesAreReported_data()
{
    // Entries present at the start, then what changes ("+name" adds a
    // pseudo-terminal behind `name`, "-name" removes it); what is reported.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("now");
    // Entries named ttyX are numbered from COM5 in name order, while a comN entry keeps N.
    QTest::newRow("an adapter plugged in") << QStringList{} << QStringList{"+ttyUSB0"} << QStringList{}
                                           << QStringList{"COM5=ttyUSB0"} << QStringList{"COM5=ttyUSB0"};
    QTest::newRow("a second adapter") << QStringList{"ttyUSB0"} << QStringList{"+ttyUSB1"} << QStringList{}
                                      << QStringList{"COM6=ttyUSB1"} << QStringList{"COM5=ttyUSB0", "COM6=ttyUSB1"};
    // Removing ttyUSB0 renumbers ttyUSB1 from COM6 to COM5. This is reported as both old ports
    // removed and ttyUSB1 added again under its new name.
    QTest::newRow("an adapter unplugged") << QStringList{"ttyUSB0", "ttyUSB1"} << QStringList{"-ttyUSB0"}
                                          << QStringList{"COM5=ttyUSB0", "COM6=ttyUSB1"}
                                          << QStringList{"COM5=ttyUSB1"} << QStringList{"COM5=ttyUSB1"};
    // ttyACM0 sorts before ttyUSB0, so ttyUSB0 loses COM5 (a removal) and comes back as COM6
    // alongside the new COM5.
    QTest::newRow("one that comes first by name renumbers the others")
        << QStringList{"ttyUSB0"} << QStringList{"+ttyACM0"} << QStringList{"COM5=ttyUSB0"}
        << QStringList{"COM5=ttyACM0", "COM6=ttyUSB0"} << QStringList{"COM5=ttyACM0", "COM6=ttyUSB0"};
    QTest::newRow("a comN link") << QStringList{} << QStringList{"+com3"} << QStringList{} << QStringList{"COM3=com3"}
                                 << QStringList{"COM3=com3"};
    // Removals are reported in COM order, COM3 before COM5, whatever order the entries went in.
    QTest::newRow("everything unplugged") << QStringList{"ttyUSB0", "com3"} << QStringList{"-ttyUSB0", "-com3"}
                                          << QStringList{"COM3=com3", "COM5=ttyUSB0"} << QStringList{}
                                          << QStringList{};
}

void DeviceMonitorTest::folder_changesAreReported()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, change);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, added);
    QFETCH(QStringList, now);
    DeviceFolder devices;
    Names names;
    for (const QString &name : before)
        devices.addDevice(name);
    // Names are learned before the change as well, so devices that are about to be removed are
    // still recognised.
    names.learn(devices, AllEntries);
    DeviceMonitor monitor(devices.places());
    // Entries present at start() are listed by devices() without any signal. The spies are created
    // afterwards and see only the changes.
    monitor.start();
    QCOMPARE(monitor.devices().size(), before.size());
    QSignalSpy removals(&monitor, &DeviceMonitor::deviceRemoved);
    QSignalSpy additions(&monitor, &DeviceMonitor::deviceAdded);
    for (const QString &step : change) {
        if (step.startsWith(QLatin1Char('+')))
            devices.addDevice(step.mid(1));
        else
            devices.remove(step.mid(1));
    }
    names.learn(devices, AllEntries);
    // Noticed without anyone asking, within a second.
    QTRY_VERIFY_WITH_TIMEOUT(removals.size() + additions.size() >= removed.size() + added.size(), 1000);
    QTest::qWait(100);  // and nothing more comes of it
    QCOMPARE(names.of(removals), removed);
    QCOMPARE(names.of(additions), added);
    QCOMPARE(names.of(monitor.devices()), now);
}

void DeviceMonitorTest::following_neverOpensAPort()
{
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    OpenWatch opens;
    // The watch is set before the monitor starts, so even the monitor's first look at the folder
    // would be counted.
    QVERIFY(opens.watch(devices.deviceOf(QStringLiteral("ttyUSB0"))));
    DeviceMonitor monitor(devices.places());
    monitor.start();
    QSignalSpy additions(&monitor, &DeviceMonitor::deviceAdded);
    PtyPeer &second = devices.addDevice(QStringLiteral("ttyUSB1"));
    // The new device is watched as soon as it exists, before the monitor notices it.
    QVERIFY(opens.watch(second.slavePath()));
    QVERIFY(additions.wait(1000));
    devices.remove(QStringLiteral("ttyUSB0"));
    QSignalSpy removals(&monitor, &DeviceMonitor::deviceRemoved);
    QVERIFY(removals.wait(1000));
    QCOMPARE(opens.opens(), 0);
    // The watch does see an open, so the count above means something.
    QFile device(second.slavePath());
    QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    device.close();
    QCOMPARE(opens.opens(), 1);
}

void DeviceMonitorTest::appearance_isTimedForNewDevicesOnly()
{
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    DeviceMonitor monitor(devices.places());
    monitor.start();
    QSignalSpy additions(&monitor, &DeviceMonitor::deviceAdded);
    devices.addDevice(QStringLiteral("ttyUSB1"));
    QVERIFY(additions.wait(1000));
    // A device present when monitoring started has no appearance time and reads -1.
    QCOMPARE(monitor.msSinceAppeared(devices.deviceOf(QStringLiteral("ttyUSB0"))), qint64(-1));
    const qint64 age = monitor.msSinceAppeared(devices.deviceOf(QStringLiteral("ttyUSB1")));
    QVERIFY2(age >= 0 && age < 1000, qPrintable(QString::number(age)));
    // Gone: no longer timed; while it is being reported, still known.
    const QString gone = devices.deviceOf(QStringLiteral("ttyUSB1"));
    // -2 is distinct from -1 and from every real age, so it marks that the slot has not run yet.
    qint64 ageWhenReported = -2;
    connect(&monitor, &DeviceMonitor::deviceRemoved, this,
            [&](const PortInfo &port) { ageWhenReported = monitor.msSinceAppeared(port.device); });
    devices.remove(QStringLiteral("ttyUSB1"));
    QTRY_VERIFY_WITH_TIMEOUT(ageWhenReported != -2, 1000);
    QVERIFY(ageWhenReported >= 0);
    // Once the removal has been reported, the device is no longer timed.
    QCOMPARE(monitor.msSinceAppeared(gone), qint64(-1));
}

void DeviceMonitorTest::source_isTheFolderWatchOutsideTheSystemFolder()
{
    DeviceFolder devices;
    DeviceMonitor monitor(devices.places());
    // Before start() there is no source. A device folder of the test's own uses a watch on the
    // folder.
    QCOMPARE(monitor.source(), DeviceMonitor::Source::None);
    monitor.start();
    QCOMPARE(monitor.source(), DeviceMonitor::Source::FolderWatch);

    // On the system's /dev, udev's monitor is bound and listened to (libudev1
    // is on every Debian system). Following looks at /dev without opening
    // anything there.
    DeviceMonitor system{SerialPlaces{}};
    system.start();
    QCOMPARE(system.source(), DeviceMonitor::Source::DeviceEvents);
}

QTEST_MAIN(DeviceMonitorTest)
#include "tst_devicemonitor.moc"
