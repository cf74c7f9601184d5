// How the operator names a port, read once and written back the same way.

#include "ports/PortSpec.h"

#include <QTest>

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
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("comNumber");
    using K = PortSpec::Kind;
    QTest::newRow("COM3") << "COM3" << K::Com << "COM3" << "COM3" << 3;
    QTest::newRow("com9, any case") << "com9" << K::Com << "COM9" << "COM9" << 9;
    QTest::newRow("usb") << "USB" << K::AnyUsb << "usb" << "the USB device" << 0;
    QTest::newRow("usb:SERIAL") << "usb:A1B2C3D4" << K::UsbSerial << "usb:A1B2C3D4" << "the USB chip A1B2C3D4" << 0;
    QTest::newRow("serial with a space") << "usb:FT 01" << K::UsbSerial << "usb:FT 01" << "the USB chip FT 01" << 0;
    QTest::newRow("usb@PATH") << "usb@1-1.2" << K::UsbPlace << "usb@1-1.2" << "the USB chip at 1-1.2" << 0;
    QTest::newRow("device path") << "/dev/ttyUSB0" << K::DevicePath << "/dev/ttyUSB0" << "/dev/ttyUSB0" << 0;
}

void PortSpecTest::eachForm_readsAsItsKind()
{
    QFETCH(QString, given);
    QFETCH(PortSpec::Kind, kind);
    QFETCH(QString, text);
    QFETCH(QString, destination);
    QFETCH(int, comNumber);
    const PortSpec port = PortSpec::parse(given);
    QCOMPARE(port.kind(), kind);
    QCOMPARE(port.text(), text);
    QCOMPARE(port.destination(), destination);
    QCOMPARE(port.comNumber(), comNumber);
    QCOMPARE(port.overUsb(), kind == PortSpec::Kind::AnyUsb || kind == PortSpec::Kind::UsbSerial
                                 || kind == PortSpec::Kind::UsbPlace);
    // What text() writes reads back as the same port.
    QCOMPARE(PortSpec::parse(port.text()), port);
}

void PortSpecTest::namesOfNoPort_areRefusedWithAReason_data()
{
    QTest::addColumn<QString>("given");
    QTest::newRow("empty") << "";
    QTest::newRow("COM10") << "COM10";
    QTest::newRow("COM0") << "COM0";
    QTest::newRow("ttyUSB0 without its folder") << "ttyUSB0";
    QTest::newRow("usb: without a serial number") << "usb:";
    QTest::newRow("usb@ not a USB path") << "usb@1.2";
    QTest::newRow("control character in a serial number") << "usb:A1\tB2";
}

void PortSpecTest::namesOfNoPort_areRefusedWithAReason()
{
    QFETCH(QString, given);
    QString why;
    const PortSpec port = PortSpec::parse(given, &why);
    QVERIFY(!port.isValid());
    QVERIFY(!why.isEmpty());
}

QTEST_GUILESS_MAIN(PortSpecTest)
#include "tst_portspec.moc"
