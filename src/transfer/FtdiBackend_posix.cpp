#include "FtdiBackend.h"

#include "ports/UsbDevices.h"
#include "common/RuntimeLibrary.h"
#include "common/Texts.h"

#include <QStringList>

#include <libftdi1/ftdi.h>
#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>


namespace d2xx {

namespace {
// The functions of libftdi (and of libusb, which it loads) that the backend
// calls, typed by their own headers.
struct FtdiApi
{
    decltype(&ftdi_new) newContext = nullptr;
    decltype(&ftdi_free) freeContext = nullptr;
    decltype(&ftdi_usb_find_all) findAll = nullptr;
    decltype(&ftdi_list_free) freeList = nullptr;
    decltype(&ftdi_usb_open_dev) openDevice = nullptr;
    // The strings of a found device, opened for the moment where it is not open.
    decltype(&ftdi_usb_get_strings) strings = nullptr;
    decltype(&ftdi_usb_reset) reset = nullptr;
    // Empties the chip's buffer of data for the computer / from the
    // computer: ftdi_tciflush / ftdi_tcoflush (libftdi 1.5), or the older
    // ftdi_usb_purge_rx_buffer / ftdi_usb_purge_tx_buffer.
    int (*flushReceive)(ftdi_context *) = nullptr;
    int (*flushTransmit)(ftdi_context *) = nullptr;
    decltype(&ftdi_read_data) readData = nullptr;
    decltype(&ftdi_write_data) writeData = nullptr;
    decltype(&ftdi_usb_close) close = nullptr;
    decltype(&ftdi_get_error_string) errorString = nullptr;
    // Where a device sits, to name its node in messages, to tell a chip that
    // is open already and to find one by its location. Optional.
    decltype(&libusb_get_bus_number) busNumber = nullptr;
    decltype(&libusb_get_device_address) deviceAddress = nullptr;
    decltype(&libusb_get_port_numbers) portNumbers = nullptr;
    decltype(&libusb_get_device) deviceOfHandle = nullptr;
};

constexpr int FtdiVendor = 0x0403;
// FT232R/FT245R, FT2232, FT4232H, FT232H, FT-X: the usual product ids.
constexpr int FtdiProducts[] = {0x6001, 0x6010, 0x6011, 0x6014, 0x6015};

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

// One open chip; its address is the handle.
struct Device
{
    bool closed = false;
    ftdi_context *context = nullptr;
    QString node;  // its device node (usbDeviceNode) when known
    std::vector<unsigned char> received;
    bool readSinceReset = false;
    std::chrono::steady_clock::time_point lastRead;
    QString lastError;  // guarded by the registry's lock
};

// The open chips and the last failure. Left to the end of the process on
// purpose: a call stuck in a chip may return after the program's end has
// begun, and must find them still there.
struct Registry
{
    std::mutex mutex;      // guards the members below; held for a moment only
    // Held by every call into libftdi, whichever chip it is for: the calls
    // of several chips take turns, so a write that waits on one chip holds
    // the others up to its write time-out. Two threads in libusb at once
    // lost requests now and then in our runs on emulated USB (umockdev: a
    // call that never returned); FTDI's own library, the usual driver, is
    // not held back by this.
    std::mutex turn;
    std::vector<std::shared_ptr<Device>> devices;  // the open ones
};

// The failure of the last call made in this thread, for a call that has no
// open device to keep it (an open, a listing). Each chip's calls run in a
// thread of their own, which reads what failed right after its call: two
// chips that fail to open at once each read their own reason.
thread_local QString t_lastError;

Registry &registry()
{
    static Registry *const kept = new Registry;
    return *kept;
}

FtdiApi g_api;

// Notes a failure of `device` (null: of a call without an open device).
FT_STATUS fail(Device *device, FT_STATUS status, const QString &text)
{
    if (device) {
        std::lock_guard<std::mutex> lock(registry().mutex);
        device->lastError = text;
    }
    t_lastError = text;
    return status;
}

FT_STATUS fail(FT_STATUS status, const QString &text)
{
    return fail(nullptr, status, text);
}

std::shared_ptr<Device> findDevice(FT_HANDLE handle)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    for (const auto &device : registry().devices)
        if (device.get() == handle)
            return device;
    return nullptr;
}

// The open chip of `handle`, held and locked for one call.
class OpenChip
{
public:
    explicit OpenChip(FT_HANDLE handle)
        : m_device(findDevice(handle))
    {
        if (m_device) {
            m_lock = std::unique_lock<std::mutex>(registry().turn);
            if (m_device->closed)
                m_device = nullptr;
        }
    }
    Device *operator->() const { return m_device.get(); }
    Device &operator*() const { return *m_device; }
    Device *get() const { return m_device.get(); }
    explicit operator bool() const { return m_device != nullptr; }

private:
    std::shared_ptr<Device> m_device;
    std::unique_lock<std::mutex> m_lock;
};

QString libftdiText(ftdi_context *context)
{
    const char *text = context ? g_api.errorString(context) : nullptr;
    return text ? QString::fromLocal8Bit(text) : Texts::LibftdiNoReason.toString();
}

QString libusbText(int code)
{
    switch (code) {
    case -1: return Texts::LibusbIoError;
    case -3: return Texts::LibusbAccessDenied;
    case -4: return Texts::LibusbNoDevice;
    case -6: return Texts::LibusbBusy;
    case -7: return Texts::LibusbTimedOut;
    case -9: return Texts::LibusbStalled;
    case -11: return Texts::LibusbNoMemory;
    default: return Texts::libusbError(code);
    }
}

FT_STATUS notOpen()
{
    return fail(FT_INVALID_HANDLE, Texts::UsbDeviceNotOpen);
}

void forgetReceived(Device &device)
{
    device.received.clear();
    device.readSinceReset = false;
}

QString deviceNode(libusb_device *usbDevice)
{
    if (!g_api.busNumber || !g_api.deviceAddress || !usbDevice)
        return {};
    return usbDeviceNode(g_api.busNumber(usbDevice), g_api.deviceAddress(usbDevice));
}

// The location id of a device: one hex digit each for its bus and the ports
// on the way, as FTDI's library forms it; 0 where that cannot be told.
std::uint32_t locationId(libusb_device *usbDevice)
{
    if (!g_api.busNumber || !g_api.portNumbers)
        return 0;
    std::uint8_t ports[7];
    const int depth = g_api.portNumbers(usbDevice, ports, int(sizeof ports));
    std::uint32_t id = g_api.busNumber(usbDevice);
    if (depth <= 0 || id > 15)
        return 0;
    for (int i = 0; i < depth; ++i) {
        if (ports[i] > 15)
            return 0;
        id = id << 4 | ports[i];
    }
    return id;
}

bool isOpenAlready(const QString &node)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    return !node.isEmpty() && std::any_of(registry().devices.cbegin(), registry().devices.cend(),
                                          [&](const auto &device) { return device->node == node; });
}

// An I/O failure of the open device. `sentence` says what failed, given the
// device, libftdi's error number and its reason, as
// Texts::libftdiResetFailed() does.
template<typename Sentence>
FT_STATUS deviceFailure(Device &device, Sentence sentence, int result)
{
    return fail(&device, FT_IO_ERROR,
                sentence(Texts::usbDeviceNamed(device.node), result, libftdiText(device.context)));
}

// The text for a device that libusb could not open, or could not take over
// from the kernel's driver, for lack of permission.
QString permissionText(const QString &node, const QString &libftdiReason)
{
    return Texts::usbNoPermission(Texts::usbDeviceNamed(node), QStringLiteral("libftdi: %1").arg(libftdiReason), owningGroup(node));
}

QString openFailureText(int result, const QString &node, const QString &reason)
{
    switch (result) {
    case -4:  // libusb_open() failed
        if (accessDenied(node))
            return permissionText(node, reason);
        return Texts::libftdiOpenFailed(Texts::usbDeviceNamedAtStart(node), reason);
    case -8:  // inappropriate permissions (the kernel's driver could not be detached)
        return permissionText(node, reason);
    case -3:  // set configuration failed
    case -5:  // claim failed
        return Texts::usbInUse(Texts::usbDeviceNamedAtStart(node), QStringLiteral("libftdi: %1").arg(reason));
    default:
        return Texts::libftdiOpenFailed(Texts::usbDeviceNamedAtStart(node), result, reason);
    }
}

// A new open device of `context`, which libftdi has just opened.
FT_HANDLE keep(ftdi_context *context, const QString &node)
{
    auto device = std::make_shared<Device>();
    device->context = context;
    device->node = node;
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().devices.push_back(device);
    return device.get();
}

// Reads what the chip holds for the computer into the receive buffer when it
// is time to (see ReadInterval).
FT_STATUS refreshReceived(Device &d)
{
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
            return fail(&d, FT_IO_ERROR,
                        Texts::libftdiReadFailed(Texts::usbDeviceNamed(d.node), libftdiText(d.context), libusbText(n)));
        }
        d.received.insert(d.received.end(), buffer, buffer + n);
        if (n < asked)
            break;
        left -= n;
    }
    return FT_OK;
}

// Every FTDI chip of the usual kinds, in bus order kind by kind, found with
// `context`; the lists are freed when this is.
class FoundChips
{
public:
    explicit FoundChips(ftdi_context *context)
    {
        for (int product : FtdiProducts) {
            ftdi_device_list *list = nullptr;
            const int found = g_api.findAll(context, &list, FtdiVendor, product);
            if (found < 0) {
                error = found;
                return;
            }
            m_lists.push_back(list);
            for (ftdi_device_list *entry = list; entry; entry = entry->next)
                devices.push_back(entry->dev);
        }
    }
    ~FoundChips()
    {
        for (ftdi_device_list *list : m_lists)
            g_api.freeList(&list);
    }
    FoundChips(const FoundChips &) = delete;
    FoundChips &operator=(const FoundChips &) = delete;

    int error = 0;  // libftdi's, when the devices could not be listed
    std::vector<libusb_device *> devices;

private:
    std::vector<ftdi_device_list *> m_lists;
};

QString usualProducts()
{
    return Texts::UsualFtdiChips;
}

// Opens `device` (found with `context`) as the handle at `handle`.
FT_STATUS openFound(ftdi_context *context, libusb_device *device, FT_HANDLE *handle)
{
    const QString node = deviceNode(device);
    if (isOpenAlready(node)) {
        g_api.freeContext(context);
        return fail(FT_DEVICE_NOT_OPENED, Texts::usbDeviceOpenAlready(Texts::usbDeviceNamedAtStart(node)));
    }
    const int opened = g_api.openDevice(context, device);
    if (opened != 0) {
        const QString reason = libftdiText(context);
        g_api.freeContext(context);
        return fail(FT_DEVICE_NOT_OPENED, openFailureText(opened, node, reason));
    }
    *handle = keep(context, node);
    return FT_OK;
}

ftdi_context *newContext(FT_STATUS &status)
{
    ftdi_context *context = g_api.newContext();
    status = context ? FT_OK
                     : fail(FT_INSUFFICIENT_RESOURCES, Texts::LibftdiNoContext);
    return context;
}

FT_STATUS listingFailed(ftdi_context *context, int error)
{
    const QString reason = libftdiText(context);
    g_api.freeContext(context);
    return fail(FT_DEVICE_NOT_FOUND, Texts::libftdiListingFailed(error, reason));
}

// --- The eight functions ----------------------------------------------------

FT_STATUS D2XX_CALL ftOpen(int deviceNumber, FT_HANDLE *handle)
{
    std::lock_guard<std::mutex> lock(registry().turn);
    if (!handle || deviceNumber < 0)
        return fail(FT_INVALID_PARAMETER, Texts::FtOpenMisused);
    FT_STATUS status = FT_OK;
    ftdi_context *context = newContext(status);
    if (!context)
        return status;
    const FoundChips found(context);
    if (found.error < 0)
        return listingFailed(context, found.error);
    if (found.devices.size() <= std::size_t(deviceNumber)) {
        g_api.freeContext(context);
        if (found.devices.empty())
            return fail(FT_DEVICE_NOT_FOUND, Texts::usbNoDevice(usualProducts()));
        return fail(FT_DEVICE_NOT_FOUND, Texts::usbNoDeviceNumber(qsizetype(found.devices.size()), deviceNumber));
    }
    return openFound(context, found.devices[std::size_t(deviceNumber)], handle);
}

// The chip with the serial number at `arg`, found among the usual products,
// or the one at the location id `arg`.
FT_STATUS D2XX_CALL ftOpenEx(void *arg, DWORD flags, FT_HANDLE *handle)
{
    std::lock_guard<std::mutex> lock(registry().turn);
    if (!handle || (flags == FT_OPEN_BY_SERIAL_NUMBER && !arg)
        || (flags != FT_OPEN_BY_SERIAL_NUMBER && flags != FT_OPEN_BY_LOCATION))
        return fail(FT_INVALID_PARAMETER, Texts::FtOpenExMisused);
    FT_STATUS status = FT_OK;
    ftdi_context *context = newContext(status);
    if (!context)
        return status;

    if (flags == FT_OPEN_BY_LOCATION) {
        const auto wanted = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(arg));
        const FoundChips found(context);
        if (found.error < 0)
            return listingFailed(context, found.error);
        for (libusb_device *device : found.devices) {
            if (locationId(device) == wanted)
                return openFound(context, device, handle);
        }
        g_api.freeContext(context);
        const QString place = usbPathOfLocationId(wanted);
        return fail(FT_DEVICE_NOT_FOUND, place.isEmpty() ? Texts::usbNoDevice(usualProducts())
                                                         : Texts::usbNoChipAtPlace(place));
    }

    // The first chip with that serial number that is not open here already.
    // Chips are only asked for their serial number: none is claimed or
    // taken from the kernel's driver but the one opened.
    const QByteArray wanted(static_cast<const char *>(arg));
    const FoundChips found(context);
    if (found.error < 0)
        return listingFailed(context, found.error);
    QString openAlready;
    for (libusb_device *device : found.devices) {
        char serial[128] = {};
        const int read = g_api.strings(context, device, nullptr, 0, nullptr, 0, serial, int(sizeof serial));
        const QString node = deviceNode(device);
        if (read == -4 || read == -5) {  // the device could not be opened to read it
            const QString reason = libftdiText(context);
            g_api.freeContext(context);
            return fail(FT_DEVICE_NOT_OPENED, openFailureText(-4, node, reason));
        }
        if (read != 0 || wanted != serial)
            continue;
        if (isOpenAlready(node)) {
            openAlready = node;
            continue;
        }
        return openFound(context, device, handle);
    }
    g_api.freeContext(context);
    if (!openAlready.isEmpty())
        return fail(FT_DEVICE_NOT_OPENED, Texts::usbDeviceOpenAlready(Texts::usbDeviceNamedAtStart(openAlready)));
    return fail(FT_DEVICE_NOT_FOUND, Texts::usbChipNotFound(QString::fromUtf8(wanted), usualProducts()));
}

FT_STATUS D2XX_CALL ftResetDevice(FT_HANDLE handle)
{
    const OpenChip device(handle);
    if (!device)
        return notOpen();
    forgetReceived(*device);
    const int result = g_api.reset(device->context);
    if (result != 0)
        return deviceFailure(*device, Texts::libftdiResetFailed, result);
    return FT_OK;
}

FT_STATUS D2XX_CALL ftPurge(FT_HANDLE handle, ULONG mask)
{
    const OpenChip device(handle);
    if (!device)
        return notOpen();
    if (mask & FT_PURGE_RX) {
        forgetReceived(*device);
        const int result = g_api.flushReceive(device->context);
        if (result != 0)
            return deviceFailure(*device, Texts::libftdiReceivePurgeFailed, result);
    }
    if (mask & FT_PURGE_TX) {
        const int result = g_api.flushTransmit(device->context);
        if (result != 0)
            return deviceFailure(*device, Texts::libftdiTransmitPurgeFailed, result);
    }
    return FT_OK;
}

FT_STATUS D2XX_CALL ftSetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout)
{
    const OpenChip device(handle);
    if (!device)
        return notOpen();
    // libftdi has no call for these; its context holds them.
    device->context->usb_read_timeout = static_cast<int>(std::min<ULONG>(readTimeout, INT_MAX));
    device->context->usb_write_timeout = static_cast<int>(std::min<ULONG>(writeTimeout, INT_MAX));
    return FT_OK;
}

FT_STATUS D2XX_CALL ftGetQueueStatus(FT_HANDLE handle, DWORD *rxBytes)
{
    const OpenChip device(handle);
    if (!device)
        return notOpen();
    if (!rxBytes)
        return fail(device.get(), FT_INVALID_PARAMETER, Texts::FtGetQueueStatusMisused);
    const FT_STATUS status = refreshReceived(*device);
    if (status != FT_OK)
        return status;
    *rxBytes = static_cast<DWORD>(device->received.size());
    return FT_OK;
}

FT_STATUS D2XX_CALL ftGetStatus(FT_HANDLE handle, DWORD *rxBytes, DWORD *txBytes, DWORD *eventDWord)
{
    const OpenChip device(handle);
    if (!device)
        return notOpen();
    if (!rxBytes || !txBytes || !eventDWord)
        return fail(device.get(), FT_INVALID_PARAMETER, Texts::FtGetStatusMisused);
    const FT_STATUS status = refreshReceived(*device);
    if (status != FT_OK)
        return status;
    *rxBytes = static_cast<DWORD>(device->received.size());
    *txBytes = 0;  // a write returns only when the chip has taken every byte
    *eventDWord = 0;
    return FT_OK;
}

FT_STATUS D2XX_CALL ftWrite(FT_HANDLE handle, void *buffer, DWORD bytesToWrite, DWORD *bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    const OpenChip device(handle);
    if (!device)
        return notOpen();
    if (bytesToWrite == 0)
        return FT_OK;
    if (!buffer || bytesToWrite > static_cast<DWORD>(INT_MAX))
        return fail(device.get(), FT_INVALID_PARAMETER, Texts::FtWriteMisused);
    const int size = static_cast<int>(bytesToWrite);
    const int written = g_api.writeData(device->context, static_cast<const unsigned char *>(buffer), size);
    if (written < 0)
        return deviceFailure(
            *device,
            [size](const QString &chip, int number, const QString &reason) {
                return Texts::libftdiWriteFailed(size, chip, number, reason);
            },
            written);
    if (bytesWritten)
        *bytesWritten = static_cast<DWORD>(written);
    if (written != size) {
        return fail(device.get(), FT_IO_ERROR,
                    Texts::libftdiShortWrite(written, size, Texts::usbDeviceNamed(device->node)));
    }
    return FT_OK;
}

FT_STATUS D2XX_CALL ftClose(FT_HANDLE handle)
{
    const OpenChip device(handle);
    if (!device)
        return notOpen();
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        auto &devices = registry().devices;
        devices.erase(std::find_if(devices.begin(), devices.end(),
                                   [&](const auto &open) { return open.get() == device.get(); }));
    }
    device->closed = true;
    ftdi_context *context = device->context;
    const QString node = device->node;
    const int result = g_api.close(context);
    const QString reason = result != 0 ? libftdiText(context) : QString();
    g_api.freeContext(context);
    device->context = nullptr;
    if (result != 0) {
        return fail(FT_IO_ERROR, Texts::libftdiCloseFailed(Texts::usbDeviceNamed(node), result, reason));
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

Loaded load()
{
    Loaded result;
    // The library stays loaded until the process ends.
    RuntimeLibrary library(libftdiLibraryName());
    FtdiApi api;
    library.require(api.newContext, "ftdi_new");
    library.require(api.freeContext, "ftdi_free");
    library.require(api.findAll, "ftdi_usb_find_all");
    library.require(api.freeList, "ftdi_list_free");
    library.require(api.openDevice, "ftdi_usb_open_dev");
    library.require(api.strings, "ftdi_usb_get_strings");
    library.require(api.reset, "ftdi_usb_reset");
    library.offer(api.flushReceive, "ftdi_tciflush");
    library.offer(api.flushTransmit, "ftdi_tcoflush");
    if (!api.flushReceive || !api.flushTransmit) {
        // Before libftdi 1.5 the same requests had these names.
        library.require(api.flushReceive, "ftdi_usb_purge_rx_buffer");
        library.require(api.flushTransmit, "ftdi_usb_purge_tx_buffer");
    }
    library.require(api.readData, "ftdi_read_data");
    library.require(api.writeData, "ftdi_write_data");
    library.require(api.close, "ftdi_usb_close");
    library.require(api.errorString, "ftdi_get_error_string");
    // Found through libftdi's own dependency on libusb-1.0.
    library.offer(api.busNumber, "libusb_get_bus_number");
    library.offer(api.deviceAddress, "libusb_get_device_address");
    library.offer(api.portNumbers, "libusb_get_port_numbers");
    library.offer(api.deviceOfHandle, "libusb_get_device");
    if (!library.usable()) {
        result.error = library.error();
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
    return result;
}

}  // namespace

const Functions *libftdiFunctions(QString *error)
{
    // Thread-safe, once; kept to the end of the process like the registry.
    static const Loaded &loaded = *new Loaded(load());
    if (!loaded.complete && error)
        *error = loaded.error;
    return loaded.complete ? &loaded.functions : nullptr;
}

QString libftdiLastError(FT_HANDLE handle)
{
    const std::shared_ptr<Device> device = findDevice(handle);
    if (!device)
        return t_lastError;
    std::lock_guard<std::mutex> lock(registry().mutex);
    return device->lastError;
}

}  // namespace d2xx
