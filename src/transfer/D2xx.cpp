#include "D2xx.h"

#include "FtdiBackend.h"

#include <QCoreApplication>
#include <QStringList>

#include <iterator>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace d2xx {

QString defaultLibraryName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("ftd2xx.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libftd2xx.dylib");
#else
    return QStringLiteral("libftd2xx.so");
#endif
}

QString statusName(FT_STATUS status)
{
    static const char *const names[] = {
        "FT_OK", "FT_INVALID_HANDLE", "FT_DEVICE_NOT_FOUND", "FT_DEVICE_NOT_OPENED", "FT_IO_ERROR",
        "FT_INSUFFICIENT_RESOURCES", "FT_INVALID_PARAMETER", "FT_INVALID_BAUD_RATE",
        "FT_DEVICE_NOT_OPENED_FOR_ERASE", "FT_DEVICE_NOT_OPENED_FOR_WRITE", "FT_FAILED_TO_WRITE_DEVICE",
        "FT_EEPROM_READ_FAILED", "FT_EEPROM_WRITE_FAILED", "FT_EEPROM_ERASE_FAILED", "FT_EEPROM_NOT_PRESENT",
        "FT_EEPROM_NOT_PROGRAMMED", "FT_INVALID_ARGS", "FT_NOT_SUPPORTED", "FT_OTHER_ERROR",
        "FT_DEVICE_LIST_NOT_READY",
    };
    if (status < std::size(names))
        return QLatin1String(names[status]);
    return QCoreApplication::translate("D2xx", "a status the library does not document");
}

Library::Library(QString fileName, Fallback fallback)
    : m_fileName(std::move(fileName))
    , m_fallback(fallback)
{
}

Library::~Library()
{
    // The library stays loaded until the process ends: a driver library may
    // keep threads of its own that must not lose their code.
}

namespace {
void *openLibrary(const QString &name, QString &error)
{
#ifdef Q_OS_WIN
    HMODULE module = ::LoadLibraryExW(reinterpret_cast<const wchar_t *>(name.utf16()), nullptr,
                                      LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module)
        error = QCoreApplication::translate("D2xx", "Windows error %1").arg(::GetLastError());
    return reinterpret_cast<void *>(module);
#else
    void *handle = ::dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        error = QString::fromLocal8Bit(::dlerror());
    return handle;
#endif
}

void *symbol(void *library, const char *name)
{
#ifdef Q_OS_WIN
    return reinterpret_cast<void *>(::GetProcAddress(reinterpret_cast<HMODULE>(library), name));
#else
    return ::dlsym(library, name);
#endif
}

template <typename F> bool bind(void *library, const char *name, F &target, QStringList &missing)
{
    target = reinterpret_cast<F>(symbol(library, name));
    if (!target)
        missing << QLatin1String(name);
    return target != nullptr;
}
}  // namespace

const Functions *Library::functions()
{
    if (!m_tried) {
        m_tried = true;
        m_handle = openLibrary(m_fileName, m_error);
        if (m_handle) {
            QStringList missing;
            Functions f;
            bind(m_handle, "FT_Open", f.FT_Open, missing);
            bind(m_handle, "FT_ResetDevice", f.FT_ResetDevice, missing);
            bind(m_handle, "FT_Purge", f.FT_Purge, missing);
            bind(m_handle, "FT_SetTimeouts", f.FT_SetTimeouts, missing);
            bind(m_handle, "FT_GetQueueStatus", f.FT_GetQueueStatus, missing);
            bind(m_handle, "FT_GetStatus", f.FT_GetStatus, missing);
            bind(m_handle, "FT_Write", f.FT_Write, missing);
            bind(m_handle, "FT_Close", f.FT_Close, missing);
            // Optional: without them the library serves a single chip.
            QStringList optional;
            bind(m_handle, "FT_OpenEx", f.FT_OpenEx, optional);
            bind(m_handle, "FT_CreateDeviceInfoList", f.FT_CreateDeviceInfoList, optional);
            bind(m_handle, "FT_GetDeviceInfoList", f.FT_GetDeviceInfoList, optional);
            if (missing.isEmpty()) {
                m_functions = f;
                m_complete = true;
            } else {
                m_error = QCoreApplication::translate("D2xx", "it lacks %1").arg(missing.join(QStringLiteral(", ")));
            }
        } else if (m_fallback == Fallback::Libftdi) {
            // No vendor library: the same functions over libftdi, if it is installed.
            QString ftdiError;
            if (const Functions *f = libftdiFunctions(&ftdiError)) {
                m_functions = *f;
                m_complete = true;
                m_usesLibftdi = true;
            } else {
                m_error += QStringLiteral("; %1").arg(ftdiError);
            }
        }
    }
    return m_complete ? &m_functions : nullptr;
}

const Functions *Library::libftdiStandIn(QString *why) const
{
    if (m_fallback != Fallback::Libftdi) {
        *why = QCoreApplication::translate("D2xx", "libftdi is not to be used");
        return nullptr;
    }
    return libftdiFunctions(why);
}

}  // namespace d2xx
