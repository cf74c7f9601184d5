#include "NativePath.h"

// How a name becomes bytes and back is the platform's (NativePath_posix.cpp,
// NativePath_win.cpp).

NativePath NativePath::fromBytes(const QByteArray &bytes)
{
    NativePath path;
    path.m_bytes = bytes;
    return path;
}
