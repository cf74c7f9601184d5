// Finding the COM ports, choosing the port kind, and the port
// configuration, with COM names pointed at pseudo-terminals.

#include "TestSupport.h"
#include "ports/PortLock.h"
#include "widgets/WindowTexts.h"
#include "app/SelectedFile.h"
#include "ports/QtSerialControl.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// A window whose first scan has run over COM ports `ports` of `devices`.
std::unique_ptr<TestWindow> scannedWindow(DeviceFolder &devices, const QList<int> &ports = {})
{
    // Each number n becomes the name comN in the device folder before the window exists, so the
    // window's first scan meets these ports and only these.
    for (int n : ports)
        devices.addPort(n);
    auto t = makeWindow(windowOptions(devices));
    // A scan that does not finish gives nullptr, which the callers catch with QVERIFY(t) before
    // they use the window.
    if (!finishScan(*t->window))
        return nullptr;
    return t;
}

// The status line expected once the serial kind is chosen on a port. For example,
// serialStatus("COM5") gives "Using Serial Port on COM5, 19200bps, Databits: 8, Stopbits: 2,
// RTS/CTS", matching the control settings "19200,n,8,2" checked in the Timer3 test.
QString serialStatus(const QString &port)
{
    return QStringLiteral("Using Serial Port on %1, 19200bps, Databits: 8, Stopbits: 2, RTS/CTS").arg(port);
}

// Reads every entry in list order, blank ones included, so a test can see the blanks that a rescan
// leaves in place of removed ports.
QStringList entries(const QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}
}  // namespace

// Each slot builds its own DeviceFolder of pseudo-terminals and its own window, so no port, lock
// or entry carries over from one test to the next.
class PortScanTest : public QObject
{
    Q_OBJECT

private slots:
    void scan_looksWhereItsSerialControlLooks();
    void scan_listsThePortsThatOpen_data();
    void scan_listsThePortsThatOpen();
    void scan_lockNameThatIsNoLockFile_isNamedAndWaitedOnByNothing_data();
    void scan_lockNameThatIsNoLockFile_isNamedAndWaitedOnByNothing();
    void scan_probesOnePortPerTickAndHoldsSendBack();
    void rescan_blanksEntriesInsteadOfRemovingThem();
    void rescan_duringSerialTransfer_leavesItIntact();
    void rescan_statusLineNamesThePortSendUses_data();
    void rescan_statusLineNamesThePortSendUses();
    void portChoice_writesTheStatusLine_data();
    void portChoice_writesTheStatusLine();
    void timer3_appliesThePickedPortToTheClosedControl();
    void usbChoice_keepsTheChosenPort();
    void control_refusesChangesWhileOpen();
    void scan_namesPortsThatAreThereButRefused_data();
    void scan_namesPortsThatAreThereButRefused();
    void rescan_renumbersTheAdaptersPresentNow();
    void portList_tellsWhatIsBehindEachName();
    void portListAndScan_showOutsideTextHarmless_data();
    void portListAndScan_showOutsideTextHarmless();
    void serialTransfer_throughAUsbAdapter_deliversTheWholeImage();
    void send_usesTheDeviceThePortWasListedFor_data();
    void send_usesTheDeviceThePortWasListedFor();
    void choosingAnEntry_writesTheStatusLine_data();
    void choosingAnEntry_writesTheStatusLine();
    void portOptions_areRadioButtonsToAScreenReader();
    void portOptions_anyWayOfSelecting_runsTheChoiceOnce_data();
    void portOptions_anyWayOfSelecting_runsTheChoiceOnce();
};

// Rows give the COM numbers made, those held open beforehand, and the names the list should show.
// The "all nine" row makes the ports out of order, yet the list comes out by COM number because
// the scan probes COM1 to COM9 in turn.
void PortScanTest::scan_listsThePortsThatOpen_data()
{
    QTest::addColumn<QList<int>>("ports");
    QTest::addColumn<QList<int>>("busy");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("no port") << QList<int>{} << QList<int>{} << QStringList{};
    QTest::newRow("COM2 and COM5") << QList<int>{2, 5} << QList<int>{} << QStringList{"COM2", "COM5"};
    QTest::newRow("all nine") << QList<int>{9, 1, 2, 3, 4, 5, 6, 7, 8} << QList<int>{}
                              << QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"};
    QTest::newRow("COM5 held by another program") << QList<int>{2, 5} << QList<int>{5} << QStringList{"COM2"};
}

// The window's first scan must list exactly the ports it can open, and write a count line plus one
// line for each port held elsewhere.
void PortScanTest::scan_listsThePortsThatOpen()
{
    QFETCH(QList<int>, ports);
    QFETCH(QList<int>, busy);
    QFETCH(QStringList, listed);
    DeviceFolder devices;
    for (int n : ports)
        devices.addPort(n);
    // Each busy port is opened by a QtSerialControl of its own. The vector keeps these controls
    // alive, and their ports open, until the test ends, so the scan finds them taken.
    std::vector<std::unique_ptr<QtSerialControl>> holders;
    // The count line comes first. For the busy row it reads "Numbers of available COM Port: 1",
    // followed by "COM5 (<device>) is in use by another program.".
    QStringList message{QStringLiteral("Numbers of available COM Port: %1").arg(listed.size())};
    for (int n : busy) {
        holders.push_back(std::make_unique<QtSerialControl>(devices.places()));
        holders.back()->setCommPort(n);
        holders.back()->setPortOpen(true);
        message << QStringLiteral("COM%1 (%2) is in use by another program.")
                       .arg(n)
                       .arg(devices.deviceOf(QStringLiteral("com%1").arg(n)));
    }
    // The window is built only after the holders have opened their ports, so its first scan
    // already meets them busy.
    auto t = makeWindow(windowOptions(devices));
    frmMicroPrj &w = *t->window;
    QVERIFY(finishScan(w));
    QCOMPARE(entries(w.Combo1), listed);
    QCOMPARE(w.Combo1->currentText(), listed.value(0));
    QCOMPARE(w.txtUserArea->toPlainText(), message.join(QLatin1Char('\n')));
    QVERIFY(w.cmdSend->isEnabled());
    // After a full scan the probe counter stands at 10, one past COM9, the last number probed.
    QCOMPARE(w.COM_number, quint8(10));
    QCOMPARE(w.Avai_COM, quint8(listed.size()));
    // The scan opens each port only to probe it. The window's own control is left closed
    // afterwards.
    QVERIFY(!w.MSComm1.portOpen());
    // The status line is left as it was.
    QCOMPARE(w.statusLine(), QStringLiteral("Using USB Port"));
}

// Three kinds of object that can stand at a lock file's name without being a lock file: a FIFO, a
// symbolic link to a FIFO, and a folder.
void PortScanTest::scan_lockNameThatIsNoLockFile_isNamedAndWaitedOnByNothing_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"FIFO", "link to a FIFO", "folder"})
        QTest::newRow(kind) << kind;
}

// The window's first scan meets a FIFO (or a link, a folder) at COM5's lock
// name: it goes on to its end by itself and says what is in the way.
void PortScanTest::scan_lockNameThatIsNoLockFile_isNamedAndWaitedOnByNothing()
{
    QFETCH(QString, kind);
    DeviceFolder devices;
    devices.addPort(2);
    const QString device = devices.addPort(5).slavePath();
    // The lock file's path is built from the lock folder and PortLock::fileName of the device COM5
    // leads to, which is the name the scan checks before opening the port.
    const QString lockFile = devices.places().lockFolder + QLatin1Char('/') + PortLock::fileName(device);
    LockNameTaken taken(lockFile, kind);
    // made() reports whether the FIFO, link or folder could be created; without it the test would
    // prove nothing.
    QVERIFY(taken.made());
    auto t = makeWindow(windowOptions(devices));
    frmMicroPrj &w = *t->window;
    QVERIFY(finishScan(w));
    // waitedOn() stays false only if nothing blocked on the object, for example by opening the
    // FIFO and waiting for a writer.
    QVERIFY(!taken.waitedOn());
    // COM5 is left out of the list while COM2 beside it is still listed.
    QCOMPARE(entries(w.Combo1), QStringList{"COM2"});
    const QString shown = w.txtUserArea->toPlainText();
    // The message names the port with its device and says what stands at the lock name, in the
    // words LockNameTaken::shownAs gives for that kind.
    QVERIFY2(shown.contains(QStringLiteral("COM5 (%1)").arg(device))
                 && shown.contains(QStringLiteral("lock file %1 is not a lock file but %2")
                                       .arg(lockFile, LockNameTaken::shownAs(kind))),
             qPrintable(shown));
}

// Ports at COM1, COM5 (ttyUSB0) and COM9, so the ticks that find something can be told from the
// ticks that don't.
void PortScanTest::scan_probesOnePortPerTickAndHoldsSendBack()
{
    DeviceFolder devices;
    devices.addPort(1);
    devices.addDevice(QStringLiteral("ttyUSB0"));  // COM5
    devices.addPort(9);
    WindowOptions options = windowOptions(devices);
    // A scale of 1.0 leaves Timer1 at its unscaled 100 ms, which the next line checks.
    options.timerScale = 1.0;
    auto t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    QCOMPARE(w.Timer1.interval(), 100);
    // With the timer stopped, each Timer1_Timer call below is one tick and nothing else runs
    // between the checks.
    w.Timer1.stop();  // the ticks are driven by hand here
    QStringList listedAfterTick;
    // Tick n probes COM n. While probing, the Send button is disabled but the Send menu entry
    // stays enabled.
    for (int tick = 1; tick <= 9; ++tick) {
        w.Timer1_Timer();
        QCOMPARE(w.COM_number, quint8(tick));
        QVERIFY(!w.cmdSend->isEnabled());
        QVERIFY(w.mnuSend->isEnabled());
        listedAfterTick << QString::number(w.Combo1->count());
    }
    // The list grows only on the ticks that find a port: tick 1 (COM1) gives 1, tick 5 (COM5)
    // gives 2, tick 9 (COM9) gives 3.
    QCOMPARE(listedAfterTick, (QStringList{"1", "1", "1", "1", "2", "2", "2", "2", "3"}));
    // The timer is restarted so that the final tick finds it running and stops it, as it would at
    // the end of a real scan.
    w.Timer1.start();
    w.Timer1_Timer();  // the finish step
    QVERIFY(!w.Timer1.isActive());
    QVERIFY(w.cmdSend->isEnabled());
    // When the scan finishes it selects the first listed entry and enables Send again.
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM1"));
}

void PortScanTest::rescan_blanksEntriesInsteadOfRemovingThem()
{
    DeviceFolder devices;
    auto t = scannedWindow(devices, {1, 2, 4});
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    QCOMPARE(entries(w.Combo1), (QStringList{"COM1", "COM2", "COM4"}));

    // com1 and com2 are removed; only com4 will be found on the rescan.
    QFile::remove(devices.path() + QStringLiteral("/com1"));
    QFile::remove(devices.path() + QStringLiteral("/com2"));
    // Triggering the menu entry starts the rescan at once. Send is held back, Timer1 runs, and the
    // three entries stay but are blanked to "".
    w.mnuScanCOMPorts->trigger();
    QVERIFY(!w.cmdSend->isEnabled());
    QVERIFY(w.Timer1.isActive());
    QCOMPARE(entries(w.Combo1), (QStringList{"", "", ""}));
    QVERIFY(finishScan(w));
    // The found port moves up to the first entry and the surplus entries stay blank, so the list
    // keeps its length of three.
    QCOMPARE(entries(w.Combo1), (QStringList{"COM4", "", ""}));
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM4"));
    QCOMPARE(w.txtUserArea->toPlainText(), QStringLiteral("Numbers of available COM Port: 1"));

    // Nothing found now: the blank first entry leaves no port chosen.
    QFile::remove(devices.path() + QStringLiteral("/com4"));
    w.mnuScanCOMPorts->trigger();
    QVERIFY(finishScan(w));
    QCOMPARE(entries(w.Combo1), (QStringList{"", "", ""}));
    // With the first entry blank, no port is chosen. Send is still re-enabled when the scan
    // finishes.
    QVERIFY(w.Combo1->currentText().isEmpty());
    QCOMPARE(w.txtUserArea->toPlainText(), QStringLiteral("Numbers of available COM Port: 0"));
    QVERIFY(w.cmdSend->isEnabled());
}

void PortScanTest::rescan_duringSerialTransfer_leavesItIntact()
{
    QTemporaryDir files;
    DeviceFolder devices;
    // COM3 is the port the transfer will use. COM6 is there only to be the port that cannot be
    // probed during the transfer.
    PtyPeer &peer = devices.addPort(3);
    devices.addPort(6);
    auto t = makeWindow(windowOptions(devices));
    frmMicroPrj &w = *t->window;
    QVERIFY(finishScan(w));
    w.optSelectPorts[1]->click();
    // An image of 262404 bytes, large enough for the transfer to still be running when the rescan
    // starts.
    FileProcess::FilePath = makeImageFile(files, 262404);
    w.txtFilePath->setText(FileProcess::FilePath.text());

    bool sendHeldBackDuringScan = false;
    bool portOpenAfterScan = false;
    QStringList listedDuringTransfer;
    // onOutput is called with a running count. At count 100 the rescan is queued with
    // singleShot(0), so it runs from the event loop rather than inside the output call.
    t->comm->onOutput = [&](int count) {
        if (count == 100) {
            QTimer::singleShot(0, &w, [&] {
                w.mnuScanCOMPorts->trigger();
                // Right after the trigger, Send must be disabled and still read Stop, the text it
                // has while a transfer runs.
                sendHeldBackDuringScan = !w.cmdSend->isEnabled() && w.cmdSend->text() == WindowTexts::Stop;
            });
        }
        // The first output after count 100 that finds Timer1 stopped, meaning the rescan has
        // ended, records the list and the port state. The isEmpty check keeps only that first
        // record.
        if (count > 100 && !w.Timer1.isActive() && listedDuringTransfer.isEmpty()) {
            listedDuringTransfer = entries(w.Combo1);
            portOpenAfterScan = w.MSComm1.portOpen();
        }
    };
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    peer.drain();
    QCOMPARE(peer.received, imageBytes(262404));
    QVERIFY(sendHeldBackDuringScan);
    QVERIFY(portOpenAfterScan);
    // The transfer's own port is there, and chosen; the other cannot be
    // probed while the transfer holds the control.
    QCOMPARE(listedDuringTransfer, (QStringList{"COM3", ""}));
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM3"));
    // The status line names the transfer's port after both the rescan and the transfer have ended.
    QCOMPARE(w.statusLine(), serialStatus(QStringLiteral("COM3")));
    QVERIFY(w.Label2->text().startsWith(QStringLiteral("Finished in ")));
    QVERIFY(w.cmdSend->isEnabled());
    FileProcess::FilePath.clear();
}

// Each row gives the ports before, the operator's pick, the ports after the rescan, and the status
// line expected afterwards. The pick is kept when it is still present; otherwise the first port
// found is used; with none found, the line asks for a port.
void PortScanTest::rescan_statusLineNamesThePortSendUses_data()
{
    QTest::addColumn<QList<int>>("before");   // ports of the first scan
    QTest::addColumn<QString>("picked");      // the operator's pick
    QTest::addColumn<QList<int>>("after");    // ports of the rescan
    QTest::addColumn<QString>("status");
    QTest::newRow("COM5 picked, rescan keeps COM5")
        << QList<int>{3, 5} << "COM5" << QList<int>{3, 5} << serialStatus(QStringLiteral("COM5"));
    QTest::newRow("COM5 picked, rescan finds COM3 and COM5 and COM7: keeps COM5")
        << QList<int>{3, 5} << "COM5" << QList<int>{3, 5, 7} << serialStatus(QStringLiteral("COM5"));
    QTest::newRow("COM5 picked, rescan finds only COM7")
        << QList<int>{3, 5} << "COM5" << QList<int>{7} << serialStatus(QStringLiteral("COM7"));
    QTest::newRow("COM3 picked, rescan finds nothing")
        << QList<int>{3} << "COM3" << QList<int>{} << QStringLiteral("Please select a COM Port!");
}

void PortScanTest::rescan_statusLineNamesThePortSendUses()
{
    QFETCH(QList<int>, before);
    QFETCH(QString, picked);
    QFETCH(QList<int>, after);
    QFETCH(QString, status);
    DeviceFolder devices;
    auto t = scannedWindow(devices, before);
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    w.optSelectPorts[1]->click();
    // The entry is chosen in code, then Combo1_Click runs the window's handler for it directly,
    // which writes the status line checked below.
    w.Combo1->setCurrentIndex(w.Combo1->findText(picked));
    w.Combo1_Click();
    QCOMPARE(w.statusLine(), serialStatus(picked));
    // The folder is brought from the `before` ports to the `after` ports: missing ones are
    // removed, new ones added, and shared ones left as they are.
    for (int n : before)
        if (!after.contains(n))
            devices.remove(QStringLiteral("com%1").arg(n));
    for (int n : after)
        if (!before.contains(n))
            devices.addPort(n);
    w.mnuScanCOMPorts->trigger();
    QVERIFY(finishScan(w));
    QCOMPARE(w.statusLine(), status);
    // The port the status line names is the one the control gets for Send.
    if (!w.Combo1->currentText().isEmpty()) {
        QVERIFY(w.statusLine().contains(w.Combo1->currentText()));
        // Timer3_Timer copies the chosen entry to the closed control. portName of its commPort
        // must give the same COM name the list shows.
        w.Timer3_Timer();
        QCOMPARE(SerialControl::portName(w.MSComm1.commPort()), w.Combo1->currentText());
    }
}

// Choice 0 is USB and choice 1 is serial. Index 2 has no option button and must leave the USB
// state from the scan untouched, with the list disabled and Timer3 stopped.
void PortScanTest::portChoice_writesTheStatusLine_data()
{
    QTest::addColumn<QList<int>>("ports");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("comboEnabled");
    QTest::addColumn<bool>("timer3");
    QTest::newRow("USB") << QList<int>{3} << 0 << "Using USB Port" << false << false;
    QTest::newRow("serial without port") << QList<int>{} << 1 << "Please select a COM Port!" << true << true;
    QTest::newRow("serial on COM3") << QList<int>{3} << 1
                                    << "Using Serial Port on COM3, 19200bps, Databits: 8, Stopbits: 2, RTS/CTS" << true
                                    << true;
    QTest::newRow("an unknown index does nothing") << QList<int>{3} << 2 << "Using USB Port" << false << false;
}

void PortScanTest::portChoice_writesTheStatusLine()
{
    QFETCH(QList<int>, ports);
    QFETCH(int, choice);
    QFETCH(QString, status);
    QFETCH(bool, comboEnabled);
    QFETCH(bool, timer3);
    DeviceFolder devices;
    auto t = scannedWindow(devices, ports);
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    // Calls the option handler directly with the index, which is the only way to pass an index
    // such as 2 that has no button.
    w.optSelectPorts_Click(static_cast<qint16>(choice));
    QCOMPARE(w.statusLine(), status);
    QCOMPARE(w.Combo1->isEnabled(), comboEnabled);
    QCOMPARE(w.Timer3.isActive(), timer3);
    // The serial settings menu entry is disabled in every row, whichever kind is chosen.
    QVERIFY(!w.mnuSerialPortSettings->isEnabled());
    // Only the two real indexes have buttons to check: the chosen one is checked and the other is
    // not.
    if (choice == 0 || choice == 1) {
        QCOMPARE(w.optSelectPorts[choice]->isChecked(), true);
        QCOMPARE(w.optSelectPorts[1 - choice]->isChecked(), false);
    }
}

void PortScanTest::timer3_appliesThePickedPortToTheClosedControl()
{
    DeviceFolder devices;
    auto t = scannedWindow(devices, {3, 5});
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    w.Combo1->setCurrentIndex(w.Combo1->findText(QStringLiteral("COM3")));
    w.optSelectPorts[1]->click();
    // Choosing serial starts Timer3. QTRY_COMPARE waits for one of its ticks to copy COM3 to the
    // control.
    QTRY_COMPARE(w.MSComm1.commPort(), 3);
    QCOMPARE(w.MSComm1.settings(), QStringLiteral("19200,n,8,2"));

    // The control is given the device path com3 led to at the scan, not only the number.
    QCOMPARE(w.MSComm1.portDevice(), devices.deviceOf(QStringLiteral("com3")));

    w.Combo1->setCurrentIndex(w.Combo1->findText(QStringLiteral("COM5")));
    QTRY_COMPARE(w.MSComm1.commPort(), 5);
    QCOMPARE(w.MSComm1.portDevice(), devices.deviceOf(QStringLiteral("com5")));

    // While the port is open, Timer3 leaves the control alone.
    w.MSComm1.setPortOpen(true);
    w.Combo1->setCurrentIndex(w.Combo1->findText(QStringLiteral("COM3")));
    w.Timer3_Timer();
    QCOMPARE(w.MSComm1.commPort(), 5);
    w.MSComm1.setPortOpen(false);
    w.Timer3_Timer();
    QCOMPARE(w.MSComm1.commPort(), 3);
}

void PortScanTest::usbChoice_keepsTheChosenPort()
{
    DeviceFolder devices;
    auto t = scannedWindow(devices, {3});
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    // Serial, then USB: the list is disabled but keeps COM3, so going back to serial names COM3
    // again without a new pick.
    w.optSelectPorts[1]->click();
    w.optSelectPorts[0]->click();
    QVERIFY(!w.Combo1->isEnabled());
    QCOMPARE(w.statusLine(), QStringLiteral("Using USB Port"));
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM3"));
    w.optSelectPorts[1]->click();
    QCOMPARE(w.statusLine(), QStringLiteral("Using Serial Port on COM3, 19200bps, Databits: 8, Stopbits: 2, RTS/CTS"));
    // Clicking the chosen option again keeps it chosen.
    w.optSelectPorts[1]->click();
    QVERIFY(w.optSelectPorts[1]->isChecked());
}

void PortScanTest::control_refusesChangesWhileOpen()
{
    DeviceFolder devices;
    devices.addPort(2);
    devices.addPort(4);
    // A control opened on COM2 with 19200,n,8,2. The next lines check that an open control throws
    // CommError on a change and keeps its values.
    QtSerialControl control(devices.path());
    control.setCommPort(2);
    control.setSettings(QStringLiteral("19200,n,8,2"));
    control.setPortOpen(true);
    QVERIFY(control.portOpen());
    QVERIFY_THROWS_EXCEPTION(CommError, control.setCommPort(4));
    QVERIFY_THROWS_EXCEPTION(CommError, control.setSettings(QStringLiteral("9600,n,8,1")));
    // Opening an already open port counts as a change and throws too.
    QVERIFY_THROWS_EXCEPTION(CommError, control.setPortOpen(true));
    QCOMPARE(control.commPort(), 2);
    QCOMPARE(control.settings(), QStringLiteral("19200,n,8,2"));
    QVERIFY(control.portOpen());
    control.setPortOpen(false);
    QVERIFY(!control.portOpen());
    // A second close must not throw.
    control.setPortOpen(false);  // closing a closed port is harmless

    // Each malformed settings string throws even while the port is closed, and the settings stay
    // as they were.
    for (const char *bad : {"19200,x,8,2", "19200,n,9,2", "fast,n,8,2", "19200,n,8"})
        QVERIFY_THROWS_EXCEPTION(CommError, control.setSettings(QLatin1String(bad)));
    QCOMPARE(control.settings(), QStringLiteral("19200,n,8,2"));
}

void PortScanTest::scan_namesPortsThatAreThereButRefused_data()
{
    // COM1 is ttyS0, COM5 ttyUSB0, COM6 ttyUSB1; COM2 is a link that leads
    // nowhere.
    QTest::addColumn<QList<int>>("notPermitted");
    QTest::addColumn<QList<int>>("busy");
    QTest::addColumn<QList<int>>("failing");  // for some other reason
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("all open") << QList<int>{} << QList<int>{} << QList<int>{} << QStringList{"COM1", "COM5", "COM6"};
    QTest::newRow("COM6 not permitted") << QList<int>{6} << QList<int>{} << QList<int>{}
                                        << QStringList{"COM1", "COM5"};
    QTest::newRow("COM5 busy") << QList<int>{} << QList<int>{5} << QList<int>{} << QStringList{"COM1", "COM6"};
    QTest::newRow("COM1 not permitted, COM5 busy, COM6 failing")
        << QList<int>{1} << QList<int>{5} << QList<int>{6} << QStringList{};
}

void PortScanTest::scan_namesPortsThatAreThereButRefused()
{
    QFETCH(QList<int>, notPermitted);
    QFETCH(QList<int>, busy);
    QFETCH(QList<int>, failing);
    QFETCH(QStringList, listed);
    DeviceFolder devices;
    // Devices are named by their own names and reached through the COM numbers the scan gives
    // them. QMap keeps the keys sorted, so the loop below goes COM1, COM5, COM6.
    const QMap<int, QString> names{{1, "ttyS0"}, {5, "ttyUSB0"}, {6, "ttyUSB1"}};
    for (const QString &name : names)
        devices.addDevice(name);
    // A dangling com2 link: it must add no entry and no message line.
    devices.addLink(QStringLiteral("com2"), QStringLiteral("nothing"));
    // Another program holds a busy port by flock(), as terminal programs do.
    std::vector<int> holders;
    for (int n : busy) {
        // O_NOCTTY keeps the opened port from becoming the test's controlling terminal.
        holders.push_back(::open(QFile::encodeName(devices.deviceOf(names[n])).constData(), O_RDWR | O_NOCTTY));
        // LOCK_NB makes a failed lock show up as a failed check instead of blocking the test.
        QCOMPARE(::flock(holders.back(), LOCK_EX | LOCK_NB), 0);
    }
    auto t = makeWindow(windowOptions(devices));
    // Root may open any device: the refusal for lack of permission is the
    // control's, as it reports one.
    t->comm->beforeOpen = [&] {
        const int n = t->comm->commPort();
        if (notPermitted.contains(n))
            throw CommError("Cannot open: permission denied.", CommError::Kind::NoPermission, t->comm->portDevice(),
                            QStringLiteral("dialout"));
        if (failing.contains(n))
            throw CommError("Cannot open: input/output error.", CommError::Kind::Other, t->comm->portDevice());
    };
    frmMicroPrj &w = *t->window;
    QVERIFY(finishScan(w));
    QCOMPARE(entries(w.Combo1), listed);

    QStringList message{QStringLiteral("Numbers of available COM Port: %1").arg(listed.size())};
    // Lines follow the count line in COM order. A failing port adds no line; a port refused for
    // lack of permission gets the group advice; a busy one is said to be in use.
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QString device = devices.deviceOf(it.value());
        if (notPermitted.contains(it.key()))
            message << QStringLiteral("COM%1 (%2) is there, but you may not open it: add your user to the group "
                                      "\"dialout\" that owns it (sudo usermod -aG dialout $USER), then log in again.")
                           .arg(it.key())
                           .arg(device);
        if (busy.contains(it.key()))
            message << QStringLiteral("COM%1 (%2) is in use by another program.").arg(it.key()).arg(device);
    }
    QCOMPARE(w.txtUserArea->toPlainText(), message.join(QLatin1Char('\n')));

    // A rescan that finds them free names them no more.
    for (int fd : holders)
        ::close(fd);
    t->comm->beforeOpen = nullptr;
    w.mnuScanCOMPorts->trigger();
    QVERIFY(finishScan(w));
    // The rescan opens all three, so the count line stands alone. com2's dangling link is still
    // not counted.
    QCOMPARE(w.txtUserArea->toPlainText(), QStringLiteral("Numbers of available COM Port: 3"));
}

// The adapters get COM numbers from five upward, assigned afresh at each scan to the adapters
// present.
void PortScanTest::rescan_renumbersTheAdaptersPresentNow()
{
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    devices.addDevice(QStringLiteral("ttyUSB1"));
    devices.addDevice(QStringLiteral("ttyACM0"));
    auto t = scannedWindow(devices);
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    QCOMPARE(entries(w.Combo1), (QStringList{"COM5", "COM6", "COM7"}));
    // ttyACM0 comes first and so is COM5, ahead of ttyUSB0 and ttyUSB1.
    QCOMPARE(w.Combo1->itemData(0, frmMicroPrj::PortDeviceRole).toString(), devices.deviceOf("ttyACM0"));

    // ttyACM0 unplugged: the other adapters move up; the surplus entry is
    // left blank and stands for no device.
    devices.remove(QStringLiteral("ttyACM0"));
    w.mnuScanCOMPorts->trigger();
    QVERIFY(finishScan(w));
    QCOMPARE(entries(w.Combo1), (QStringList{"COM5", "COM6", ""}));
    QCOMPARE(w.Combo1->itemData(0, frmMicroPrj::PortDeviceRole).toString(), devices.deviceOf("ttyUSB0"));
    QCOMPARE(w.Combo1->itemData(1, frmMicroPrj::PortDeviceRole).toString(), devices.deviceOf("ttyUSB1"));
    // The blank entry carries no device and no tooltip, so neither Timer3 nor Send can take a
    // device from it.
    QVERIFY(!w.Combo1->itemData(2, frmMicroPrj::PortDeviceRole).isValid());
    QVERIFY(!w.Combo1->itemData(2, Qt::ToolTipRole).isValid());
}

void PortScanTest::portList_tellsWhatIsBehindEachName()
{
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    devices.addDevice(QStringLiteral("ttyUSB1"));
    // ttyUSB1 is reached only through com2. The list shows it once, as COM2, and does not also
    // give it an adapter number of its own.
    devices.addLink(QStringLiteral("com2"), QStringLiteral("ttyUSB1"));
    devices.describe(QStringLiteral("ttyUSB0"), QStringLiteral("FT232R <b>USB</b> UART"), QStringLiteral("FTDI"),
                     QStringLiteral("A50285BI"));
    auto t = scannedWindow(devices);
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    QCOMPARE(entries(w.Combo1), (QStringList{"COM2", "COM5"}));
    const QString com2 = w.Combo1->itemData(0, Qt::ToolTipRole).toString();
    const QString com5 = w.Combo1->itemData(1, Qt::ToolTipRole).toString();
    // A linked port's tooltip names the device and the link it was found through.
    QVERIFY2(com2.contains(devices.deviceOf("ttyUSB1") + QStringLiteral(" (linked as ") + devices.path()
                           + QStringLiteral("/com2)")),
             qPrintable(com2));
    // The adapter's product text contains markup. It must appear escaped, for example "<b>" as
    // "&lt;b&gt;", so the tooltip shows it as text.
    for (const QString &part : {devices.deviceOf("ttyUSB0"), QStringLiteral("Maker: FTDI"),
                                QStringLiteral("Serial number: A50285BI"),
                                // the adapter's own text, shown as plain text
                                QStringLiteral("FT232R &lt;b&gt;USB&lt;/b&gt; UART")})
        QVERIFY2(com5.contains(part), qPrintable(com5));
    // The list itself tells of the entry chosen.
    QCOMPARE(w.Combo1->toolTip(), com2);
    w.Combo1->setCurrentIndex(1);
    QCOMPARE(w.Combo1->toolTip(), com5);
}

// Each row puts control characters in one outside source. The expected text shows them written out
// as escapes such as "\x1b" and "\r\n", never as the raw bytes.
void PortScanTest::portListAndScan_showOutsideTextHarmless_data()
{
    // What the adapter's USB descriptors say (its product, maker and serial
    // number), the name of a process that holds the port ("": none does),
    // and what the window shows of them: in the port list's tooltip, or
    // after the scan's count line.
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("tooltipShows");
    QTest::addColumn<QString>("messageShows");
    QTest::newRow("CSI clear-screen in the product") << "FT232R\x1b[2J UART" << "FTDI" << "A1" << ""
                                                     << "FT232R\\x1b[2J UART" << "";
    QTest::newRow("OSC title and BEL in the maker") << "FT232R" << "\x1b]0;owned\x07" "FTDI" << "A1" << ""
                                                    << "Maker: \\x1b]0;owned\\x07FTDI" << "";
    QTest::newRow("CR and newline in the serial number") << "FT232R" << "FTDI" << "A1\r\nB2" << ""
                                                         << "Serial number: A1\\r\\nB2" << "";
    QTest::newRow("escape sequences in a holder's name")
        << "FT232R" << "FTDI" << "A1" << "\x07mini\x1b[2Jcom" << ""
        << "is held by \\x07mini\\x1b[2Jcom (process 4242).";
}

void PortScanTest::portListAndScan_showOutsideTextHarmless()
{
    QFETCH(QString, product);
    QFETCH(QString, maker);
    QFETCH(QString, serial);
    QFETCH(QString, holder);
    QFETCH(QString, tooltipShows);
    QFETCH(QString, messageShows);
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    devices.describe(QStringLiteral("ttyUSB0"), product, maker, serial);
    WindowOptions options = windowOptions(devices);
    // GivenFacts tells the window which processes hold the port. The row's holder name becomes
    // process 4242.
    auto facts = std::make_shared<GivenFacts>();
    int held = -1;
    if (!holder.isEmpty()) {
        facts->holding = {Processes::Process{4242, holder}};
        // The port is also locked with flock, so the scan finds it busy and asks who holds it.
        held = ::open(QFile::encodeName(devices.deviceOf(QStringLiteral("ttyUSB0"))).constData(), O_RDWR | O_NOCTTY);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    }
    options.facts = facts;
    auto t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    QVERIFY(finishScan(w));
    if (held >= 0)
        ::close(held);
    const QString message = w.txtUserArea->toPlainText();
    // Newlines are removed first because they separate the message's lines. No other control
    // character may remain.
    QVERIFY2(!hasControlCharacters(QString(message).remove(QLatin1Char('\n'))), qPrintable(message));
    if (!messageShows.isEmpty())
        QVERIFY2(message.contains(messageShows), qPrintable(message));
    // The tooltip is checked only for rows that put the text in the USB descriptors.
    if (!tooltipShows.isEmpty()) {
        QCOMPARE(entries(w.Combo1), QStringList{"COM5"});
        const QString tooltip = w.Combo1->itemData(0, Qt::ToolTipRole).toString();
        QVERIFY2(tooltip.contains(tooltipShows), qPrintable(tooltip));
        QVERIFY2(!hasControlCharacters(QString(tooltip).remove(QLatin1Char('\n'))), qPrintable(tooltip));
    }
}

void PortScanTest::serialTransfer_throughAUsbAdapter_deliversTheWholeImage()
{
    QTemporaryDir files;
    DeviceFolder devices;
    // ttyUSB0 is found as COM5 and receives the whole file through the serial path.
    PtyPeer &adapter = devices.addDevice(QStringLiteral("ttyUSB0"));
    auto t = scannedWindow(devices);
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    QCOMPARE(entries(w.Combo1), QStringList{"COM5"});
    QCOMPARE(w.txtUserArea->toPlainText(), QStringLiteral("Numbers of available COM Port: 1"));
    w.optSelectPorts[1]->click();
    QCOMPARE(w.statusLine(), serialStatus(QStringLiteral("COM5")));
    FileProcess::FilePath = makeImageFile(files, 262404);
    w.txtFilePath->setText(FileProcess::FilePath.text());
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    adapter.drain();
    QCOMPARE(adapter.received, imageBytes(262404));
    QVERIFY2(w.Label2->text().startsWith(QStringLiteral("Finished in ")), qPrintable(w.Label2->text()));
    FileProcess::FilePath.clear();
}

// Between the scan and Send, com3's link or the device it led to changes. The data must reach only
// the device listed at the scan; when that device is gone, nothing is sent.
void PortScanTest::send_usesTheDeviceThePortWasListedFor_data()
{
    QTest::addColumn<bool>("relinked");     // com3 then leads to another device
    QTest::addColumn<bool>("listedGone");   // the device com3 led to at the scan is unplugged
    QTest::addColumn<bool>("nameTaken");    // and a new pseudo-terminal is made under its device name
    QTest::addColumn<bool>("sent");
    QTest::newRow("link and device gone, COM3 would be ttyS2") << false << true << false << false;
    QTest::newRow("link and device gone, a new device under its name") << false << true << true << false;
    QTest::newRow("link to another device, the first one gone") << true << true << true << false;
    QTest::newRow("link to another device, the first one gone, its name left free")
        << true << true << false << false;
    QTest::newRow("link to another device, the first one still there") << true << false << false << true;
}

void PortScanTest::send_usesTheDeviceThePortWasListedFor()
{
    QFETCH(bool, relinked);
    QFETCH(bool, listedGone);
    QFETCH(bool, nameTaken);
    QFETCH(bool, sent);
    QTemporaryDir files;
    DeviceFolder devices;
    PtyPeer &listed = devices.addDevice(QStringLiteral("ttyUSB0"));
    // COM3 is a link to ttyUSB0, and that device is the one recorded when the list is built.
    devices.addLink(QStringLiteral("com3"), QStringLiteral("ttyUSB0"));
    auto t = scannedWindow(devices);
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    QCOMPARE(entries(w.Combo1), QStringList{"COM3"});
    const QString listedDevice = devices.deviceOf(QStringLiteral("ttyUSB0"));
    w.optSelectPorts[1]->click();
    FileProcess::FilePath = makeImageFile(files, 262404);
    w.txtFilePath->setText(FileProcess::FilePath.text());

    // What now stands where COM3 was; made before the listed device goes, so
    // it cannot take that pseudo-terminal's number.
    PtyPeer &other = devices.addDevice(relinked ? QStringLiteral("ttyUSB1") : QStringLiteral("ttyS2"));
    devices.remove(QStringLiteral("com3"));
    if (relinked)
        devices.addLink(QStringLiteral("com3"), QStringLiteral("ttyUSB1"));
    // Pseudo-terminals made once the listed device was gone; the last one
    // holds its name (or another program's does).
    std::vector<std::unique_ptr<PtyPeer>> newcomers;
    if (listedGone) {
        devices.remove(QStringLiteral("ttyUSB0"));
        if (nameTaken) {
            newcomers = replacePseudoTerminal(listed);
            // A failed check inside replacePseudoTerminal does not end this test function, so the
            // result is checked here and the test returns early.
            if (QTest::currentTestFailed())
                return;
        } else {
            // With the name left free, the listed device is only hung up and nothing new takes its
            // place.
            listed.hangUp();
        }
    }
    // The port configuration keeps the device the list showed.
    w.Timer3_Timer();
    // Timer3 gives the control the device path saved with the entry, not whatever com3 leads to
    // now.
    QCOMPARE(w.MSComm1.portDevice(), listedDevice);

    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    other.drain();
    // Neither the device com3 now leads to nor any newcomer may get a single byte.
    QVERIFY(other.received.isEmpty());
    for (const std::unique_ptr<PtyPeer> &newcomer : newcomers) {
        newcomer->drain();
        QVERIFY(newcomer->received.isEmpty());
    }
    // Only the row whose listed device is still there sends. The image reaches ttyUSB0 even though
    // com3 now leads to ttyUSB1.
    if (sent) {
        listed.drain();
        QCOMPARE(listed.received, imageBytes(262404));
        QVERIFY(t->prompts->criticalTexts().isEmpty());
    } else {
        const QStringList messages = t->prompts->criticalTexts();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("COM3")) && messages[0].contains(listedDevice),
                 qPrintable(messages[0]));
        QCOMPARE(w.Label2->text(), QStringLiteral("COM3 could not be opened! Nothing was sent."));
        // No output was attempted at all: the failure came at open, before any write.
        QVERIFY(t->comm->outputSizes.isEmpty());
    }
    FileProcess::FilePath.clear();
}

void PortScanTest::choosingAnEntry_writesTheStatusLine_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("status");
    QTest::newRow("down to COM5") << 0 << int(Qt::Key_Down) << serialStatus(QStringLiteral("COM5"));
    QTest::newRow("up to COM3") << 1 << int(Qt::Key_Up) << serialStatus(QStringLiteral("COM3"));
    // End jumps to the last entry, the blank one left by the rescan. With no port behind it, the
    // status line asks for one.
    QTest::newRow("end to the blank entry") << 0 << int(Qt::Key_End) << QStringLiteral("Please select a COM Port!");
}

void PortScanTest::choosingAnEntry_writesTheStatusLine()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(QString, status);
    DeviceFolder devices;
    auto t = scannedWindow(devices, {3, 5, 7});
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    // A rescan without COM7 leaves a blank entry at the end.
    devices.remove(QStringLiteral("com7"));
    w.mnuScanCOMPorts->trigger();
    QVERIFY(finishScan(w));
    // COM3, COM5 and a blank, which gives the keys in the rows one real entry above and one below.
    QCOMPARE(entries(w.Combo1), (QStringList{"COM3", "COM5", ""}));
    w.Combo1->setCurrentIndex(from);
    w.optSelectPorts[1]->click();
    QCOMPARE(w.statusLine(), serialStatus(w.Combo1->currentText()));

    // A key press changes the entry the same way a user would, and the status line must follow it.
    QTest::keyClick(w.Combo1, static_cast<Qt::Key>(key));
    QCOMPARE(w.statusLine(), status);
}

void PortScanTest::portOptions_areRadioButtonsToAScreenReader()
{
    auto t = makeWindow();
    for (QRadioButton *option : t->window->optSelectPorts) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(option);
        QVERIFY(accessible);
        // Each option must be announced as a radio button, not as a plain button or check box.
        QCOMPARE(accessible->role(), QAccessible::RadioButton);
    }
}

void PortScanTest::portOptions_anyWayOfSelecting_runsTheChoiceOnce_data()
{
    QTest::addColumn<int>("from");  // the option selected before
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("runs");
    // For each index, `from` is the other option, so every row in this loop selects something new
    // and runs the choice once.
    for (int index : {0, 1}) {
        const int from = 1 - index;
        for (const char *way : {"mouse", "space key", "click()", "setChecked()", "screen reader press",
                                "screen reader toggle"})
            QTest::addRow("option %d by %s", index, way) << from << index << QString::fromLatin1(way) << 1;
    }
    // Clicking the option already selected runs the choice again, as it
    // always has; toggling it (which cannot clear it) and setting it again
    // from code select nothing new.
    QTest::newRow("selected option by mouse") << 1 << 1 << "mouse" << 1;
    QTest::newRow("selected option by screen reader press") << 1 << 1 << "screen reader press" << 1;
    QTest::newRow("selected option by screen reader toggle") << 1 << 1 << "screen reader toggle" << 0;
    QTest::newRow("selected option by setChecked()") << 1 << 1 << "setChecked()" << 0;
}

void PortScanTest::portOptions_anyWayOfSelecting_runsTheChoiceOnce()
{
    QFETCH(int, from);
    QFETCH(int, index);
    QFETCH(QString, way);
    QFETCH(int, runs);
    DeviceFolder devices;
    auto t = scannedWindow(devices, {3});
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The starting option is set before the spy exists, so the spy counts only the selection under
    // test.
    w.optSelectPorts_Click(static_cast<qint16>(from));
    QSignalSpy choices(&w, &frmMicroPrj::portKindChosen);
    QRadioButton *option = w.optSelectPorts[index];
    if (way == QLatin1String("mouse")) {
        QTest::mouseClick(option, Qt::LeftButton);
    } else if (way == QLatin1String("space key")) {
        option->setFocus();
        QTest::keyClick(option, Qt::Key_Space);
    } else if (way == QLatin1String("click()")) {
        option->click();
    } else if (way == QLatin1String("setChecked()")) {
        option->setChecked(true);
    } else {
        QAccessibleActionInterface *actions = QAccessible::queryAccessibleInterface(option)->actionInterface();
        QVERIFY(actions);
        actions->doAction(way.endsWith(QLatin1String("press")) ? QAccessibleActionInterface::pressAction()
                                                               : QAccessibleActionInterface::toggleAction());
        // The press action runs an animated click, so the test waits for it before counting.
        QTest::qWait(300);  // a press is an animated click
    }
    QCOMPARE(choices.size(), runs);
    // Each run reports the index that was selected.
    for (const QList<QVariant> &choice : choices)
        QCOMPARE(choice.value(0).toInt(), index);
    // However it was selected, the window shows the one choice.
    QVERIFY(option->isChecked());
    QVERIFY(!w.optSelectPorts[1 - index]->isChecked());
    // The list and Timer3 are active only for the serial option, whichever way it was chosen.
    QCOMPARE(w.Combo1->isEnabled(), index == 1);
    QCOMPARE(w.Timer3.isActive(), index == 1);
    QCOMPARE(w.statusLine(), index == 1 ? serialStatus(QStringLiteral("COM3")) : QStringLiteral("Using USB Port"));
}


// QTEST_MAIN creates a full application object, which the window and its widgets need.
QTEST_MAIN(PortScanTest)
void PortScanTest::scan_looksWhereItsSerialControlLooks()
{
    // A window handed a control for a folder of its own lists the ports of
    // that folder: the scan never looks elsewhere (the system's /dev).
    DeviceFolder devices;
    devices.addPort(3);
    // The control looks in the test folder for devices and in an empty temporary folder for sysfs,
    // so no port of the running machine can enter the list.
    SerialPlaces places;
    places.deviceFolder = devices.path();
    QTemporaryDir noSystem;
    places.sysfsRoot = noSystem.path();
    auto comm = std::make_unique<RecordingSerialControl>(std::make_unique<QtSerialControl>(places));
    // The recording wrapper runs refuseRealPorts before each open.
    comm->beforeOpen = refuseRealPorts(*comm);
    Platform platform;
    platform.comm = std::move(comm);
    platform.desktop = std::make_unique<RecordingDesktop>();
    // The USB library is pointed at a file name that is not expected to exist, with
    // Fallback::None.
    platform.usbLibrary = std::make_unique<d2xx::Library>(QStringLiteral("libftd2xx-not-installed.so"),
                                                          d2xx::Library::Fallback::None);
    platform.prompts = std::make_unique<RecordingPrompts>();
    // A scale of 0.01 shortens the window's timers so the scan finishes quickly.
    platform.timerScale = 0.01;
    // endProgram does nothing here, so the test process keeps running.
    platform.endProgram = [] {};
    frmMicroPrj w(std::move(platform));
    QVERIFY(finishScan(w));
    // Exactly one entry, COM3, the only port made in the test folder.
    QCOMPARE(w.Combo1->count(), 1);
    QCOMPARE(w.Combo1->itemText(0), QStringLiteral("COM3"));
}

#include "tst_portscan.moc"
