// How chips are named and found by their place, wherever the program runs.

#include "UsbDevices.h"

#include <algorithm>

namespace d2xx {

// Each number becomes one hex digit, bus first: "1-1.2" splits into "1" and "1.2", giving 1, 1, 2
// and so 0x112; more than eight numbers would not fit 32 bits.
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
    // Digits come off the low end and are prepended, so 0x112 gives 1, 1, 2 and then "1-1.2"; a 0
    // digit or a lone bus digit gives empty.
    for (std::uint32_t id = locationId; id != 0; id >>= 4)
        digits.prepend(QString::number(id & 0xf));
    if (digits.size() < 2 || digits.contains(QStringLiteral("0")))
        return QString();
    const QString bus = digits.takeFirst();
    return bus + QLatin1Char('-') + digits.join(QLatin1Char('.'));
}

PortSpec usbPortOf(const FtdiDevice &chip, const QList<FtdiDevice> &attached)
{
    // The count includes the chip itself when it is among attached, so a count of 1 means its
    // serial number is unique.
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
        // Attached order is kept; a serial number or path that matches no chip gives an empty
        // list.
        if (name.kind() == PortSpec::Kind::AnyUsb
            || (name.kind() == PortSpec::Kind::UsbSerial && chip.serialNumber == name.serialNumber())
            || (name.kind() == PortSpec::Kind::UsbPlace && chip.port == name.usbPath()))
            named << chip;
    }
    return named;
}

}  // namespace d2xx
