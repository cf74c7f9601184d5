#include "RuntimeLibrary.h"

#include "common/Texts.h"

// Loading and binding are the platform's (RuntimeLibrary_posix.cpp,
// RuntimeLibrary_win.cpp); what is said of a library that fails is here.

QString RuntimeLibrary::error() const
{
    if (!m_handle)
        return Texts::libraryCannotBeLoaded(m_fileName, m_loadError);
    if (!m_missing.isEmpty())
        return Texts::libraryLacks(m_fileName, m_missing);
    return {};
}
