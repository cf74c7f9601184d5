#include "FtdiBackend.h"

#include "UsbDevices.h"
#include "common/Texts.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <mutex>
#include <vector>

#ifndef Q_OS_WIN
#include <dlfcn.h>
#endif

namespace d2xx {

QString libftdiLibraryName()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("libftdi1.2.dylib");
#else
    return QStringLiteral("libftdi1.so.2");
#endif
}

namespace {

// --- What the backend needs of libftdi 1.x (declared here; the program does
// not build against libftdi's header) ---------------------------------------

// struct ftdi_context is used through pointers only, except for its first
// four members, which hold the USB time-outs. libftdi has no call that sets
// them; these members have kept their place in every libftdi1.so.2 release.
struct FtdiContextHead
{
    void *usbContext;        // struct libusb_context *usb_ctx
    void *usbDeviceHandle;   // struct libusb_device_handle *usb_dev
    int usbReadTimeout;      // usb_read_timeout, milliseconds
    int usbWriteTimeout;     // usb_write_timeout, milliseconds
};

// struct ftdi_device_list, as ftdi_usb_find_all() hands it out. Freeing a
// list does not close a device opened from it.
struct FtdiDeviceList
{
    FtdiDeviceList *next;
    void *device;  // struct libusb_device *
};

struct FtdiApi
{
    void *(*newContext)() = nullptr;                                            // ftdi_new
    void (*freeContext)(void *) = nullptr;                                      // ftdi_free
    int (*findAll)(void *, FtdiDeviceList **, int vendor, int product) = nullptr;  // ftdi_usb_find_all
    void (*freeList)(FtdiDeviceList **) = nullptr;                              // ftdi_list_free
    int (*openDevice)(void *, void *device) = nullptr;                          // ftdi_usb_open_dev
    // ftdi_usb_open_desc: the chip of this vendor, product and (when not
    // null) description and serial number; -3 when there is none.
    int (*openDescription)(void *, int vendor, int product, const char *description, const char *serial) = nullptr;
    int (*reset)(void *) = nullptr;                                             // ftdi_usb_reset
    // Empties the chip's buffer of data for the computer / from the
    // computer: ftdi_tciflush / ftdi_tcoflush (libftdi 1.5), or the older
    // ftdi_usb_purge_rx_buffer / ftdi_usb_purge_tx_buffer.
    int (*flushReceive)(void *) = nullptr;
    int (*flushTransmit)(void *) = nullptr;
    int (*readData)(void *, unsigned char *, int) = nullptr;                   // ftdi_read_data
    int (*writeData)(void *, const unsigned char *, int) = nullptr;            // ftdi_write_data
    int (*close)(void *) = nullptr;                                             // ftdi_usb_close
    const char *(*errorString)(void *) = nullptr;                               // ftdi_get_error_string
    // From libusb, which libftdi loads: where a found device sits, to name its
    // device node in messages. Optional.
    std::uint8_t (*busNumber)(void *) = nullptr;       // libusb_get_bus_number
    std::uint8_t (*deviceAddress)(void *) = nullptr;   // libusb_get_device_address
    void *(*deviceOfHandle)(void *) = nullptr;         // libusb_get_device
};

constexpr int FtdiVendor = 0x0403;
// FT232R/FT245R, FT2232, FT4232H, FT232H, FT-X: the usual product ids.
constexpr int FtdiProducts[] = {0x6001, 0x6010, 0x6011, 0x6014, 0x6015};
const char *const ProductList = "6001, 6010, 6011, 6014 or 6015";

constexpr int LibusbErrorTimeout = -7;

// Received bytes kept for the receive-queue count; once this many wait,
// nothing more is read from the chip (as the vendor's driver stops reading
// when its buffer is full).
constexpr int ReceiveBufferBytes = 65536;
// Each read from the chip can take until the chip's latency timer sends its
// two status bytes (16 ms by default), so the count is refreshed from the
// chip at most this often; in between it reports what was already read.
// The first count after open, reset or purge always reads.
constexpr std::chrono::milliseconds ReadInterval(100);
constexpr int ReadChunkBytes = 4096;

struct Device
{
    void *context = nullptr;  // struct ftdi_context *, open device
    QString node;             // /dev/bus/usb/BBB/DDD when known
    std::vector<unsigned char> received;
    bool readSinceReset = false;
    std::chrono::steady_clock::time_point lastRead;
};

std::mutex g_mutex;  // guards everything below and every libftdi call
FtdiApi g_api;
Device g_device;
QString g_lastError;

FT_STATUS fail(FT_STATUS status, const QString &text)
{
    g_lastError = text;
    return status;
}

QString libftdiText(void *context)
{
    const char *text = context ? g_api.errorString(context) : nullptr;
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("no reason given");
}

QString libusbText(int code)
{
    switch (code) {
    case -1: return QStringLiteral("input/output error");
    case -3: return QStringLiteral("access denied");
    case -4: return QStringLiteral("no such device: it may have been unplugged or switched off");
    case -6: return QStringLiteral("the device is busy");
    case -7: return QStringLiteral("timed out");
    case -9: return QStringLiteral("the endpoint stalled");
    case -11: return QStringLiteral("out of memory");
    default: return QStringLiteral("error %1").arg(code);
    }
}

bool isOpenHandle(FT_HANDLE handle)
{
    return handle == &g_device && g_device.context != nullptr;
}

FT_STATUS notOpen()
{
    return fail(FT_INVALID_HANDLE, QStringLiteral("The USB device is not open."));
}

void forgetReceived()
{
    g_device.received.clear();
    g_device.readSinceReset = false;
}

QString deviceNode(void *usbDevice)
{
    if (!g_api.busNumber || !g_api.deviceAddress || !usbDevice)
        return {};
    return QStringLiteral("/dev/bus/usb/%1/%2")
        .arg(g_api.busNumber(usbDevice), 3, 10, QLatin1Char('0'))
        .arg(g_api.deviceAddress(usbDevice), 3, 10, QLatin1Char('0'));
}

QString theDevice(const QString &node)
{
    return node.isEmpty() ? QStringLiteral("the USB device") : QStringLiteral("the USB device %1").arg(node);
}

// The same, to begin a sentence.
QString TheDevice(const QString &node)
{
    QString text = theDevice(node);
    text[0] = text[0].toUpper();
    return text;
}

// An I/O failure of the open device: "<what> <the device> failed (libftdi
// error N: reason)."
FT_STATUS deviceFailure(const QString &what, int result)
{
    return fail(FT_IO_ERROR, QStringLiteral("%1 %2 failed (libftdi error %3: %4).")
                                 .arg(what, theDevice(g_device.node))
                                 .arg(result)
                                 .arg(libftdiText(g_device.context)));
}

// The text for a device that libusb could not open, or could not take over
// from the kernel's driver, for lack of permission.
QString permissionText(const QString &node, const QString &libftdiReason)
{
    return Texts::usbNoPermission(theDevice(node), QStringLiteral("libftdi: %1").arg(libftdiReason), owningGroup(node));
}

QString openFailureText(int result, const QString &node, const QString &reason)
{
    switch (result) {
    case -4:  // libusb_open() failed
        if (accessDenied(node))
            return permissionText(node, reason);
        return QStringLiteral("%1 could not be opened (libftdi: %2).").arg(TheDevice(node), reason);
    case -8:  // inappropriate permissions (the kernel's driver could not be detached)
        return permissionText(node, reason);
    case -3:  // set configuration failed
    case -5:  // claim failed
        return Texts::usbInUse(TheDevice(node), QStringLiteral("libftdi: %1").arg(reason));
    default:
        return QStringLiteral("%1 could not be opened (libftdi error %2: %3).").arg(TheDevice(node)).arg(result).arg(reason);
    }
}

// Reads what the chip holds for the computer into the receive buffer when it
// is time to (see ReadInterval).
FT_STATUS refreshReceived()
{
    Device &d = g_device;
    const int room = ReceiveBufferBytes - static_cast<int>(d.received.size());
    if (room <= 0)
        return FT_OK;
    const auto now = std::chrono::steady_clock::now();
    if (d.readSinceReset && now - d.lastRead < ReadInterval)
        return FT_OK;
    d.readSinceReset = true;
    d.lastRead = now;
    // ftdi_read_data() returns once the chip has nothing more or the buffer
    // given is full; in the second case there may be more.
    unsigned char buffer[ReadChunkBytes];
    for (int left = room; left > 0;) {
        const int asked = std::min(left, ReadChunkBytes);
        const int n = g_api.readData(d.context, buffer, asked);
        if (n == LibusbErrorTimeout)
            return FT_OK;  // the chip sent nothing, not even its status bytes
        if (n < 0) {
            return fail(FT_IO_ERROR, QStringLiteral("Reading from %1 failed: %2 (%3).")
                                         .arg(theDevice(d.node), libftdiText(d.context), libusbText(n)));
        }
        d.received.insert(d.received.end(), buffer, buffer + n);
        if (n < asked)
            break;
        left -= n;
    }
    return FT_OK;
}

// --- The eight functions ----------------------------------------------------

FT_STATUS D2XX_CALL ftOpen(int deviceNumber, FT_HANDLE *handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!handle || deviceNumber < 0)
        return fail(FT_INVALID_PARAMETER, QStringLiteral("FT_Open was called without a place for the handle "
                                                         "or with a negative device number."));
    if (g_device.context)
        return fail(FT_DEVICE_NOT_OPENED, QStringLiteral("%1 is open already.").arg(TheDevice(g_device.node)));

    void *context = g_api.newContext();
    if (!context)
        return fail(FT_INSUFFICIENT_RESOURCES, QStringLiteral("libftdi could not set up USB access (ftdi_new failed)."));

    // Every FTDI chip of the usual kinds, in bus order kind by kind.
    std::vector<FtdiDeviceList *> lists;
    std::vector<void *> devices;
    auto freeLists = [&] {
        for (FtdiDeviceList *list : lists)
            g_api.freeList(&list);
        lists.clear();
    };
    for (int product : FtdiProducts) {
        FtdiDeviceList *list = nullptr;
        const int found = g_api.findAll(context, &list, FtdiVendor, product);
        if (found < 0) {
            const QString reason = libftdiText(context);
            freeLists();
            g_api.freeContext(context);
            return fail(FT_DEVICE_NOT_FOUND, QStringLiteral("The USB devices could not be listed (libftdi error %1: %2).")
                                                 .arg(found)
                                                 .arg(reason));
        }
        lists.push_back(list);
        for (FtdiDeviceList *entry = list; entry; entry = entry->next)
            devices.push_back(entry->device);
    }
    if (devices.size() <= std::size_t(deviceNumber)) {
        freeLists();
        g_api.freeContext(context);
        if (devices.empty()) {
            return fail(FT_DEVICE_NOT_FOUND, Texts::usbNoDevice(QStringLiteral("vendor %1, product %2")
                                                                    .arg(FtdiVendor, 4, 16, QLatin1Char('0'))
                                                                    .arg(QLatin1String(ProductList))));
        }
        return fail(FT_DEVICE_NOT_FOUND, QStringLiteral("Only %1 FTDI USB device(s) were found; there is no device "
                                                        "number %2.")
                                             .arg(devices.size())
                                             .arg(deviceNumber));
    }
    void *device = devices[std::size_t(deviceNumber)];
    const QString node = deviceNode(device);
    const int opened = g_api.openDevice(context, device);
    freeLists();
    if (opened != 0) {
        const QString reason = libftdiText(context);
        g_api.freeContext(context);
        return fail(FT_DEVICE_NOT_OPENED, openFailureText(opened, node, reason));
    }
    g_device.context = context;
    g_device.node = node;
    forgetReceived();
    *handle = &g_device;
    return FT_OK;
}

// The chip with the serial number at `arg`, found among the usual products.
FT_STATUS D2XX_CALL ftOpenEx(void *arg, DWORD flags, FT_HANDLE *handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!handle || !arg || flags != FT_OPEN_BY_SERIAL_NUMBER)
        return fail(FT_INVALID_PARAMETER, QStringLiteral("FT_OpenEx was called without a place for the handle or "
                                                         "without a serial number."));
    if (g_device.context)
        return fail(FT_DEVICE_NOT_OPENED, QStringLiteral("%1 is open already.").arg(TheDevice(g_device.node)));
    const QByteArray serial(static_cast<const char *>(arg));
    void *context = g_api.newContext();
    if (!context)
        return fail(FT_INSUFFICIENT_RESOURCES, QStringLiteral("libftdi could not set up USB access (ftdi_new failed)."));
    for (int product : FtdiProducts) {
        const int opened = g_api.openDescription(context, FtdiVendor, product, nullptr, serial.constData());
        if (opened == -3)
            continue;  // no chip of this kind with that serial number
        if (opened != 0) {
            const QString reason = libftdiText(context);
            g_api.freeContext(context);
            return fail(FT_DEVICE_NOT_OPENED, openFailureText(opened, QString(), reason));
        }
        g_device.context = context;
        void *usbHandle = static_cast<FtdiContextHead *>(context)->usbDeviceHandle;
        g_device.node = g_api.deviceOfHandle && usbHandle ? deviceNode(g_api.deviceOfHandle(usbHandle)) : QString();
        forgetReceived();
        *handle = &g_device;
        return FT_OK;
    }
    g_api.freeContext(context);
    return fail(FT_DEVICE_NOT_FOUND,
                Texts::usbChipNotFound(QString::fromLatin1(serial),
                                       QStringLiteral("vendor %1, product %2")
                                           .arg(FtdiVendor, 4, 16, QLatin1Char('0'))
                                           .arg(QLatin1String(ProductList))));
}

FT_STATUS D2XX_CALL ftResetDevice(FT_HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!isOpenHandle(handle))
        return notOpen();
    forgetReceived();
    const int result = g_api.reset(g_device.context);
    if (result != 0) {
        return deviceFailure(QStringLiteral("Resetting"), result);
    }
    return FT_OK;
}

FT_STATUS D2XX_CALL ftPurge(FT_HANDLE handle, ULONG mask)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!isOpenHandle(handle))
        return notOpen();
    if (mask & FT_PURGE_RX) {
        forgetReceived();
        const int result = g_api.flushReceive(g_device.context);
        if (result != 0) {
            return deviceFailure(QStringLiteral("Emptying the receive buffer of"), result);
        }
    }
    if (mask & FT_PURGE_TX) {
        const int result = g_api.flushTransmit(g_device.context);
        if (result != 0) {
            return deviceFailure(QStringLiteral("Emptying the transmit buffer of"), result);
        }
    }
    return FT_OK;
}

FT_STATUS D2XX_CALL ftSetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!isOpenHandle(handle))
        return notOpen();
    auto head = static_cast<FtdiContextHead *>(g_device.context);
    head->usbReadTimeout = static_cast<int>(std::min<ULONG>(readTimeout, INT_MAX));
    head->usbWriteTimeout = static_cast<int>(std::min<ULONG>(writeTimeout, INT_MAX));
    return FT_OK;
}

FT_STATUS D2XX_CALL ftGetQueueStatus(FT_HANDLE handle, DWORD *rxBytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!isOpenHandle(handle))
        return notOpen();
    if (!rxBytes)
        return fail(FT_INVALID_PARAMETER, QStringLiteral("FT_GetQueueStatus was called without a place for the count."));
    const FT_STATUS status = refreshReceived();
    if (status != FT_OK)
        return status;
    *rxBytes = static_cast<DWORD>(g_device.received.size());
    return FT_OK;
}

FT_STATUS D2XX_CALL ftGetStatus(FT_HANDLE handle, DWORD *rxBytes, DWORD *txBytes, DWORD *eventDWord)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!isOpenHandle(handle))
        return notOpen();
    if (!rxBytes || !txBytes || !eventDWord)
        return fail(FT_INVALID_PARAMETER, QStringLiteral("FT_GetStatus was called without a place for a result."));
    const FT_STATUS status = refreshReceived();
    if (status != FT_OK)
        return status;
    *rxBytes = static_cast<DWORD>(g_device.received.size());
    *txBytes = 0;  // a write returns only when the chip has taken every byte
    *eventDWord = 0;
    return FT_OK;
}

FT_STATUS D2XX_CALL ftWrite(FT_HANDLE handle, void *buffer, DWORD bytesToWrite, DWORD *bytesWritten)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (bytesWritten)
        *bytesWritten = 0;
    if (!isOpenHandle(handle))
        return notOpen();
    if (bytesToWrite == 0)
        return FT_OK;
    if (!buffer || bytesToWrite > static_cast<DWORD>(INT_MAX))
        return fail(FT_INVALID_PARAMETER, QStringLiteral("FT_Write was called without data or with too much."));
    const int size = static_cast<int>(bytesToWrite);
    const int written = g_api.writeData(g_device.context, static_cast<const unsigned char *>(buffer), size);
    if (written < 0) {
        return deviceFailure(QStringLiteral("Writing %1 bytes to").arg(size), written);
    }
    if (bytesWritten)
        *bytesWritten = static_cast<DWORD>(written);
    if (written != size) {
        return fail(FT_IO_ERROR,
                    QStringLiteral("Only %1 of %2 bytes were written to %3.").arg(written).arg(size).arg(theDevice(g_device.node)));
    }
    return FT_OK;
}

FT_STATUS D2XX_CALL ftClose(FT_HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!isOpenHandle(handle))
        return notOpen();
    void *context = g_device.context;
    const QString node = g_device.node;
    const int result = g_api.close(context);
    const QString reason = result != 0 ? libftdiText(context) : QString();
    g_api.freeContext(context);
    g_device.context = nullptr;
    g_device.node.clear();
    forgetReceived();
    if (result != 0) {
        return fail(FT_IO_ERROR, QStringLiteral("Closing %1 failed (libftdi error %2: %3); it is closed all the same.")
                                     .arg(theDevice(node))
                                     .arg(result)
                                     .arg(reason));
    }
    return FT_OK;
}

// --- Loading ----------------------------------------------------------------

struct Loaded
{
    bool complete = false;
    QString error;
    Functions functions;
};

#ifndef Q_OS_WIN
template <typename F> void bind(void *library, const char *name, F &target, QStringList *missing)
{
    target = reinterpret_cast<F>(::dlsym(library, name));
    if (!target && missing)
        *missing << QLatin1String(name);
}
#endif

Loaded load()
{
    Loaded result;
#ifdef Q_OS_WIN
    result.error = QStringLiteral("libftdi is not used on Windows");
#else
    const QString name = libftdiLibraryName();
    void *library = ::dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        result.error = QStringLiteral("%1 cannot be loaded: %2").arg(name, QString::fromLocal8Bit(::dlerror()));
        return result;
    }
    // The library stays loaded until the process ends.
    QStringList missing;
    FtdiApi api;
    bind(library, "ftdi_new", api.newContext, &missing);
    bind(library, "ftdi_free", api.freeContext, &missing);
    bind(library, "ftdi_usb_find_all", api.findAll, &missing);
    bind(library, "ftdi_list_free", api.freeList, &missing);
    bind(library, "ftdi_usb_open_dev", api.openDevice, &missing);
    bind(library, "ftdi_usb_open_desc", api.openDescription, &missing);
    bind(library, "ftdi_usb_reset", api.reset, &missing);
    bind(library, "ftdi_tciflush", api.flushReceive, nullptr);
    bind(library, "ftdi_tcoflush", api.flushTransmit, nullptr);
    if (!api.flushReceive || !api.flushTransmit) {
        // Before libftdi 1.5 the same requests had these names.
        bind(library, "ftdi_usb_purge_rx_buffer", api.flushReceive, &missing);
        bind(library, "ftdi_usb_purge_tx_buffer", api.flushTransmit, &missing);
    }
    bind(library, "ftdi_read_data", api.readData, &missing);
    bind(library, "ftdi_write_data", api.writeData, &missing);
    bind(library, "ftdi_usb_close", api.close, &missing);
    bind(library, "ftdi_get_error_string", api.errorString, &missing);
    // Found through libftdi's own dependency on libusb-1.0.
    bind(library, "libusb_get_bus_number", api.busNumber, nullptr);
    bind(library, "libusb_get_device_address", api.deviceAddress, nullptr);
    bind(library, "libusb_get_device", api.deviceOfHandle, nullptr);
    if (!missing.isEmpty()) {
        result.error = QStringLiteral("%1 lacks %2").arg(name, missing.join(QStringLiteral(", ")));
        return result;
    }
    g_api = api;
    result.functions.FT_Open = ftOpen;
    result.functions.FT_ResetDevice = ftResetDevice;
    result.functions.FT_Purge = ftPurge;
    result.functions.FT_SetTimeouts = ftSetTimeouts;
    result.functions.FT_GetQueueStatus = ftGetQueueStatus;
    result.functions.FT_GetStatus = ftGetStatus;
    result.functions.FT_Write = ftWrite;
    result.functions.FT_Close = ftClose;
    result.functions.FT_OpenEx = ftOpenEx;
    result.complete = true;
#endif
    return result;
}

}  // namespace

const Functions *libftdiFunctions(QString *error)
{
    static const Loaded loaded = load();  // thread-safe, once
    if (!loaded.complete && error)
        *error = loaded.error;
    return loaded.complete ? &loaded.functions : nullptr;
}

QString libftdiLastError()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_lastError;
}

}  // namespace d2xx
