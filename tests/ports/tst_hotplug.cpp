// The window's port list follows adapters that are plugged in and
// unplugged, without a scan and without opening them; the operator's choice
// follows the adapter; and what stands in a port's way is named.

#include "TestSupport.h"
#include "common/Texts.h"
#include "widgets/WindowTexts.h"
#include "app/MessageSign.h"
#include "app/SelectedFile.h"
#include "ports/DeviceMonitor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
QStringList entries(const QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

QString serialStatus(const QString &port)
{
    // The status line expected whenever a reachable serial port is chosen, with the port name
    // filled in.
    return QStringLiteral("Using Serial Port on %1, 19200bps, Databits: 8, Stopbits: 2, RTS/CTS").arg(port);
}

// Plugs in an adapter: a pseudo-terminal that the system folder describes,
// appearing in the device folder as `name` all at once, as udev makes it.
PtyPeer &plugIn(DeviceFolder &devices, const QString &name, const QString &serial)
{
    // The pseudo-terminal is created and described under a staging name, then renamed. The monitor
    // therefore meets the final name only once it is complete; the rename's result is not checked.
    const QString staging = QStringLiteral("plugging-") + name;
    PtyPeer &peer = devices.addDevice(staging);
    devices.describe(staging, QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"), serial);
    QFile::rename(devices.path() + QLatin1Char('/') + staging, devices.path() + QLatin1Char('/') + name);
    return peer;
}

void unplug(DeviceFolder &devices, PtyPeer &peer, const QString &name)
{
    // The peer is hung up before its entry goes, so the device stops working as the entry
    // vanishes.
    peer.hangUp();
    devices.remove(name);
}

std::unique_ptr<TestWindow> serialWindow(DeviceFolder &devices, std::shared_ptr<GivenFacts> facts = {})
{
    WindowOptions options = windowOptions(devices);
    options.facts = std::move(facts);
    auto t = makeWindow(options);
    if (!finishScan(*t->window))
        return nullptr;
    // Clicks the second port option. The tests then expect the serial status line.
    t->window->optSelectPorts[1]->click();
    return t;
}
}  // namespace

class HotplugTest : public QObject
{
    Q_OBJECT

private slots:
    // FileProcess::FilePath is shared between tests, so it is cleared after each one to keep an
    // image path from carrying over.
    void cleanup() { FileProcess::FilePath.clear(); }
    void adapters_comeAndGoWithoutAScan();
    void unpluggedChoice_atTheCreatedSize_isSaidWholeWithItsRemedy();
    void chosenPort_followsItsAdapter();
    void emptyList_choosesThePortItGains();
    void renumbering_keepsTheChosenAdapter();
    void newsDuringAScan_isToldWhenItEnds();
    void newsDuringAScan_doesNotListAPortTheScanCouldNotOpen();
    void transfer_runsOnWhileAnotherAdapterComesAndGoes();
    void permissionDenied_justAfterAppearing_isTriedOnceMore_data();
    void permissionDenied_justAfterAppearing_isTriedOnceMore();
    void causes_areNamedInTheWindow_data();
    void causes_areNamedInTheWindow();
};

void HotplugTest::adapters_comeAndGoWithoutAScan()
{
    DeviceFolder devices;
    // The com3 entry is listed as COM3 by the comN rule.
    devices.addPort(3);
    auto t = serialWindow(devices);
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    QCOMPARE(entries(w.Combo1), QStringList{"COM3"});
    // The baseline is taken after the scan, because the scan itself opens ports.
    const int opensBefore = t->comm->opens;

    OpenWatch opens;
    PtyPeer &adapter = plugIn(devices, QStringLiteral("ttyUSB0"), QStringLiteral("A1B2C3D4"));
    QVERIFY(opens.watch(adapter.slavePath()));
    const QString device = devices.deviceOf(QStringLiteral("ttyUSB0"));
    // The new ttyUSB0 is COM5. Timer1 staying inactive shows the list changed without a new scan.
    QTRY_COMPARE_WITH_TIMEOUT(entries(w.Combo1), (QStringList{"COM3", "COM5"}), 1000);
    QVERIFY(!w.Timer1.isActive());
    QCOMPARE(w.txtUserArea->toPlainText(),
             QStringLiteral("COM5 (%1, FT232R USB UART, serial A1B2C3D4) was plugged in.").arg(device));
    // The tooltip tells the same identity the choice follows.
    const QString tooltip = w.Combo1->itemData(1, Qt::ToolTipRole).toString();
    // The tooltip names both the serial number and a USB path beginning "1-", the identity the
    // choice follows.
    QVERIFY2(tooltip.contains(QStringLiteral("Serial number: A1B2C3D4")) && tooltip.contains(QStringLiteral("USB path: 1-")),
             qPrintable(tooltip));
    // The operator's choice is untouched.
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM3"));
    QCOMPARE(w.statusLine(), serialStatus(QStringLiteral("COM3")));

    unplug(devices, adapter, QStringLiteral("ttyUSB0"));
    QTRY_COMPARE_WITH_TIMEOUT(entries(w.Combo1), QStringList{"COM3"}, 1000);
    QCOMPARE(w.txtUserArea->toPlainText(),
             QStringLiteral("COM5 (%1, FT232R USB UART, serial A1B2C3D4) was unplugged.").arg(device));
    // Nothing opened the adapter to find it.
    QCOMPARE(t->comm->opens, opensBefore);
    QCOMPARE(opens.opens(), 0);
}

// At the window's first size the message sign, once it has news, takes most
// of the status bar: the status line of an unplugged choice still shows
// whole, and the sign's news says what to do.
void HotplugTest::unpluggedChoice_atTheCreatedSize_isSaidWholeWithItsRemedy()
{
    DeviceFolder devices;
    // Plugged in before the window exists, so the scan lists it and it becomes the choice.
    PtyPeer &adapter = plugIn(devices, QStringLiteral("ttyUSB0"), QStringLiteral("MACHINE1"));
    auto t = serialWindow(devices);
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    // The window is shown and exposed so that the layout is at the window's first size.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM5"));
    auto *statusPanel = w.StatusBar1->findChild<ElidedLabel *>(QStringLiteral("StatusBar1Panel1"));
    QVERIFY(statusPanel);

    unplug(devices, adapter, QStringLiteral("ttyUSB0"));
    QTRY_COMPARE_WITH_TIMEOUT(w.statusLine(), WindowTexts::chosenPortUnplugged(QStringLiteral("COM5")), 1000);
    MessageSign *sign = w.messageSign();
    QTRY_VERIFY(sign->isVisible());
    // The panel showing the whole status line, not an elided form, is what this test is about.
    QTRY_COMPARE(statusPanel->shownText(), w.statusLine());
    QVERIFY(statusPanel->toolTip().contains(w.statusLine()));
    const QString news = sign->messages().constLast().text;
    QVERIFY2(news.contains(QStringLiteral("COM5")) && news.contains(QStringLiteral("Plug it in again or choose another port.")),
             qPrintable(news));
}

void HotplugTest::chosenPort_followsItsAdapter()
{
    QTemporaryDir files;
    DeviceFolder devices;
    PtyPeer &first = plugIn(devices, QStringLiteral("ttyUSB0"), QStringLiteral("MACHINE1"));
    auto t = serialWindow(devices);
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM5"));
    // The same 262404-byte image is used by every transfer in this file.
    FileProcess::FilePath = makeImageFile(files, 262404);
    w.txtFilePath->setText(FileProcess::FilePath.text());
    const QString firstDevice = devices.deviceOf(QStringLiteral("ttyUSB0"));

    // Unplugged: still the choice; the status line says so; Send refuses.
    unplug(devices, first, QStringLiteral("ttyUSB0"));
    QTRY_COMPARE_WITH_TIMEOUT(w.statusLine(), WindowTexts::chosenPortUnplugged(QStringLiteral("COM5")), 1000);
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM5"));
    // Send to the unplugged choice gives one critical prompt naming its device path, and nothing
    // is sent.
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    QCOMPARE(t->prompts->criticalTexts().size(), 1);
    QVERIFY2(t->prompts->criticalTexts()[0].contains(firstDevice), qPrintable(t->prompts->criticalTexts()[0]));
    QCOMPARE(w.Label2->text(), QStringLiteral("COM5 could not be opened! Nothing was sent."));

    // Another adapter takes the name COM5: the choice does not go with the name.
    PtyPeer &other = plugIn(devices, QStringLiteral("ttyACM0"), QStringLiteral("OTHER"));
    // ttyACM0 is the only ttyX entry now, so it is COM5 too. The stale choice keeps its own COM5
    // entry, which makes two, and still points at the first device.
    QTRY_COMPARE_WITH_TIMEOUT(entries(w.Combo1).count(QStringLiteral("COM5")), 2, 1000);
    QCOMPARE(w.Combo1->currentData(frmMicroPrj::PortDeviceRole).toString(), firstDevice);
    QCOMPARE(w.statusLine(), WindowTexts::chosenPortUnplugged(QStringLiteral("COM5")));

    // The machine's adapter is back under another device name, as COM6: it
    // is the chosen port again, and the image goes to it alone.
    PtyPeer &back = plugIn(devices, QStringLiteral("ttyUSB3"), QStringLiteral("MACHINE1"));
    QTRY_COMPARE_WITH_TIMEOUT(w.Combo1->currentText(), QStringLiteral("COM6"), 1000);
    QCOMPARE(entries(w.Combo1), (QStringList{"COM5", "COM6"}));
    QCOMPARE(w.Combo1->currentData(frmMicroPrj::PortDeviceRole).toString(), devices.deviceOf(QStringLiteral("ttyUSB3")));
    QCOMPARE(w.statusLine(), serialStatus(QStringLiteral("COM6")));
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    // Both peers are drained so that the comparisons see everything written to each.
    back.drain();
    other.drain();
    QCOMPARE(back.received, imageBytes(262404));
    QVERIFY(other.received.isEmpty());
    QVERIFY2(w.Label2->text().startsWith(QStringLiteral("Finished in ")), qPrintable(w.Label2->text()));
}

void HotplugTest::emptyList_choosesThePortItGains()
{
    DeviceFolder devices;
    auto t = serialWindow(devices);
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    // With nothing listed, the status line asks for a port instead of describing one.
    QCOMPARE(w.statusLine(), QStringLiteral("Please select a COM Port!"));
    plugIn(devices, QStringLiteral("ttyUSB0"), QStringLiteral("A1"));
    QTRY_COMPARE_WITH_TIMEOUT(w.Combo1->currentText(), QStringLiteral("COM5"), 1000);
    QCOMPARE(w.statusLine(), serialStatus(QStringLiteral("COM5")));
    // Timer3_Timer is called by hand. Afterwards the serial object uses the adapter's device, not
    // just its name.
    w.Timer3_Timer();
    QCOMPARE(w.MSComm1.portDevice(), devices.deviceOf(QStringLiteral("ttyUSB0")));
}

void HotplugTest::renumbering_keepsTheChosenAdapter()
{
    // ttyACM0 comes before ttyUSB0 by the COM rule: plugging it in moves the
    // chosen adapter from COM5 to COM6, and the choice goes with it.
    DeviceFolder devices;
    // Worked order: ttyUSB0 alone is COM5. After ttyACM0 arrives, ttyACM0 is COM5 and ttyUSB0
    // COM6.
    plugIn(devices, QStringLiteral("ttyUSB0"), QStringLiteral("MACHINE1"));
    auto t = serialWindow(devices);
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    const QString machine = devices.deviceOf(QStringLiteral("ttyUSB0"));
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM5"));
    plugIn(devices, QStringLiteral("ttyACM0"), QStringLiteral("OTHER"));
    QTRY_COMPARE_WITH_TIMEOUT(entries(w.Combo1), (QStringList{"COM5", "COM6"}), 1000);
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM6"));
    QCOMPARE(w.Combo1->currentData(frmMicroPrj::PortDeviceRole).toString(), machine);
    QCOMPARE(w.statusLine(), serialStatus(QStringLiteral("COM6")));
    // Only the new adapter is news.
    QCOMPARE(w.txtUserArea->toPlainText(),
             QStringLiteral("COM5 (%1, FT232R USB UART, serial OTHER) was plugged in.")
                 .arg(devices.deviceOf(QStringLiteral("ttyACM0"))));
}

void HotplugTest::newsDuringAScan_isToldWhenItEnds()
{
    // COM3 is listed by the scan, then unplugged while it goes on; ttyUSB1
    // (COM5) appears after its probe. Both are told when the scan ends, and
    // the scan chooses from what is there then.
    DeviceFolder devices;
    PtyPeer &com3 = devices.addPort(3);
    WindowOptions options = windowOptions(devices);
    // A timer scale of 1.0 is set, and the ticks are then called directly. After six of them COM3
    // has been listed.
    options.timerScale = 1.0;
    auto t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    w.Timer1.stop();  // the scan's ticks are driven by hand
    for (int tick = 1; tick <= 6; ++tick)
        w.Timer1_Timer();
    QCOMPARE(entries(w.Combo1), QStringList{"COM3"});
    const QString com3Device = devices.deviceOf(QStringLiteral("com3"));
    unplug(devices, com3, QStringLiteral("com3"));
    plugIn(devices, QStringLiteral("ttyUSB1"), QStringLiteral("NEW"));
    // The monitor already knows of the change: only ttyUSB1 remains, as COM5. The window's list
    // stays as the scan left it.
    QTRY_COMPARE_WITH_TIMEOUT(w.deviceMonitor().devices().size(), 1, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(w.deviceMonitor().devices().value(0).portName(), QStringLiteral("COM5"), 1000);
    // Nothing changes while the scan runs.
    QTest::qWait(100);
    QCOMPARE(entries(w.Combo1), QStringList{"COM3"});
    // After the tenth tick COM_number stands at 10. The list is rebuilt from what is there now,
    // and both pieces of news follow the scan's count line.
    for (int tick = 7; tick <= 10; ++tick)
        w.Timer1_Timer();
    QCOMPARE(w.COM_number, quint8(10));
    QCOMPARE(entries(w.Combo1), QStringList{"COM5"});
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM5"));
    QCOMPARE(w.txtUserArea->toPlainText(),
             QStringLiteral("Numbers of available COM Port: 1\n"
                            "COM3 (%1) was unplugged.\n"
                            "COM5 (%2, FT232R USB UART, serial NEW) was plugged in.")
                 .arg(com3Device, devices.deviceOf(QStringLiteral("ttyUSB1"))));
}

void HotplugTest::newsDuringAScan_doesNotListAPortTheScanCouldNotOpen()
{
    // COM4 appears as the scan starts, held by another program: the scan
    // finds it busy; the news of its appearing, which comes during the scan,
    // does not list it after all.
    DeviceFolder devices;
    WindowOptions options = windowOptions(devices);
    options.timerScale = 1.0;
    auto t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    w.Timer1.stop();  // the scan's ticks are driven by hand
    PtyPeer &busy = devices.addPort(4);
    // Opening the pseudo-terminal and taking a non-blocking exclusive flock makes the port busy,
    // as a terminal program would.
    const int holder = ::open(QFile::encodeName(busy.slavePath()).constData(), O_RDWR | O_NOCTTY);
    QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
    for (int tick = 1; tick <= 9; ++tick)
        w.Timer1_Timer();
    // The scan is held back until the monitor has seen COM4, so its news arrives during the scan.
    // The tenth tick then ends the scan.
    QTRY_COMPARE_WITH_TIMEOUT(w.deviceMonitor().devices().size(), 1, 1000);
    w.Timer1_Timer();
    ::close(holder);
    QCOMPARE(w.COM_number, quint8(10));
    // The busy port is not listed, and the news tells why instead of reporting it as plugged in.
    QCOMPARE(entries(w.Combo1), QStringList{});
    QCOMPARE(w.txtUserArea->toPlainText(),
             QStringLiteral("Numbers of available COM Port: 0\nCOM4 (%1) is in use by another program.")
                 .arg(busy.slavePath()));
}

void HotplugTest::transfer_runsOnWhileAnotherAdapterComesAndGoes()
{
    QTemporaryDir files;
    DeviceFolder devices;
    PtyPeer &machine = devices.addPort(3);
    auto t = serialWindow(devices);
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    FileProcess::FilePath = makeImageFile(files, 262404);
    w.txtFilePath->setText(FileProcess::FilePath.text());
    PtyPeer *passerBy = nullptr;
    QStringList listed;
    int unpluggedAt = 0;
    // The machine stops taking bytes for a moment while the other adapter
    // is plugged in, so that it comes and goes in the middle of the transfer.
    t->comm->onOutput = [&](int count) {
        if (count == 50) {
            machine.setReading(false);
            passerBy = &plugIn(devices, QStringLiteral("ttyUSB0"), QStringLiteral("P1"));
        }
    };
    // Polls every 10 ms. Once the combo lists two ports, it records them, unplugs the passer-by,
    // notes how many outputs had been made and lets the machine read again.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        // Once the window lists it, it goes again.
        if (passerBy && !unpluggedAt && w.Combo1->count() == 2) {
            listed = entries(w.Combo1);
            unplug(devices, *passerBy, QStringLiteral("ttyUSB0"));
            unpluggedAt = t->comm->outputSizes.size();
            machine.setReading(true);
        }
    });
    watch.start(10);
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    machine.drain();
    QCOMPARE(machine.received, imageBytes(262404));
    QVERIFY2(w.Label2->text().startsWith(QStringLiteral("Finished in ")), qPrintable(w.Label2->text()));
    QCOMPARE(listed, (QStringList{"COM3", "COM5"}));
    // Fewer than 1300 outputs before the unplug means the adapter came and went while the image
    // was still going out.
    QVERIFY2(unpluggedAt < 1300, "the adapter came and went after the transfer");
    QTRY_COMPARE_WITH_TIMEOUT(entries(w.Combo1), QStringList{"COM3"}, 1000);
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM3"));
    QVERIFY(t->prompts->criticalTexts().isEmpty());
}

void HotplugTest::permissionDenied_justAfterAppearing_isTriedOnceMore_data()
{
    QTest::addColumn<bool>("justAppeared");
    QTest::addColumn<int>("refusals");
    QTest::addColumn<bool>("sent");
    QTest::newRow("just appeared, refused once: sent at the second try") << true << 1 << true;
    QTest::newRow("just appeared, refused twice: reported") << true << 2 << false;
    QTest::newRow("there from the start, refused once: reported") << false << 1 << false;
}

void HotplugTest::permissionDenied_justAfterAppearing_isTriedOnceMore()
{
    QFETCH(bool, justAppeared);
    QFETCH(int, refusals);
    QFETCH(bool, sent);
    QTemporaryDir files;
    DeviceFolder devices;
    PtyPeer *adapter = nullptr;
    if (!justAppeared)
        adapter = &plugIn(devices, QStringLiteral("ttyUSB0"), QStringLiteral("A1"));
    auto t = serialWindow(devices);
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    if (justAppeared) {
        adapter = &plugIn(devices, QStringLiteral("ttyUSB0"), QStringLiteral("A1"));
        QTRY_COMPARE_WITH_TIMEOUT(w.Combo1->currentText(), QStringLiteral("COM5"), 1000);
    }
    FileProcess::FilePath = makeImageFile(files, 262404);
    w.txtFilePath->setText(FileProcess::FilePath.text());
    int refused = 0;
    // The existing beforeOpen hook is kept and called first, and the refusal is layered on top of
    // it.
    const auto safety = t->comm->beforeOpen;
    t->comm->beforeOpen = [&] {
        safety();
        if (refused < refusals) {
            ++refused;
            // Thrown as a permission refusal that names the device and the dialout group.
            throw CommError("Cannot open COM5: permission denied.", CommError::Kind::NoPermission,
                            t->comm->portDevice(), QStringLiteral("dialout"));
        }
    };
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    adapter->drain();
    // Worked cases: just appeared with two refusals gives two tries, both refused. Present from
    // the start gives one try only, whatever the refusal count.
    QCOMPARE(refused, justAppeared ? refusals : 1);
    if (sent) {
        QCOMPARE(adapter->received, imageBytes(262404));
        QVERIFY(t->prompts->criticalTexts().isEmpty());
    } else {
        QVERIFY(adapter->received.isEmpty());
        QCOMPARE(t->prompts->criticalTexts().size(), 1);
        QCOMPARE(w.Label2->text(), QStringLiteral("COM5 could not be opened! Nothing was sent."));
    }
}

void HotplugTest::causes_areNamedInTheWindow_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("cause");
    QTest::newRow("Send to a port ModemManager holds") << "busy" << "modemmanager";
    QTest::newRow("Send to a port another program holds") << "busy" << "holder";
    QTest::newRow("Send refused for a group added after login") << "denied" << "group";
    QTest::newRow("the scan finds a port ModemManager holds") << "scan busy" << "modemmanager";
    QTest::newRow("a port that vanishes as BRLTTY takes it") << "vanished" << "brltty";
    QTest::newRow("busy, nothing known in the way") << "busy" << "";
}

void HotplugTest::causes_areNamedInTheWindow()
{
    QFETCH(QString, situation);
    QFETCH(QString, cause);
    QTemporaryDir files;
    DeviceFolder devices;
    auto facts = std::make_shared<GivenFacts>();
    // The rules text is given in every row. The BRLTTY cause is named only where the brltty fact
    // is true as well.
    facts->modemManager = cause == QLatin1String("modemmanager");
    facts->brltty = cause == QLatin1String("brltty");
    facts->rules = QStringLiteral("ENV{PRODUCT}==\"403/6001/*\", GOTO=\"brltty_usb_run\"\n");
    if (cause == QLatin1String("group")) {
        facts->members = QStringList{"alice"};
        facts->hasGroup = false;
    }
    // A holding process is given as a fact, pid 4242 named minicom; the lock itself comes from
    // hold() below.
    if (cause == QLatin1String("holder"))
        facts->holding = {Processes::Process{4242, QStringLiteral("minicom")}};
    // In the vanished case the adapter is plugged in only after the window exists, so its
    // appearance is news.
    if (situation != QLatin1String("vanished"))
        plugIn(devices, QStringLiteral("ttyUSB0"), QStringLiteral("A1"));
    // Another program holds the port by flock(), as terminal programs do:
    // before the scan, or after it (then Send meets it).
    QString device = devices.deviceOf(QStringLiteral("ttyUSB0"));
    int holder = -1;
    // Returns whether the exclusive non-blocking lock was obtained. The descriptor is kept in
    // holder so it can be closed at the end.
    auto hold = [&] {
        holder = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
        return ::flock(holder, LOCK_EX | LOCK_NB) == 0;
    };
    // For the scan case the port is held before the window, so the scan meets it. For the busy
    // case it is held after the scan, so Send meets it.
    if (situation == QLatin1String("scan busy"))
        QVERIFY(hold());
    auto t = serialWindow(devices, facts);
    if (situation == QLatin1String("busy"))
        QVERIFY(hold());
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    QString shown;
    if (situation == QLatin1String("scan busy")) {
        shown = w.txtUserArea->toPlainText();
    } else if (situation == QLatin1String("vanished")) {
        PtyPeer &adapter = plugIn(devices, QStringLiteral("ttyUSB0"), QStringLiteral("A1"));
        // The system folder tells the kind of adapter: an FTDI chip.
        QTRY_COMPARE_WITH_TIMEOUT(w.Combo1->currentText(), QStringLiteral("COM5"), 1000);
        // The device path read earlier was taken before this entry existed, so it is read again
        // for the expected texts.
        device = devices.deviceOf(QStringLiteral("ttyUSB0"));
        unplug(devices, adapter, QStringLiteral("ttyUSB0"));
        QTRY_VERIFY_WITH_TIMEOUT(w.txtUserArea->toPlainText().contains(QStringLiteral("was unplugged.")), 1000);
        shown = w.txtUserArea->toPlainText();
    } else {
        if (situation == QLatin1String("denied")) {
            const auto safety = t->comm->beforeOpen;
            t->comm->beforeOpen = [&] {
                safety();
                throw CommError("Cannot open COM5: permission denied.", CommError::Kind::NoPermission,
                                t->comm->portDevice(), QStringLiteral("dialout"));
            };
        }
        FileProcess::FilePath = makeImageFile(files, 262404);
        w.txtFilePath->setText(FileProcess::FilePath.text());
        w.cmdSend_Click();
        QVERIFY(finishTransfer(w));
        QCOMPARE(t->prompts->criticalTexts().size(), 1);
        shown = t->prompts->criticalTexts()[0];
    }
    if (holder >= 0)
        ::close(holder);
    // Each cause is named exactly when it is there, with its remedy.
    const QMap<QString, QString> texts{
        {"modemmanager", Texts::modemManagerInTheWay(device)},
        {"holder", Texts::portHeldByProcess(device, QStringLiteral("minicom"), 4242)},
        {"group", Texts::groupAddedAfterLogin(QStringLiteral("dialout"))},
        {"brltty", Texts::brlttyInTheWay(device, QStringLiteral("0403:6001"))},
    };
    // For each known cause, its text must appear exactly when that cause is the row's. The row
    // with no cause must show none of them.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        QVERIFY2(shown.contains(it.value()) == (it.key() == cause), qPrintable(it.key() + QStringLiteral(": ") + shown));
}

QTEST_MAIN(HotplugTest)
#include "tst_hotplug.moc"
