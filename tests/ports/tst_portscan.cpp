// Finding the COM ports, choosing the port kind, and the port
// configuration, with COM names pointed at pseudo-terminals.

#include "TestSupport.h"
#include "app/Texts.h"
#include "firmware/FileProcess.h"
#include "ports/QtSerialControl.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {
// A window whose first scan has run over COM ports `ports` of `devices`.
std::unique_ptr<TestWindow> scannedWindow(DeviceFolder &devices, const QList<int> &ports)
{
    for (int n : ports)
        devices.addPort(n);
    WindowOptions options;
    options.deviceFolder = devices.path();
    auto t = makeWindow(options);
    if (!finishScan(*t->window))
        return nullptr;
    return t;
}

QStringList entries(const QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}
}  // namespace

class PortScanTest : public QObject
{
    Q_OBJECT

private slots:
    void scan_listsThePortsThatOpen_data();
    void scan_listsThePortsThatOpen();
    void scan_probesOnePortPerTickAndHoldsSendBack();
    void rescan_blanksEntriesInsteadOfRemovingThem();
    void rescan_duringSerialTransfer_leavesItIntact();
    void portChoice_writesTheStatusLine_data();
    void portChoice_writesTheStatusLine();
    void timer3_appliesThePickedPortToTheClosedControl();
    void usbChoice_keepsTheChosenPort();
    void control_refusesChangesWhileOpen();
    void control_namesComPortsInItsFolder();
};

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

void PortScanTest::scan_listsThePortsThatOpen()
{
    QFETCH(QList<int>, ports);
    QFETCH(QList<int>, busy);
    QFETCH(QStringList, listed);
    DeviceFolder devices;
    for (int n : ports)
        devices.addPort(n);
    std::vector<std::unique_ptr<QtSerialControl>> holders;
    for (int n : busy) {
        holders.push_back(std::make_unique<QtSerialControl>(devices.path()));
        holders.back()->setCommPort(n);
        holders.back()->setPortOpen(true);
    }
    WindowOptions options;
    options.deviceFolder = devices.path();
    auto t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    QVERIFY(finishScan(w));
    QCOMPARE(entries(w.Combo1), listed);
    QCOMPARE(w.Combo1->currentText(), listed.value(0));
    QCOMPARE(w.txtUserArea->toPlainText(), QStringLiteral("Numbers of available COM Port: %1").arg(listed.size()));
    QVERIFY(w.cmdSend->isEnabled());
    QCOMPARE(w.COM_number, quint8(10));
    QCOMPARE(w.Avai_COM, quint8(listed.size()));
    QVERIFY(!w.MSComm1.portOpen());
    // The status line is left as it was.
    QCOMPARE(w.statusLine(), QStringLiteral("Using USB Port"));
}

void PortScanTest::scan_probesOnePortPerTickAndHoldsSendBack()
{
    DeviceFolder devices;
    devices.addPort(1);
    devices.addPort(9);
    WindowOptions options;
    options.deviceFolder = devices.path();
    options.timerScale = 1.0;
    auto t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    QCOMPARE(w.Timer1.interval(), 100);
    w.Timer1.stop();  // the ticks are driven by hand here
    QStringList listedAfterTick;
    for (int tick = 1; tick <= 9; ++tick) {
        w.Timer1_Timer();
        QCOMPARE(w.COM_number, quint8(tick));
        QVERIFY(!w.cmdSend->isEnabled());
        QVERIFY(w.mnuSend->isEnabled());
        listedAfterTick << QString::number(w.Combo1->count());
    }
    QCOMPARE(listedAfterTick, (QStringList{"1", "1", "1", "1", "1", "1", "1", "1", "2"}));
    w.Timer1.start();
    w.Timer1_Timer();  // the finish step
    QVERIFY(!w.Timer1.isActive());
    QVERIFY(w.cmdSend->isEnabled());
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM1"));
}

void PortScanTest::rescan_blanksEntriesInsteadOfRemovingThem()
{
    DeviceFolder devices;
    auto t = scannedWindow(devices, {1, 2, 4});
    QVERIFY(t);
    frmMicroPrj &w = *t->window;
    QCOMPARE(entries(w.Combo1), (QStringList{"COM1", "COM2", "COM4"}));

    QFile::remove(devices.path() + QStringLiteral("/com1"));
    QFile::remove(devices.path() + QStringLiteral("/com2"));
    w.mnuScanCOMPorts->trigger();
    QVERIFY(!w.cmdSend->isEnabled());
    QVERIFY(w.Timer1.isActive());
    QCOMPARE(entries(w.Combo1), (QStringList{"", "", ""}));
    QVERIFY(finishScan(w));
    QCOMPARE(entries(w.Combo1), (QStringList{"COM4", "", ""}));
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM4"));
    QCOMPARE(w.txtUserArea->toPlainText(), QStringLiteral("Numbers of available COM Port: 1"));

    // Nothing found now: the blank first entry leaves no port chosen.
    QFile::remove(devices.path() + QStringLiteral("/com4"));
    w.mnuScanCOMPorts->trigger();
    QVERIFY(finishScan(w));
    QCOMPARE(entries(w.Combo1), (QStringList{"", "", ""}));
    QVERIFY(w.Combo1->currentText().isEmpty());
    QCOMPARE(w.txtUserArea->toPlainText(), QStringLiteral("Numbers of available COM Port: 0"));
    QVERIFY(w.cmdSend->isEnabled());
}

void PortScanTest::rescan_duringSerialTransfer_leavesItIntact()
{
    QTemporaryDir files;
    DeviceFolder devices;
    PtyPeer &peer = devices.addPort(3);
    devices.addPort(6);
    WindowOptions options;
    options.deviceFolder = devices.path();
    auto t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    QVERIFY(finishScan(w));
    w.optSelectPorts[1]->click();
    FileProcess::FilePath = makeImageFile(files, 262404);
    w.txtFilePath->setText(FileProcess::FilePath.text());

    bool sendHeldBackDuringScan = false;
    bool portOpenAfterScan = false;
    QStringList listedDuringTransfer;
    t->comm->onOutput = [&](int count) {
        if (count == 100) {
            QTimer::singleShot(0, &w, [&] {
                w.mnuScanCOMPorts->trigger();
                sendHeldBackDuringScan = !w.cmdSend->isEnabled() && w.cmdSend->text() == Texts::Stop;
            });
        }
        if (count > 100 && !w.Timer1.isActive() && listedDuringTransfer.isEmpty()) {
            listedDuringTransfer = entries(w.Combo1);
            portOpenAfterScan = w.MSComm1.portOpen();
        }
    };
    w.cmdSend_Click();
    peer.drain();
    QCOMPARE(peer.received, imageBytes(262404));
    QVERIFY(sendHeldBackDuringScan);
    QVERIFY(portOpenAfterScan);
    // Every probe was refused while the transfer held the control.
    QCOMPARE(listedDuringTransfer, (QStringList{"", ""}));
    QVERIFY(w.Label2->text().startsWith(QStringLiteral("Finished in ")));
    QVERIFY(w.cmdSend->isEnabled());
    FileProcess::FilePath.clear();
}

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
    w.optSelectPorts_Click(static_cast<qint16>(choice));
    QCOMPARE(w.statusLine(), status);
    QCOMPARE(w.Combo1->isEnabled(), comboEnabled);
    QCOMPARE(w.Timer3.isActive(), timer3);
    QVERIFY(!w.mnuSerialPortSettings->isEnabled());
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
    QTRY_COMPARE(w.MSComm1.commPort(), 3);
    QCOMPARE(w.MSComm1.settings(), QStringLiteral("19200,n,8,2"));

    w.Combo1->setCurrentIndex(w.Combo1->findText(QStringLiteral("COM5")));
    QTRY_COMPARE(w.MSComm1.commPort(), 5);
    QCOMPARE(w.statusLine(), QStringLiteral("Using Serial Port on COM3, 19200bps, Databits: 8, Stopbits: 2, RTS/CTS"));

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
    QtSerialControl control(devices.path());
    control.setCommPort(2);
    control.setSettings(QStringLiteral("19200,n,8,2"));
    control.setPortOpen(true);
    QVERIFY(control.portOpen());
    QVERIFY_THROWS_EXCEPTION(CommError, control.setCommPort(4));
    QVERIFY_THROWS_EXCEPTION(CommError, control.setSettings(QStringLiteral("9600,n,8,1")));
    QVERIFY_THROWS_EXCEPTION(CommError, control.setPortOpen(true));
    QCOMPARE(control.commPort(), 2);
    QCOMPARE(control.settings(), QStringLiteral("19200,n,8,2"));
    QVERIFY(control.portOpen());
    control.setPortOpen(false);
    QVERIFY(!control.portOpen());
    control.setPortOpen(false);  // closing a closed port is harmless

    for (const char *bad : {"19200,x,8,2", "19200,n,9,2", "fast,n,8,2", "19200,n,8"})
        QVERIFY_THROWS_EXCEPTION(CommError, control.setSettings(QLatin1String(bad)));
    QCOMPARE(control.settings(), QStringLiteral("19200,n,8,2"));
}

void PortScanTest::control_namesComPortsInItsFolder()
{
    DeviceFolder devices;
    devices.addPort(7);
    QtSerialControl control(devices.path());
    QCOMPARE(control.systemPortName(7), devices.path() + QStringLiteral("/com7"));
    QCOMPARE(control.systemPortName(1), devices.path() + QStringLiteral("/ttyS0"));
    QCOMPARE(control.systemPortName(9), devices.path() + QStringLiteral("/ttyS8"));
}

QTEST_MAIN(PortScanTest)
#include "tst_portscan.moc"
