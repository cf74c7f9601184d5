// FTDI's D2XX library and libftdi on Linux, found by their file names
// through the loader's search (LD_LIBRARY_PATH, the loader's cache).

#include "D2xx.h"
#include "FtdiBackend.h"

#include "common/RuntimeLibrary.h"
#include "common/Texts.h"

namespace d2xx {

QString defaultLibraryName()
{
    return QStringLiteral("libftd2xx.so");
}

QString libftdiLibraryName()
{
    return QStringLiteral("libftdi1.so.2");
}

QString loadFailure(const QString &, const RuntimeLibrary &library)
{
    return library.loadError();  // the loader's own words name the file
}

QString libraryUnusable(const QString &fileName, const QString &reason)
{
    return Texts::usbLibraryUnusable(fileName, reason);
}

}  // namespace d2xx
