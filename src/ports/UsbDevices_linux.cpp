// A USB device's node, whether this user may open it, and the group that
// owns it.

#include "UsbDevices.h"

#include <QFile>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace d2xx {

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
