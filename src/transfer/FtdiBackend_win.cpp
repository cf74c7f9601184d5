// libftdi takes a chip over from the Linux kernel's serial driver; on
// Windows FTDI's own ftd2xx.dll is the only way to the chip.

#include "FtdiBackend.h"

namespace d2xx {

QString libftdiLibraryName()
{
    return {};
}

const Functions *libftdiFunctions(QString *error)
{
    // Nothing to say of it: an operator on Windows never meets libftdi.
    if (error)
        error->clear();
    return nullptr;
}

QString libftdiLastError(FT_HANDLE)
{
    return {};
}

}  // namespace d2xx
