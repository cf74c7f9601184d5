// On Linux the COM names reach devices in a folder (/dev), which another
// folder may stand in for.

#include "DeviceFolderOption.h"

bool DeviceFolderOption::offered()
{
    return true;
}
