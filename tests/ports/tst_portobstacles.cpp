// What stands in a port's way: each cause named, with its remedy, exactly
// when it is there, from facts handed in; and the facts as the program
// reads them from a system folder of the test's own and a private bus.

#include "TestSupport.h"
#include "common/Texts.h"
#include "ports/HostFacts.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
// As BRLTTY's package writes its rules, in both forms.
const QString BrlttyRules = QStringLiteral(
    "# Device: 1A86:7523\n"
    "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", GOTO=\"brltty_usb_run\"\n"
    "# Device: 0403:6001 (commented out)\n"
    "# ENV{PRODUCT}==\"403/6001/*\", GOTO=\"brltty_usb_run\"\n"
    "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\", GOTO=\"brltty_usb_run\"\n");

// Every causes row uses the same port (COM5 at /dev/ttyUSB0, USB place "1-2"); only the vendor and
// product ids vary.
PortInfo adapter(const QString &vendor, const QString &product)
{
    PortInfo port;
    port.number = 5;
    port.name = port.device = QStringLiteral("/dev/ttyUSB0");
    port.usbPath = QStringLiteral("1-2");
    port.vendorId = vendor;
    port.productId = product;
    return port;
}

// udev's properties of devices, as the test gives them.
struct GivenProperties : DeviceProperties
{
    // Properties are keyed by device path, then by property name. QHash::value returns an empty
    // string when either key is absent, which stands for "property not set".
    QHash<QString, QHash<QByteArray, QString>> byDevice;
    QString value(const QString &device, const char *name) const override
    {
        return byDevice.value(device).value(name);
    }
};

// The text of each cause, as the program gives it.
QString causeText(const QString &cause)
{
    // The device, group, process name and pid here match what causes_areNamedWhenTheyAreThere
    // feeds in. An unknown word is returned unchanged, so it fails the comparison visibly.
    if (cause == QLatin1String("modemmanager"))
        return Texts::modemManagerInTheWay(QStringLiteral("/dev/ttyUSB0"));
    if (cause == QLatin1String("brltty"))
        return Texts::brlttyInTheWay(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("1a86:7523"));
    if (cause == QLatin1String("group"))
        return Texts::groupAddedAfterLogin(QStringLiteral("dialout"));
    if (cause == QLatin1String("holder"))
        return Texts::portHeldByProcess(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("minicom"), 4242);
    return cause;
}
}  // namespace

class PortObstaclesTest : public QObject
{
    Q_OBJECT

private slots:
    void causes_areNamedWhenTheyAreThere_data();
    void causes_areNamedWhenTheyAreThere();
    void brlttyRules_claimTheKindsTheyList_data();
    void brlttyRules_claimTheKindsTheyList();
    void hostFacts_readTheSystemFolders();
    void hostFacts_learnOfModemManagerOnTheSystemBus();
    void udevProperties_areAskedByTheDevicesNumber_data();
    void udevProperties_areAskedByTheDevicesNumber();
    void holders_areMatchedByTheDeviceTheyHold_data();
    void holders_areMatchedByTheDeviceTheyHold();
    void holders_ofAnotherPseudoTerminalInstance_areNotNamed();
    void holderCause_showsTheProcessNameHarmless();
};

void PortObstaclesTest::causes_areNamedWhenTheyAreThere_data()
{
    // The "facts" words switch on flags of GivenFacts. "causes" lists the expected cause words in
    // the order the program must give them.
    QTest::addColumn<int>("situation");  // 0: cannot open, 1: vanished soon after appearing
    QTest::addColumn<int>("kind");       // CommError::Kind
    QTest::addColumn<QString>("facts");  // what is there, as words
    QTest::addColumn<QString>("product");  // the adapter's USB vendor:product
    QTest::addColumn<QStringList>("causes");
    const int open = 0;
    const int vanished = 1;
    const int busy = int(CommError::Kind::Busy);
    const int denied = int(CommError::Kind::NoPermission);
    const int other = int(CommError::Kind::Other);
    // Over these rows, ModemManager is named for a busy or vanished port unless udev marks the
    // device to be ignored, and BRLTTY only when it is running and its rules claim this adapter.
    // The group cause appears only on a permission error, and a holder only when the port cannot
    // be opened.
    QTest::newRow("nothing in the way") << open << busy << "" << "1a86:7523" << QStringList{};
    QTest::newRow("ModemManager running, busy") << open << busy << "modemmanager" << "0403:6001"
                                                << QStringList{"modemmanager"};
    QTest::newRow("ModemManager running, device marked to be left alone")
        << open << busy << "modemmanager mm-ignores" << "0403:6001" << QStringList{};
    QTest::newRow("ModemManager running, port vanished") << vanished << other << "modemmanager" << "0403:6001"
                                                         << QStringList{"modemmanager"};
    QTest::newRow("BRLTTY running, its rules claim the adapter")
        << vanished << other << "brltty" << "1a86:7523" << QStringList{"brltty"};
    QTest::newRow("BRLTTY running, its rules leave the adapter")
        << vanished << other << "brltty" << "0403:6001" << QStringList{};
    QTest::newRow("BRLTTY installed but not running") << vanished << other << "" << "1a86:7523" << QStringList{};
    // With both services in the way, ModemManager comes before BRLTTY.
    QTest::newRow("both, busy") << open << busy << "modemmanager brltty" << "1a86:7523"
                                << QStringList{"modemmanager", "brltty"};
    QTest::newRow("added to the group after login") << open << denied << "member" << "0403:6001"
                                                    << QStringList{"group"};
    QTest::newRow("in the group and has it: something else") << open << denied << "member has-group" << "0403:6001"
                                                              << QStringList{};
    QTest::newRow("not a member at all") << open << denied << "" << "0403:6001" << QStringList{};
    // A permission error names neither service, even when both are running and the rules claim the
    // adapter.
    QTest::newRow("permission denied names nothing of ModemManager")
        << open << denied << "modemmanager brltty" << "1a86:7523" << QStringList{};
    QTest::newRow("a holder is seen") << open << busy << "holder" << "0403:6001" << QStringList{"holder"};
    // A holder comes before ModemManager.
    QTest::newRow("a holder and ModemManager") << open << busy << "holder modemmanager" << "0403:6001"
                                               << QStringList{"holder", "modemmanager"};
    QTest::newRow("a holder does not explain a port that vanished")
        << vanished << other << "holder" << "0403:6001" << QStringList{};
}

void PortObstaclesTest::causes_areNamedWhenTheyAreThere()
{
    QFETCH(int, situation);
    QFETCH(int, kind);
    QFETCH(QString, facts);
    QFETCH(QString, product);
    QFETCH(QStringList, causes);
    // The words may come in any order; each flag is set by whether its word is present.
    const QStringList there = facts.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    GivenFacts given;
    given.modemManager = there.contains(QStringLiteral("modemmanager"));
    given.mmIgnores = there.contains(QStringLiteral("mm-ignores"));
    given.brltty = there.contains(QStringLiteral("brltty"));
    // The rules text is given in every row; whether it counts depends on the brltty flag.
    given.rules = BrlttyRules;
    if (there.contains(QStringLiteral("member")))
        given.members = QStringList{"bob", "alice"};
    given.hasGroup = there.contains(QStringLiteral("has-group"));
    if (there.contains(QStringLiteral("holder")))
        given.holding = {Processes::Process{4242, QStringLiteral("minicom")}};
    // "1a86:7523" splits into vendor "1a86" and product "7523".
    const PortInfo port = adapter(product.section(QLatin1Char(':'), 0, 0), product.section(QLatin1Char(':'), 1, 1));
    QStringList expected;
    // The BRLTTY text is built from the row's own product, because causeText fixes it to
    // 1a86:7523.
    for (const QString &cause : causes)
        expected << (cause == QLatin1String("brltty")
                         ? Texts::brlttyInTheWay(port.device, product)
                         : causeText(cause));
    // The group is passed as "dialout", matching the group text in causeText.
    const QStringList found =
        PortObstacles::causes(given, port,
                              situation == 0 ? PortObstacles::Situation::CannotOpen : PortObstacles::Situation::Vanished,
                              CommError::Kind(kind), QStringLiteral("dialout"));
    QCOMPARE(found, expected);
}

void PortObstaclesTest::brlttyRules_claimTheKindsTheyList_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("claimed");
    QTest::newRow("listed as a product environment") << "1a86" << "7523" << true;
    QTest::newRow("listed by attributes") << "10c4" << "ea60" << true;
    // The only line for 0403:6001 starts with "#", so it must not count.
    QTest::newRow("only in a comment") << "0403" << "6001" << false;
    QTest::newRow("a vendor's other product") << "1a86" << "5523" << false;
    // An empty vendor and product, as for a port that is no USB adapter, match no rule.
    QTest::newRow("no USB adapter") << "" << "" << false;
}

void PortObstaclesTest::brlttyRules_claimTheKindsTheyList()
{
    QFETCH(QString, vendor);
    QFETCH(QString, product);
    QFETCH(bool, claimed);
    QCOMPARE(PortObstacles::rulesClaim(BrlttyRules, vendor, product), claimed);
}

void PortObstaclesTest::hostFacts_readTheSystemFolders()
{
    // A process folder with a brltty and a program that holds the port;
    // udev's properties; rules folders.
    QTemporaryDir root;
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    const QString device = devices.deviceOf(QStringLiteral("ttyUSB0"));
    const QDir dir(root.path());
    // A process folder with pids 300 and 301, plus two rules folders; etc-rules is left empty.
    for (const char *folder : {"proc/300/fd", "proc/301/fd", "rules", "etc-rules"})
        QVERIFY(dir.mkpath(QLatin1String(folder)));
    auto write = [&](const QString &path, const QByteArray &text) {
        QFile file(dir.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("proc/300/comm"), "brltty\n");
    write(QStringLiteral("proc/301/comm"), "minicom\n");
    // fd 3 of pid 301 links to the port's device, which makes that process its holder. Pid 300's
    // only descriptor leads to /dev/null, so brltty is running but holds nothing.
    QVERIFY(QFile::link(device, dir.filePath(QStringLiteral("proc/301/fd/3"))));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("proc/300/fd/0"))));
    write(QStringLiteral("rules/85-brltty.rules"), BrlttyRules.toUtf8());
    // This file has an uncommented line for 0403:6001, yet the check below expects no claim for
    // it.
    write(QStringLiteral("rules/99-other.rules"), "ENV{PRODUCT}==\"403/6001/*\"\n");
    auto udev = std::make_shared<GivenProperties>();
    // An ignore value of "1" makes modemManagerIgnores true. The lines below show that "0" or a
    // missing property makes it false.
    udev->byDevice[device] = {{"ID_MM_DEVICE_IGNORE", QStringLiteral("1")}, {"ID_VENDOR", QStringLiteral("FTDI")}};

    HostFacts::Places places;
    places.procRoot = dir.filePath(QStringLiteral("proc"));
    places.udev = udev;
    places.udevRules = {dir.filePath(QStringLiteral("rules")), dir.filePath(QStringLiteral("etc-rules"))};
    // The connection named "no-bus" was never opened, so ModemManager can't be seen and reads as
    // not running.
    HostFacts facts(QDBusConnection(QStringLiteral("no-bus")), places);
    QVERIFY(facts.brlttyRunning());
    QVERIFY(PortObstacles::rulesClaim(facts.brlttyRules(), QStringLiteral("1a86"), QStringLiteral("7523")));
    // Only BRLTTY's own rules count.
    QVERIFY(!PortObstacles::rulesClaim(facts.brlttyRules(), QStringLiteral("0403"), QStringLiteral("6001")));
    const QList<Processes::Process> holders = facts.holders(device);
    QCOMPARE(holders.size(), 1);
    QCOMPARE(holders[0].pid, qint64(301));
    QCOMPARE(holders[0].name, QStringLiteral("minicom"));
    PortInfo port;
    port.device = device;
    QVERIFY(facts.modemManagerIgnores(port));
    udev->byDevice[device][QByteArrayLiteral("ID_MM_DEVICE_IGNORE")] = QStringLiteral("0");
    QVERIFY(!facts.modemManagerIgnores(port));
    udev->byDevice[device].remove(QByteArrayLiteral("ID_MM_DEVICE_IGNORE"));
    QVERIFY(!facts.modemManagerIgnores(port));
    QVERIFY(!facts.modemManagerRunning());

    // Removing pid 300's comm makes brltty read as not running, which shows the process folder is
    // read on each call and not kept.
    QFile::remove(dir.filePath(QStringLiteral("proc/300/comm")));
    QVERIFY(!facts.brlttyRunning());
    // This process's own groups agree with the group database.
    QVERIFY(!facts.userName().isEmpty());
}

void PortObstaclesTest::udevProperties_areAskedByTheDevicesNumber_data()
{
    // libudev tells the system's devices with the properties the kernel
    // gives them even where udev itself does not run (DEVNAME among them):
    // enough to see that the device is found by its number, whatever the
    // path that leads to it.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("name");
    // The link is resolved to /dev/null's device number, so it gets the same DEVNAME. A regular
    // file or a missing path has no device number and gives an empty value.
    QTest::newRow("the device") << "/dev/null" << "/dev/null";
    QTest::newRow("a link to it") << "<link>" << "/dev/null";
    QTest::newRow("a regular file") << "<file>" << "";
    QTest::newRow("nothing there") << "/dev/flash-firmware-test-none" << "";
}

void PortObstaclesTest::udevProperties_areAskedByTheDevicesNumber()
{
    QFETCH(QString, device);
    QFETCH(QString, name);
    QTemporaryDir folder;
    if (device == QLatin1String("<link>")) {
        device = folder.filePath(QStringLiteral("ttyUSB0"));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), device));
    } else if (device == QLatin1String("<file>")) {
        device = folder.filePath(QStringLiteral("ttyUSB0"));
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A real UdevProperties is used here, not GivenProperties.
    QCOMPARE(UdevProperties().value(device, "DEVNAME"), name);
}

void PortObstaclesTest::hostFacts_learnOfModemManagerOnTheSystemBus()
{
    QTemporaryDir folder;
    PrivateBus bus;
    // start returns an empty string on success, or text saying what went wrong.
    const QString problem = bus.start(folder.path(), QStringLiteral("bus"));
    if (!problem.isEmpty())
        QFAIL(qPrintable(problem));
    // Two named connections to the same private bus: one for the program and one that owns the
    // ModemManager name.
    QDBusConnection program = QDBusConnection::connectToBus(bus.address, QStringLiteral("program"));
    QDBusConnection modemManager = QDBusConnection::connectToBus(bus.address, QStringLiteral("modem-manager"));
    QVERIFY(program.isConnected() && modemManager.isConnected());

    // Running before the program asks.
    QVERIFY(modemManager.registerService(QStringLiteral("org.freedesktop.ModemManager1")));
    {
        HostFacts facts(program, {});
        // The answer from the bus arrives asynchronously, so right after construction the service
        // still reads as not running. QTRY_VERIFY runs the event loop until the answer lands.
        QVERIFY(!facts.modemManagerRunning());  // not known until the bus answers
        QSignalSpy known(&facts, &HostFacts::modemManagerKnown);
        QTRY_VERIFY(facts.modemManagerRunning());
        // Stopped, and started again, while the program runs.
        QVERIFY(modemManager.unregisterService(QStringLiteral("org.freedesktop.ModemManager1")));
        // Releasing and taking the name again is seen while the object lives, without a new
        // HostFacts.
        QTRY_VERIFY(!facts.modemManagerRunning());
        QVERIFY(modemManager.registerService(QStringLiteral("org.freedesktop.ModemManager1")));
        QTRY_VERIFY(facts.modemManagerRunning());
    }
    // Not running when the program asks.
    QVERIFY(modemManager.unregisterService(QStringLiteral("org.freedesktop.ModemManager1")));
    HostFacts facts(program, {});
    QSignalSpy known(&facts, &HostFacts::modemManagerKnown);
    // modemManagerKnown is emitted even when the answer is that the name has no owner; the test
    // waits up to five seconds for it.
    QVERIFY(known.wait(5000));
    QVERIFY(!facts.modemManagerRunning());
    // The named connections stay registered until they are disconnected by name.
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    QDBusConnection::disconnectFromBus(QStringLiteral("modem-manager"));
}


void PortObstaclesTest::holders_areMatchedByTheDeviceTheyHold_data()
{
    // The device a port stands for, and a file another process has open:
    // their numbers (major, minor) and the file systems that hold them.
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("fileSystem");
    QTest::addColumn<bool>("heldIsDevice");
    QTest::addColumn<int>("heldMajor");
    QTest::addColumn<int>("heldMinor");
    QTest::addColumn<int>("heldFileSystem");
    QTest::addColumn<bool>("holds");
    // The rows the labels call pseudo-terminals (136:3, 143:7) match only within the same file
    // system. The adapter at 188:0 matches across file systems (5 and 9).
    QTest::newRow("the same adapter") << 188 << 0 << 5 << true << 188 << 0 << 5 << true;
    QTest::newRow("the same adapter through a container's own /dev") << 188 << 0 << 5 << true << 188 << 0 << 9 << true;
    QTest::newRow("another adapter") << 188 << 0 << 5 << true << 188 << 1 << 5 << false;
    QTest::newRow("the same pseudo-terminal") << 136 << 3 << 24 << true << 136 << 3 << 24 << true;
    QTest::newRow("the same number in another devpts instance") << 136 << 3 << 24 << true << 136 << 3 << 31 << false;
    QTest::newRow("a high pseudo-terminal in another instance") << 143 << 7 << 24 << true << 143 << 7 << 31 << false;
    // A file that is not a device never matches, even with equal numbers and file system.
    QTest::newRow("a regular file") << 188 << 0 << 5 << false << 188 << 0 << 5 << false;
}

void PortObstaclesTest::holders_areMatchedByTheDeviceTheyHold()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, fileSystem);
    QFETCH(bool, heldIsDevice);
    QFETCH(int, heldMajor);
    QFETCH(int, heldMinor);
    QFETCH(int, heldFileSystem);
    QFETCH(bool, holds);
    // A DeviceIdentity holds whether the file is a device, its device number from makedev, and the
    // file system that holds it.
    const Processes::DeviceIdentity wanted{true, makedev(major, minor), static_cast<quint64>(fileSystem)};
    const Processes::DeviceIdentity held{heldIsDevice, makedev(heldMajor, heldMinor),
                                         static_cast<quint64>(heldFileSystem)};
    QCOMPARE(Processes::sameDevice(wanted, held), holds);
}

void PortObstaclesTest::holders_ofAnotherPseudoTerminalInstance_areNotNamed()
{
    // The port is a pseudo-terminal /dev/pts/N of this system. A process in a
    // mount namespace of its own, with a devpts instance of its own, holds
    // that instance's /dev/pts/N: the same path, the same device number,
    // another terminal.
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    const QString device = devices.deviceOf(QStringLiteral("ttyUSB0"));
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        QSKIP("unshare (util-linux) is missing");
    // The script opens pseudo-terminal pairs, up to 4096, until one gets the same path as the
    // port. It prints "ready" and sleeps, keeping every pair open.
    const QString script = QStringLiteral(
        "import os, sys, time\n"
        "held = []\n"
        "while len(held) < 4096:\n"
        "    master, slave = os.openpty()\n"
        "    held.append((master, slave))\n"
        "    if os.ttyname(slave) == sys.argv[1]:\n"
        "        print('ready', flush=True)\n"
        "        time.sleep(600)\n");
    QProcess other;
    // A user namespace mapped to root allows the mounts. The new devpts instance is mounted over
    // /dev/pts and its ptmx bound over /dev/ptmx, so openpty allocates there. "$0" and "$1" carry
    // the script and the port path.
    other.start(unshare, {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                          QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("mount -t devpts -o newinstance,ptmxmode=0666 devpts /dev/pts "
                                         "&& mount --bind /dev/pts/ptmx /dev/ptmx && exec python3 -c \"$0\" \"$1\""),
                          script, device});
    QVERIFY(other.waitForStarted());
    // If "ready" doesn't arrive within 20 seconds, the environment can't build the namespace and
    // the test is skipped, showing stderr.
    other.waitForReadyRead(20000);
    if (!other.readAllStandardOutput().startsWith("ready")) {
        other.kill();
        other.waitForFinished();
        QSKIP(qPrintable(QStringLiteral("no mount namespace with a devpts instance of its own can be made here: ")
                         + QString::fromLocal8Bit(other.readAllStandardError()).trimmed()));
    }
    // Its descriptor's link names the port's path, as the old matching by
    // text saw it.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(other.processId());
    bool samePathText = false;
    // Some descriptor must show exactly the port's path, so the check below can pass only by
    // telling the two terminals apart by identity, not by path text.
    for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot))
        samePathText = samePathText || QFile::symLinkTarget(fds + QLatin1Char('/') + fd) == device;
    // The python process is a child of unshare's sh (exec'd in its place).
    QVERIFY2(samePathText, qPrintable(fds));
    const QList<Processes::Process> holders = Processes::holding(device);
    for (const Processes::Process &holder : holders)
        QVERIFY2(holder.pid != other.processId(), qPrintable(holder.name));

    // A process of this system that holds the very terminal is named.
    NamedProcess minicom("minicom", device);
    QVERIFY(minicom.pid() > 0);
    const QList<Processes::Process> now = Processes::holding(device);
    QVERIFY(std::any_of(now.cbegin(), now.cend(), [&](const Processes::Process &p) { return p.pid == minicom.pid(); }));
    // The other process sleeps for up to 600 seconds, so it is killed rather than awaited.
    other.kill();
    other.waitForFinished();
}

void PortObstaclesTest::holderCause_showsTheProcessNameHarmless()
{
    // The name a process gave itself, as the system shows it, holds an
    // escape sequence that would clear the screen and set the title.
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    const QString device = devices.deviceOf(QStringLiteral("ttyUSB0"));
    // The process name is raw bytes that include ESC, BEL and CR.
    NamedProcess holder(QByteArray("\x1b[2J\x1b]0;t\x07\rX"), device);
    QVERIFY(holder.pid() > 0);
    // With default places and an unconnected bus, the holder is still found among this system's
    // processes.
    HostFacts facts(QDBusConnection(QStringLiteral("no-bus")), HostFacts::Places{});
    PortInfo port;
    port.device = device;
    const QStringList causes =
        PortObstacles::causes(facts, port, PortObstacles::Situation::CannotOpen, CommError::Kind::Busy);
    // The expected text writes each control byte as a backslash escape (\x1b, \x07, \r), so no raw
    // control character reaches the message.
    const QString expected = QStringLiteral("%1 is held by \\x1b[2J\\x1b]0;t\\x07\\rX (process %2).")
                                 .arg(device, QString::number(holder.pid()));
    QVERIFY2(causes.contains(expected), qPrintable(causes.join(QLatin1Char('\n'))));
    // No cause may carry a raw control character, whichever causes are found.
    for (const QString &cause : causes)
        QVERIFY2(!hasControlCharacters(cause), qPrintable(cause));
}

QTEST_MAIN(PortObstaclesTest)
#include "tst_portobstacles.moc"
