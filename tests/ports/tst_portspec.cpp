// How the operator names a port, read once and written back the same way.

#include "ports/PortSpec.h"

#include <QTest>

// Each row of the data table is one way of naming a port. It is read under either Windows' COM
// naming or the Linux one, and the test checks what the parse yields and what it writes back.
class PortSpecTest : public QObject
{
    Q_OBJECT

private slots:
    void eachForm_readsAsItsKind_data();
    void eachForm_readsAsItsKind();
    void namesOfNoPort_areRefusedWithAReason_data();
    void namesOfNoPort_areRefusedWithAReason();
};

void PortSpecTest::eachForm_readsAsItsKind_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<PortSpec::Kind>("kind");
    // The text column is the form the port is written back as. The destination column is how the
    // port is named to the operator.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("comNumber");
    QTest::addColumn<bool>("windows");  // Windows' COM names, else Linux's
    using K = PortSpec::Kind;
    QTest::newRow("COM3") << "COM3" << K::Com << "COM3" << "COM3" << 3 << false;
    // The COM prefix is accepted in any case and written back in upper case. Under the Linux
    // naming only COM1 to COM9 are accepted, so COM10 is refused below.
    QTest::newRow("com9, any case") << "com9" << K::Com << "COM9" << "COM9" << 9 << false;
    // The bare word is written back in lower case. A port that is not a COM port reports a COM
    // number of 0.
    QTest::newRow("usb") << "USB" << K::AnyUsb << "usb" << "the USB device" << 0 << false;
    QTest::newRow("usb:SERIAL") << "usb:A1B2C3D4" << K::UsbSerial << "usb:A1B2C3D4" << "the USB chip A1B2C3D4" << 0
                                << false;
    // A space inside a serial number is kept as written, while a tab is refused in the rows
    // further down.
    QTest::newRow("serial with a space") << "usb:FT 01" << K::UsbSerial << "usb:FT 01" << "the USB chip FT 01" << 0
                                         << false;
    QTest::newRow("usb@PATH") << "usb@1-1.2" << K::UsbPlace << "usb@1-1.2" << "the USB chip at 1-1.2" << 0 << false;
    QTest::newRow("device path") << "/dev/ttyUSB0" << K::DevicePath << "/dev/ttyUSB0" << "/dev/ttyUSB0" << 0 << false;
    QTest::newRow("Windows: COM3") << "COM3" << K::Com << "COM3" << "COM3" << 3 << true;
    QTest::newRow("Windows: COM12") << "COM12" << K::Com << "COM12" << "COM12" << 12 << true;
    QTest::newRow("Windows: com255, any case") << "com255" << K::Com << "COM255" << "COM255" << 255 << true;
    // The C++ escapes make this the string backslash, backslash, dot, backslash, COM12. The prefix
    // is dropped from what text() writes.
    QTest::newRow("Windows: \\\\.\\COM12") << "\\\\.\\COM12" << K::Com << "COM12" << "COM12" << 12 << true;
    QTest::newRow("Windows: \\\\.\\com3") << "\\\\.\\com3" << K::Com << "COM3" << "COM3" << 3 << true;
    QTest::newRow("Windows: usb") << "usb" << K::AnyUsb << "usb" << "the USB device" << 0 << true;
}

void PortSpecTest::eachForm_readsAsItsKind()
{
    QFETCH(QString, given);
    QFETCH(PortSpec::Kind, kind);
    QFETCH(QString, text);
    QFETCH(QString, destination);
    QFETCH(int, comNumber);
    QFETCH(bool, windows);
    // The same naming is passed to the round-trip parse below, so the written text is read back
    // under the rules that produced it.
    const ComNaming naming = windows ? ComNaming::windows() : ComNaming::posix();
    // Passing nullptr for the reason means this test does not ask why a name is refused.
    const PortSpec port = PortSpec::parse(given, nullptr, naming);
    QCOMPARE(port.kind(), kind);
    QCOMPARE(port.text(), text);
    QCOMPARE(port.destination(), destination);
    QCOMPARE(port.comNumber(), comNumber);
    // overUsb() must be true for exactly the three USB kinds and false for COM ports and device
    // paths.
    QCOMPARE(port.overUsb(), kind == PortSpec::Kind::AnyUsb || kind == PortSpec::Kind::UsbSerial
                                 || kind == PortSpec::Kind::UsbPlace);
    // What text() writes reads back as the same port.
    QCOMPARE(PortSpec::parse(port.text(), nullptr, naming), port);
}

void PortSpecTest::namesOfNoPort_areRefusedWithAReason_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("windows");  // Windows' COM names, else Linux's
    QTest::newRow("empty") << "" << false;
    // Refused under the Linux naming, although the same name is accepted on Windows (the COM12 row
    // above).
    QTest::newRow("COM10") << "COM10" << false;
    QTest::newRow("COM0") << "COM0" << false;
    QTest::newRow("\\\\.\\COM3, Windows' name, on Linux") << "\\\\.\\COM3" << false;
    QTest::newRow("ttyUSB0 without its folder") << "ttyUSB0" << false;
    QTest::newRow("usb: without a serial number") << "usb:" << false;
    // Unlike the accepted usb@1-1.2, this path has no dash.
    QTest::newRow("usb@ not a USB path") << "usb@1.2" << false;
    QTest::newRow("control character in a serial number") << "usb:A1\tB2" << false;
    QTest::newRow("Windows: COM256") << "COM256" << true;
    QTest::newRow("Windows: COM0") << "COM0" << true;
    // A leading zero is refused, although COM12 itself is accepted.
    QTest::newRow("Windows: COM012") << "COM012" << true;
    QTest::newRow("Windows: \\\\.\\COM0") << "\\\\.\\COM0" << true;
    QTest::newRow("Windows: \\\\.\\ alone") << "\\\\.\\" << true;
}

void PortSpecTest::namesOfNoPort_areRefusedWithAReason()
{
    QFETCH(QString, given);
    QFETCH(bool, windows);
    // why starts empty, so the isEmpty check below proves that parse wrote a reason.
    QString why;
    const PortSpec port = PortSpec::parse(given, &why, windows ? ComNaming::windows() : ComNaming::posix());
    QVERIFY(!port.isValid());
    QVERIFY(!why.isEmpty());
    // A name that is no USB chip's is told the COM names the system has.
    if (!given.startsWith(QLatin1String("usb")))
        QVERIFY2(why.contains(windows ? QStringLiteral("COM1 to COM255") : QStringLiteral("COM1 to COM9")),
                 qPrintable(why));
}

QTEST_GUILESS_MAIN(PortSpecTest)
#include "tst_portspec.moc"
