// FTDI's D2XX library on Linux, found through the loader's search
// (LD_LIBRARY_PATH, the loader's cache).

#include "D2xx.h"

namespace d2xx {

QString defaultLibraryName()
{
    return QStringLiteral("libftd2xx.so");
}

}  // namespace d2xx
