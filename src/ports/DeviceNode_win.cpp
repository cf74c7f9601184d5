// On Windows a serial device is its COM name, listed by the system while the
// port is there (PortNames); no file stands for it, so there is nothing
// more to look at.

#include "DeviceNode.h"

namespace DeviceNode {

QString device(const QString &path)
{
    return path;
}

bool present(const QString &device)
{
    return !device.isEmpty();
}

QString state(const QString &path, bool)
{
    return path.isEmpty() ? QStringLiteral("-") : QStringLiteral("listed");
}

QString openState(qintptr)
{
    return QStringLiteral("listed");
}

}  // namespace DeviceNode
