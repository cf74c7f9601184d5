// A library loaded by name from the program's folder first, then the
// system's; never from the current folder.

#include "RuntimeLibrary.h"

#include "common/Texts.h"

#include <windows.h>

RuntimeLibrary::RuntimeLibrary(const QString &fileName)
    : m_fileName(fileName)
{
    HMODULE module = ::LoadLibraryExW(reinterpret_cast<const wchar_t *>(fileName.utf16()), nullptr,
                                      LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module)
        m_loadError = Texts::windowsError(::GetLastError());
    m_handle = reinterpret_cast<void *>(module);
}

void *RuntimeLibrary::symbol(const char *name) const
{
    if (!m_handle)
        return nullptr;
    return reinterpret_cast<void *>(::GetProcAddress(reinterpret_cast<HMODULE>(m_handle), name));
}
