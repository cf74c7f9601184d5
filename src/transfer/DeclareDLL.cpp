#include "DeclareDLL.h"

#include "FtdiBackend.h"
#include "ports/UsbDevices.h"
#include "common/Texts.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace d2xx;

namespace {

// A name from the driver library: UTF-8 where it is, else one character per byte.
QString textOf(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    return text.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : text;
}

// "FT_Open returned 2, FT_DEVICE_NOT_FOUND"
QString returned(const char *call, FT_STATUS status)
{
    return QStringLiteral("%1 returned %2, %3").arg(QLatin1String(call)).arg(status).arg(statusName(status));
}

}  // namespace

class DeclareDLL::CallUnderWay
{
public:
    explicit CallUnderWay(DeclareDLL &usb)
        : m_usb(usb)
    {
        std::lock_guard<std::mutex> lock(m_usb.m_handleMutex);
        m_usb.m_callUnderWay = true;
    }
    ~CallUnderWay()
    {
        std::lock_guard<std::mutex> lock(m_usb.m_handleMutex);
        m_usb.m_callUnderWay = false;
    }
    CallUnderWay(const CallUnderWay &) = delete;
    CallUnderWay &operator=(const CallUnderWay &) = delete;

private:
    DeclareDLL &m_usb;
};

DeclareDLL::DeclareDLL(Library &library)
    : m_library(library)
{
}

void DeclareDLL::setSystemFolders(const QString &sysRoot, const QString &devRoot)
{
    m_sysRoot = sysRoot;
    m_devRoot = devRoot;
}

bool DeclareDLL::driverAvailable(QString *why)
{
    if (m_library.functions())
        return true;
    if (why) {
        *why = Texts::usbLibraryUnusable(m_library.fileName(), m_library.errorString());
    }
    return false;
}

const Functions *DeclareDLL::functions() const
{
    return m_libftdiInstead ? m_libftdiInstead : m_library.functions();
}

bool DeclareDLL::usingLibftdi() const
{
    return m_libftdiInstead || m_library.usesLibftdi();
}

void DeclareDLL::noteFailure(const QString &text)
{
    if (m_failure.isEmpty())
        m_failure = text;
}

QString DeclareDLL::callFailure(const QString &d2xxText) const
{
    // libftdi's own text says what was being done and why it failed.
    return usingLibftdi() ? libftdiLastError(USBHandle) : d2xxText;
}

QString DeclareDLL::failureCause() const
{
    if (!m_failure.isEmpty())
        return m_failure;
    if (m_setUpFailure.isEmpty())
        return m_callFailure;
    const QString earlier = Texts::usbSetUpFailedEarlier(m_setUpFailure);
    return m_callFailure.isEmpty() ? earlier : m_callFailure + QLatin1Char('\n') + earlier;
}

QList<FtdiDevice> DeclareDLL::attachedChips()
{
    const QList<FtdiDevice> system = attachedFtdiDevices(m_sysRoot, m_devRoot);
    const Functions *ft = m_library.functions();
    if (!ft || m_library.usesLibftdi() || !ft->FT_CreateDeviceInfoList || !ft->FT_GetDeviceInfoList)
        return system;
    DWORD count = 0;
    if (ft->FT_CreateDeviceInfoList(&count) != FT_OK)
        return system;
    std::vector<DeviceListInfoNode> nodes(std::max<DWORD>(count, 1));
    if (count > 0 && ft->FT_GetDeviceInfoList(nodes.data(), &count) != FT_OK)
        return system;
    QList<FtdiDevice> chips;
    for (DWORD i = 0; i < count && i < nodes.size(); ++i) {
        const DeviceListInfoNode &node = nodes[i];
        FtdiDevice chip;
        chip.serialBytes = QByteArray(node.SerialNumber, qsizetype(qstrnlen(node.SerialNumber, sizeof node.SerialNumber)));
        chip.serialNumber = textOf(chip.serialBytes);
        chip.description =
            textOf(QByteArray(node.Description, qsizetype(qstrnlen(node.Description, sizeof node.Description))));
        chip.product = QStringLiteral("%1").arg(node.ID & 0xffff, 4, 16, QLatin1Char('0'));
        chip.locationId = node.LocId;
        chip.port = usbPathOfLocationId(node.LocId);
        chips << chip;
    }
    // What the system shows of each: the chip at the same place, else the
    // one chip with the same serial number.
    for (FtdiDevice &chip : chips) {
        const FtdiDevice *same = nullptr;
        for (const FtdiDevice &seen : system) {
            if (!chip.port.isEmpty() && seen.port == chip.port)
                same = &seen;
        }
        if (!same && !chip.serialNumber.isEmpty()) {
            const QList<FtdiDevice> bySerial = chipsNamedBy(NamedPort::usbSerial(chip.serialNumber), system);
            const QList<FtdiDevice> listed = chipsNamedBy(NamedPort::usbSerial(chip.serialNumber), chips);
            if (bySerial.size() == 1 && listed.size() == 1)
                same = &*std::find_if(system.cbegin(), system.cend(),
                                      [&](const FtdiDevice &seen) { return seen.serialNumber == chip.serialNumber; });
        }
        if (same) {
            chip.port = same->port;
            chip.node = same->node;
            chip.heldBySerialDriver = same->heldBySerialDriver;
            chip.serialPorts = same->serialPorts;
        }
    }
    return chips;
}

FT_STATUS DeclareDLL::openAtPlace(const Functions *ft, const QString &usbPath, std::uint32_t locationId)
{
    if (!locationId)
        locationId = locationIdOfUsbPath(usbPath);
    if (!locationId) {
        noteFailure(Texts::usbPlaceWithoutLocation(usbPath));
        return FT_DEVICE_NOT_FOUND;
    }
    return ft->FT_OpenEx(reinterpret_cast<void *>(std::uintptr_t(locationId)), FT_OPEN_BY_LOCATION, &USBHandle);
}

void DeclareDLL::OpenUSBDevice(const QString &serialNumber, const QString &usbPath)
{
    const CallUnderWay underWay(*this);
    m_failure.clear();
    m_setUpFailure.clear();
    m_callFailure.clear();
    m_libftdiInstead = nullptr;
    const Functions *ft = m_library.functions();
    if (!ft)
        return;
    FT_STATUS opened = FT_OK;
    if (serialNumber.isEmpty() && usbPath.isEmpty()) {
        opened = ft->FT_Open(DeviceIndex, &USBHandle);
    } else if (!ft->FT_OpenEx) {
        USBHandle = nullptr;
        noteFailure(Texts::usbCannotChooseChip(m_library.fileName()));
        return;
    } else if (!usbPath.isEmpty()) {
        const QList<FtdiDevice> there = chipsNamedBy(NamedPort::usbPlace(usbPath), attachedChips());
        if (there.isEmpty()) {
            USBHandle = nullptr;
            noteFailure(Texts::usbNoChipAtPlace(usbPath));
            return;
        }
        opened = openAtPlace(ft, usbPath, there.constFirst().locationId);
        if (!m_failure.isEmpty()) {
            USBHandle = nullptr;
            return;
        }
    } else {
        QByteArray serial = serialNumber.toUtf8();
        opened = ft->FT_OpenEx(serial.data(), FT_OPEN_BY_SERIAL_NUMBER, &USBHandle);
    }
    if (opened != FT_OK) {
        USBHandle = nullptr;
        if (!openDespite(opened, serialNumber, usbPath))
            return;
        ft = m_libftdiInstead;
    }
    auto setUp = [&](const char *call, FT_STATUS status) {
        if (status == FT_OK)
            return true;
        // The device is open: sending goes on, and a later failure of a
        // poll or a write is told as that call's own.
        m_setUpFailure = Texts::usbNotSetUp(usingLibftdi() ? libftdiLastError(USBHandle) : returned(call, status));
        return false;
    };
    if (!setUp("FT_ResetDevice", ft->FT_ResetDevice(USBHandle)))
        return;
    if (!setUp("FT_Purge", ft->FT_Purge(USBHandle, PurgeMask)))
        return;
    if (!setUp("FT_SetTimeouts", ft->FT_SetTimeouts(USBHandle, ReadTimeoutMs, WriteTimeoutMs)))
        return;
    ft->FT_GetQueueStatus(USBHandle, &QueueBytes);  // neither the status nor the count is used
}

bool DeclareDLL::openDespite(FT_STATUS status, const QString &serialNumber, const QString &usbPath)
{
    if (m_library.usesLibftdi()) {
        // libftdi's own text names the cause already.
        noteFailure(libftdiLastError());
        return false;
    }
    const bool byPlace = !usbPath.isEmpty();
    const bool bySerial = !byPlace && !serialNumber.isEmpty();
    const QString detail = returned(bySerial || byPlace ? "FT_OpenEx" : "FT_Open", status);
    QList<FtdiDevice> devices = attachedFtdiDevices(m_sysRoot, m_devRoot);
    // Only the chip named matters; the others are not touched.
    if (byPlace)
        devices = chipsNamedBy(NamedPort::usbPlace(usbPath), devices);
    else if (bySerial)
        devices = chipsNamedBy(NamedPort::usbSerial(serialNumber), devices);
    // No permission comes first: libftdi could not take over such a device either.
    for (const FtdiDevice &device : devices) {
        if (accessDenied(device.node)) {
            noteFailure(Texts::usbNoPermission(QStringLiteral("the USB device %1").arg(device.node), detail,
                                               owningGroup(device.node)));
            return false;
        }
    }
    const bool anyHeld = std::any_of(devices.cbegin(), devices.cend(),
                                     [](const FtdiDevice &device) { return device.heldBySerialDriver; });
    if (anyHeld && devices.size() > 1) {
        // libftdi would take the first chip it finds, which may be another
        // FTDI serial adapter in use: none is taken over.
        QStringList list;
        for (const FtdiDevice &device : devices) {
            list << QStringLiteral("0403:%1 at USB port %2%3")
                        .arg(device.product, device.port,
                             device.heldBySerialDriver ? QStringLiteral(", held by ftdi_sio") : QString());
        }
        noteFailure(Texts::usbHeldAmongSeveral(devices.size(), list.join(QStringLiteral("; "))));
        return false;
    }
    for (const FtdiDevice &device : devices) {
        if (!device.heldBySerialDriver)
            continue;
        const QString chip = QStringLiteral("FTDI 0403:%1 at USB port %2").arg(device.product, device.port);
        const QString ports = device.serialPorts.isEmpty()
            ? QString()
            : QStringLiteral(" (it shows as %1)").arg(device.serialPorts.join(QStringLiteral(", ")));
        const QString held = Texts::usbHeldBySerialDriver(chip, ports);
        QString why;
        const Functions *libftdi = m_library.libftdiStandIn(&why);
        if (!libftdi) {
            noteFailure(held + QLatin1Char(' ') + Texts::usbLibftdiUnusable(why));
            return false;
        }
        QByteArray serial = serialNumber.toUtf8();
        const FT_STATUS taken = byPlace ? openAtPlace(libftdi, usbPath, 0)
            : bySerial                  ? libftdi->FT_OpenEx(serial.data(), FT_OPEN_BY_SERIAL_NUMBER, &USBHandle)
                                        : libftdi->FT_Open(DeviceIndex, &USBHandle);
        if (taken != FT_OK) {
            USBHandle = nullptr;
            noteFailure(held + QLatin1Char(' ') + Texts::usbLibftdiFailedToo(libftdiLastError()));
            return false;
        }
        m_libftdiInstead = libftdi;
        return true;
    }
    if (status == FT_DEVICE_NOT_FOUND && byPlace) {
        noteFailure(Texts::usbNoChipAtPlace(usbPath) + QStringLiteral(" (%1)").arg(detail));
    } else if (status == FT_DEVICE_NOT_FOUND && bySerial) {
        noteFailure(Texts::usbChipNotFound(serialNumber, detail));
    } else if (status == FT_DEVICE_NOT_FOUND) {
        noteFailure(Texts::usbNoDevice(detail));
    } else if (status == FT_DEVICE_NOT_OPENED) {
        const QString device = devices.size() == 1 && !devices.constFirst().node.isEmpty()
            ? QStringLiteral("The USB device %1").arg(devices.constFirst().node)
            : QStringLiteral("The USB device");
        noteFailure(Texts::usbInUse(device, detail));
    } else {
        noteFailure(Texts::usbNotOpened(detail));
    }
    return false;
}

DeclareDLL::WriteResult DeclareDLL::pollAndWrite(const QByteArray &chunk)
{
    const CallUnderWay underWay(*this);
    const Functions *ft = functions();
    if (!ft)
        return WriteResult::StatusFailed;
    int counted = 0;
    int uncounted = 0;
    QElapsedTimer flooding;
    while (counted < CountedPollsPerChunk) {
        const FT_STATUS polled = ft->FT_GetStatus(USBHandle, &RxQueueBytes, &TxQueueBytes, &EventStatus);
        if (polled != FT_OK) {
            if (deviceOpen())
                m_callFailure = callFailure(Texts::usbPollFailed(returned("FT_GetStatus", polled)));
            return WriteResult::StatusFailed;
        }
        if (RxQueueBytes < ReceiveQueueThreshold) {
            ++counted;
            continue;
        }
        if (uncounted++ == 0)
            flooding.start();
        if (uncounted > MaxUncountedPolls || flooding.elapsed() > MaxUncountedPollMs)
            return WriteResult::ReceiveQueueFlooded;
    }
    QByteArray bytes = chunk;  // the library takes a writable buffer
    const FT_STATUS wrote = ft->FT_Write(USBHandle, bytes.data(), static_cast<DWORD>(bytes.size()), &BytesWritten);
    if (wrote != FT_OK) {
        if (deviceOpen())
            m_callFailure = callFailure(Texts::usbWriteFailed(bytes.size(), returned("FT_Write", wrote)));
        return WriteResult::WriteFailed;
    }
    if (BytesWritten != static_cast<DWORD>(bytes.size()))
        return WriteResult::WriteShort;
    return WriteResult::Written;
}

void DeclareDLL::closeDevice()
{
    FT_HANDLE handle = nullptr;
    const Functions *ft = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_handleMutex);
        if (m_callUnderWay || !USBHandle)
            return;
        handle = USBHandle;
        ft = functions();
        USBHandle = nullptr;
        m_libftdiInstead = nullptr;
    }
    if (ft)
        ft->FT_Close(handle);
}
