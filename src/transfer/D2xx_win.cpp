// FTDI's D2XX library on Windows, from the program's folder first, then
// the system's (see RuntimeLibrary_win.cpp).

#include "D2xx.h"

#include "common/RuntimeLibrary.h"
#include "common/Texts.h"

namespace d2xx {

QString defaultLibraryName()
{
    return QStringLiteral("ftd2xx.dll");
}

QString loadFailure(const QString &fileName, const RuntimeLibrary &library)
{
    // Not found is the usual case, and means the driver was never installed.
    return library.fileMissing() ? Texts::d2xxNotInstalled(fileName) : library.loadError();
}

QString libraryUnusable(const QString &fileName, const QString &reason)
{
    // Windows has no libftdi to offer: FTDI's own driver is the way.
    return Texts::windowsUsbLibraryUnusable(fileName, reason);
}

}  // namespace d2xx
