// On Windows a COM name is the system's own: there is no folder of devices
// to name instead, so neither program takes --device-dir there.

#include "DeviceFolderOption.h"

bool DeviceFolderOption::offered()
{
    return false;
}
