// Windows has no device nodes and no owning groups: the driver alone
// says why a chip does not open.

#include "UsbDevices.h"

namespace d2xx {

bool accessDenied(const QString &)
{
    return false;
}

QString owningGroup(const QString &)
{
    return {};
}

}  // namespace d2xx
