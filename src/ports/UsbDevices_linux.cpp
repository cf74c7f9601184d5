// The FTDI devices as sysfs shows them, a USB device's node, whether this
// user may open it, and the group that owns it.

#include "UsbDevices.h"

#include "common/OutsideText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString usbDeviceNode(int bus, int address)
{
    return QStringLiteral("/dev/bus/usb/%1/%2").arg(bus, 3, 10, QLatin1Char('0')).arg(address, 3, 10, QLatin1Char('0'));
}

bool accessDenied(const QString &node)
{
    return !node.isEmpty() && ::access(QFile::encodeName(node).constData(), R_OK | W_OK) != 0 && errno == EACCES;
}

QString owningGroup(const QString &node)
{
    struct stat info;
    if (node.isEmpty() || ::stat(QFile::encodeName(node).constData(), &info) != 0 || info.st_gid == 0)
        return {};
    if (const struct group *g = ::getgrgid(info.st_gid))
        return QString::fromLocal8Bit(g->gr_name);
    return QString::number(info.st_gid);
}

}  // namespace d2xx
