#include "D2xx.h"

#include "FtdiBackend.h"

#include <QStringList>

#include "common/RuntimeLibrary.h"
#include "common/Texts.h"

#include <iterator>

namespace d2xx {

// The status indexes a table of the 20 documented names: 2 gives "FT_DEVICE_NOT_FOUND". Anything
// from 20 up, FT_LIBRARY_MISSING included, gets the undocumented text.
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
    return Texts::UndocumentedStatus;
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

const Functions *Library::functions()
{
    // Only the first call loads anything; later calls return the same functions or the same null,
    // and a failure is never retried.
    if (!m_tried) {
        m_tried = true;
        RuntimeLibrary library(m_fileName);
        if (library.loaded()) {
            Functions f;
            library.require(f.FT_Open, "FT_Open");
            library.require(f.FT_ResetDevice, "FT_ResetDevice");
            library.require(f.FT_Purge, "FT_Purge");
            library.require(f.FT_SetTimeouts, "FT_SetTimeouts");
            library.require(f.FT_GetQueueStatus, "FT_GetQueueStatus");
            library.require(f.FT_GetStatus, "FT_GetStatus");
            library.require(f.FT_Write, "FT_Write");
            library.require(f.FT_Close, "FT_Close");
            // Optional: without them the library serves a single chip.
            library.offer(f.FT_OpenEx, "FT_OpenEx");
            library.offer(f.FT_CreateDeviceInfoList, "FT_CreateDeviceInfoList");
            library.offer(f.FT_GetDeviceInfoList, "FT_GetDeviceInfoList");
            // A library that loaded but lacks a required function gets no fallback; its error
            // names the missing functions, joined by ", ".
            if (library.usable()) {
                m_functions = f;
                m_complete = true;
            } else {
                m_error = Texts::usbLibraryLacks(library.missing().join(QStringLiteral(", ")));
            }
        } else {
            m_error = loadFailure(m_fileName, library);
            if (m_fallback == Fallback::Libftdi) {
                // No vendor library: the same functions over libftdi, if it is installed.
                QString ftdiError;
                if (const Functions *f = libftdiFunctions(&ftdiError)) {
                    m_functions = *f;
                    m_complete = true;
                    m_usesLibftdi = true;
                } else if (!ftdiError.isEmpty()) {
                    // libftdi's reason, when it gives one, follows the load failure after "; ".
                    m_error += QStringLiteral("; %1").arg(ftdiError);
                }
            }
        }
    }
    // Null unless a full set of functions was bound, from the library or from libftdi.
    return m_complete ? &m_functions : nullptr;
}

const Functions *Library::libftdiStandIn(Fallback fallback, QString *why)
{
    // With the fallback refused, libftdi is never tried, and `*why` says so.
    if (fallback != Fallback::Libftdi) {
        *why = Texts::LibftdiNotToBeUsed;
        return nullptr;
    }
    return libftdiFunctions(why);
}

}  // namespace d2xx
