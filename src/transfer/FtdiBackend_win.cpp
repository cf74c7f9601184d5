// libftdi takes a chip over from the Linux kernel's serial driver; on
// Windows FTDI's own ftd2xx.dll is the only way to the chip.

#include "FtdiBackend.h"

#include "common/Texts.h"

namespace d2xx {

QString libftdiLibraryName()
{
    return {};
}

const Functions *libftdiFunctions(QString *error)
{
    if (error)
        *error = Texts::LibftdiNotOnWindows;
    return nullptr;
}

QString libftdiLastError(FT_HANDLE)
{
    return {};
}

}  // namespace d2xx
