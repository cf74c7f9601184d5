#include "UsbDevices.h"

#include "common/OutsideText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace d2xx {

namespace {

const QString SerialDriver = QStringLiteral("ftdi_sio");

QByteArray attributeBytes(const QString &folder, const char *name)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().trimmed();
}

QString attribute(const QString &folder, const char *name)
{
    return QString::fromUtf8(attributeBytes(folder, name));
}

}  // namespace

QList<FtdiDevice> attachedFtdiDevices(const QString &sysRoot, const QString &devRoot)
{
    // A device is listed as <bus>-<port path>, its interfaces as
    // <device>:<configuration>.<interface>; each interface bound to a
    // driver has a link "driver" to that driver's folder.
    const QDir devices(sysRoot + QStringLiteral("/bus/usb/devices"));
    const QStringList names = devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QList<FtdiDevice> found;
    for (const QString &name : names) {
        const QString folder = devices.filePath(name);
        if (name.contains(QLatin1Char(':')) || attribute(folder, "idVendor") != QLatin1String("0403"))
            continue;
        FtdiDevice device;
        device.port = name;
        device.product = attribute(folder, "idProduct");
        // As the driver's list gives it: bytes that are not UTF-8 written
        // as \xHH, which --port takes back.
        device.serialBytes = attributeBytes(folder, "serial");
        device.serialNumber = OutsideText::fromBytes(device.serialBytes);
        device.description = attribute(folder, "product");
        bool busOk = false;
        bool addressOk = false;
        const int bus = attribute(folder, "busnum").toInt(&busOk);
        const int address = attribute(folder, "devnum").toInt(&addressOk);
        if (busOk && addressOk) {
            device.node = devRoot + QStringLiteral("/bus/usb/%1/%2")
                                        .arg(bus, 3, 10, QLatin1Char('0'))
                                        .arg(address, 3, 10, QLatin1Char('0'));
        }
        for (const QString &interfaceName : names) {
            if (!interfaceName.startsWith(name + QLatin1Char(':')))
                continue;
            const QString interface = devices.filePath(interfaceName);
            if (QFileInfo(interface + QStringLiteral("/driver")).symLinkTarget().section(QLatin1Char('/'), -1)
                != SerialDriver)
                continue;
            device.heldBySerialDriver = true;
            const QStringList ports =
                QDir(interface).entryList({QStringLiteral("ttyUSB*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString &port : ports)
                device.serialPorts << devRoot + QLatin1Char('/') + port;
        }
        found << device;
    }
    return found;
}

std::uint32_t locationIdOfUsbPath(const QString &usbPath)
{
    if (!PortSpec::isUsbPath(usbPath))
        return 0;
    const QStringList parts = usbPath.split(QLatin1Char('-'));
    QStringList numbers{parts.at(0)};
    numbers += parts.at(1).split(QLatin1Char('.'));
    if (numbers.size() > 8)
        return 0;
    std::uint32_t id = 0;
    for (const QString &number : numbers) {
        const int n = number.toInt();
        if (n > 15)
            return 0;
        id = id << 4 | std::uint32_t(n);
    }
    return id;
}

QString usbPathOfLocationId(std::uint32_t locationId)
{
    QStringList digits;
    for (std::uint32_t id = locationId; id != 0; id >>= 4)
        digits.prepend(QString::number(id & 0xf));
    if (digits.size() < 2 || digits.contains(QStringLiteral("0")))
        return QString();
    const QString bus = digits.takeFirst();
    return bus + QLatin1Char('-') + digits.join(QLatin1Char('.'));
}

PortSpec usbPortOf(const FtdiDevice &chip, const QList<FtdiDevice> &attached)
{
    const auto sameSerial = std::count_if(attached.cbegin(), attached.cend(), [&](const FtdiDevice &other) {
        return other.serialNumber == chip.serialNumber;
    });
    if (!chip.serialNumber.isEmpty() && sameSerial <= 1)
        return PortSpec::usbSerial(chip.serialNumber);
    if (!chip.port.isEmpty())
        return PortSpec::usbPlace(chip.port);
    return PortSpec::anyUsb();
}

QList<FtdiDevice> chipsNamedBy(const PortSpec &name, const QList<FtdiDevice> &attached)
{
    QList<FtdiDevice> named;
    for (const FtdiDevice &chip : attached) {
        if (name.kind() == PortSpec::Kind::AnyUsb
            || (name.kind() == PortSpec::Kind::UsbSerial && chip.serialNumber == name.serialNumber())
            || (name.kind() == PortSpec::Kind::UsbPlace && chip.port == name.usbPath()))
            named << chip;
    }
    return named;
}

}  // namespace d2xx
