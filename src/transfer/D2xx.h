#pragma once
// The functions of the FTDI D2XX driver library that the program uses
// (eight for a transfer, three more to tell several chips apart), declared
// from the library's public documentation and bound by name at the first
// call.

#include <QString>
#include <cstdint>

class RuntimeLibrary;

namespace d2xx {

using FT_STATUS = std::uint32_t;
using FT_HANDLE = void *;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;

constexpr FT_STATUS FT_OK = 0;
// Returned by every call when the library is missing or incomplete; the
// library itself never returns it.
constexpr FT_STATUS FT_LIBRARY_MISSING = 0xFFFFFFFFu;

#if defined(_WIN32) && !defined(_WIN64)
#define D2XX_CALL __stdcall
#else
#define D2XX_CALL
#endif

constexpr DWORD FT_OPEN_BY_SERIAL_NUMBER = 1;
// FT_OpenEx's `arg` is then the location id itself, not a pointer to it.
constexpr DWORD FT_OPEN_BY_LOCATION = 4;
// Bit 0 of DeviceListInfoNode::Flags: the chip is open (in this process or another).
constexpr ULONG FT_FLAGS_OPENED = 1;

// One entry of the library's device list (FT_DEVICE_LIST_INFO_NODE).
struct DeviceListInfoNode
{
    ULONG Flags;
    ULONG Type;
    ULONG ID;  // vendor id << 16 | product id
    DWORD LocId;
    char SerialNumber[16];
    char Description[64];
    FT_HANDLE ftHandle;
};

struct Functions
{
    FT_STATUS(D2XX_CALL *FT_Open)(int deviceNumber, FT_HANDLE *handle) = nullptr;
    FT_STATUS(D2XX_CALL *FT_ResetDevice)(FT_HANDLE handle) = nullptr;
    FT_STATUS(D2XX_CALL *FT_Purge)(FT_HANDLE handle, ULONG mask) = nullptr;
    FT_STATUS(D2XX_CALL *FT_SetTimeouts)(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout) = nullptr;
    FT_STATUS(D2XX_CALL *FT_GetQueueStatus)(FT_HANDLE handle, DWORD *rxBytes) = nullptr;
    FT_STATUS(D2XX_CALL *FT_GetStatus)(FT_HANDLE handle, DWORD *rxBytes, DWORD *txBytes, DWORD *eventDWord) = nullptr;
    FT_STATUS(D2XX_CALL *FT_Write)(FT_HANDLE handle, void *buffer, DWORD bytesToWrite, DWORD *bytesWritten) = nullptr;
    FT_STATUS(D2XX_CALL *FT_Close)(FT_HANDLE handle) = nullptr;

    // Optional: a library without them serves a single chip, as device 0.
    // FT_OpenEx with FT_OPEN_BY_SERIAL_NUMBER opens the chip whose serial
    // number is the text at `arg`; with FT_OPEN_BY_LOCATION the chip whose
    // location id is `arg`.
    FT_STATUS(D2XX_CALL *FT_OpenEx)(void *arg, DWORD flags, FT_HANDLE *handle) = nullptr;
    FT_STATUS(D2XX_CALL *FT_CreateDeviceInfoList)(DWORD *count) = nullptr;
    FT_STATUS(D2XX_CALL *FT_GetDeviceInfoList)(DeviceListInfoNode *nodes, DWORD *count) = nullptr;
};

// The library's file name on this system: libftd2xx.so, libftd2xx.dylib or
// ftd2xx.dll.
QString defaultLibraryName();
// Why the library `fileName` could not be loaded, as this system's
// operator needs to hear it (on Windows: FTDI's D2XX driver is not
// installed, when the file is nowhere).
QString loadFailure(const QString &fileName, const RuntimeLibrary &library);
// The whole sentence for an operator: the library cannot be used for
// `reason`, and what it takes to send over USB on this system.
QString libraryUnusable(const QString &fileName, const QString &reason);

// The documented name of a status, as "FT_DEVICE_NOT_FOUND".
QString statusName(FT_STATUS status);

// Binds the library by its plain name through the system's library search
// (LD_LIBRARY_PATH and the system folders; on Windows never the current
// folder) the first time functions() is asked for. When it cannot be loaded
// and the fallback is allowed, the same functions are carried out over
// libftdi instead (see FtdiBackend.h).
class Library
{
public:
    enum class Fallback { Libftdi, None };
    explicit Library(QString fileName = defaultLibraryName(), Fallback fallback = Fallback::Libftdi);
    ~Library();
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    // The bound functions, or nullptr when the library cannot be loaded or
    // lacks one of them; errorString() then says which and why.
    const Functions *functions();
    QString fileName() const { return m_fileName; }
    // True when the functions are libftdi's stand-ins.
    bool usesLibftdi() const { return m_usesLibftdi; }
    // libftdi's stand-ins, where the fallback is allowed and libftdi loads,
    // for a device that the library's own functions cannot open; otherwise
    // nullptr and `*why` says why.
    const Functions *libftdiStandIn(QString *why) const { return libftdiStandIn(m_fallback, why); }
    static const Functions *libftdiStandIn(Fallback fallback, QString *why);
    Fallback fallback() const { return m_fallback; }
    QString errorString() const { return m_error; }

private:
    QString m_fileName;
    Fallback m_fallback;
    bool m_usesLibftdi = false;
    bool m_tried = false;
    bool m_complete = false;
    Functions m_functions;
    QString m_error;
};

}  // namespace d2xx
