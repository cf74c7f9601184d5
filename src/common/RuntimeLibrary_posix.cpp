// A library loaded by name through the system's search (LD_LIBRARY_PATH,
// the loader's cache).

#include "RuntimeLibrary.h"

#include <dlfcn.h>

RuntimeLibrary::RuntimeLibrary(const QString &fileName)
    : m_fileName(fileName)
{
    m_handle = ::dlopen(fileName.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        m_loadError = QString::fromLocal8Bit(::dlerror());
}

void *RuntimeLibrary::symbol(const char *name) const
{
    if (!m_handle)
        return nullptr;
    return ::dlsym(m_handle, name);
}
