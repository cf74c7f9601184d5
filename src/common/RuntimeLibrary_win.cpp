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
    if (!module) {
        const DWORD code = ::GetLastError();
        m_fileMissing = code == ERROR_MOD_NOT_FOUND;
        // The system's words with their number, as Windows' own tools say it.
        const QString words = Texts::asReason(qt_error_string(int(code)));
        m_loadError = words.isEmpty() ? Texts::windowsError(code) : Texts::windowsErrorSaying(words, code);
    }
    m_handle = reinterpret_cast<void *>(module);
}

void *RuntimeLibrary::symbol(const char *name) const
{
    if (!m_handle)
        return nullptr;
    return reinterpret_cast<void *>(::GetProcAddress(reinterpret_cast<HMODULE>(m_handle), name));
}
