#include "RuntimeLibrary.h"

#include "common/Texts.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

RuntimeLibrary::RuntimeLibrary(const QString &fileName)
    : m_fileName(fileName)
{
#ifdef Q_OS_WIN
    HMODULE module = ::LoadLibraryExW(reinterpret_cast<const wchar_t *>(fileName.utf16()), nullptr,
                                      LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module)
        m_loadError = Texts::windowsError(::GetLastError());
    m_handle = reinterpret_cast<void *>(module);
#else
    m_handle = ::dlopen(fileName.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        m_loadError = QString::fromLocal8Bit(::dlerror());
#endif
}

void *RuntimeLibrary::symbol(const char *name) const
{
    if (!m_handle)
        return nullptr;
#ifdef Q_OS_WIN
    return reinterpret_cast<void *>(::GetProcAddress(reinterpret_cast<HMODULE>(m_handle), name));
#else
    return ::dlsym(m_handle, name);
#endif
}

QString RuntimeLibrary::error() const
{
    if (!m_handle)
        return Texts::libraryCannotBeLoaded(m_fileName, m_loadError);
    if (!m_missing.isEmpty())
        return Texts::libraryLacks(m_fileName, m_missing);
    return {};
}
