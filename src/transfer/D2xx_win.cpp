// FTDI's D2XX library on Windows, from the program's folder first, then
// the system's (see RuntimeLibrary_win.cpp).

#include "D2xx.h"

namespace d2xx {

QString defaultLibraryName()
{
    return QStringLiteral("ftd2xx.dll");
}

}  // namespace d2xx
