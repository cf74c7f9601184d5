// Windows shows no USB devices outside the driver's own list, and has no
// device nodes and no owning groups: the driver alone says why a chip
// does not open.

#include "UsbDevices.h"

namespace d2xx {

QList<FtdiDevice> attachedFtdiDevices(const QString &, const QString &)
{
    return {};
}

bool accessDenied(const QString &)
{
    return false;
}

QString owningGroup(const QString &)
{
    return {};
}

}  // namespace d2xx
