#include "DeclareDLL.h"

#include "FtdiBackend.h"
#include "firmware/ChunkReader.h"
#include "ports/UsbDevices.h"
#include "common/OutsideText.h"
#include "common/Texts.h"

#include "UsbCalls.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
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
    return Texts::driverCallReturned(QLatin1String(call), status, statusName(status));
}

}  // namespace

struct DeclareDLL::Device
{
    // What the calls use of the library, copied once it is bound: the
    // library stays loaded until the process ends, the Library object
    // may not.
    struct Driver
    {
        Functions functions;
        QString fileName;
        bool usesLibftdi = false;
        Library::Fallback fallback = Library::Fallback::None;
    };
    std::optional<Driver> driver;  // set before any call is made
    QString sysRoot = QStringLiteral("/sys");
    QString devRoot = QStringLiteral("/dev");

    FT_HANDLE USBHandle = nullptr;  // null while no device is open
    DWORD QueueBytes = 0;
    DWORD RxQueueBytes = 0;
    DWORD TxQueueBytes = 0;
    DWORD EventStatus = 0;
    DWORD BytesWritten = 0;

    const Functions *libftdiInstead = nullptr;  // set while libftdi holds the device
    QString failure;       // why the device could not be opened
    QString setUpFailure;  // the first set-up call that failed
    QString callFailure;   // the poll or write that failed

    PortStepHandler step;
    mutable std::mutex stepMutex;  // the handler is changed on the loop and called in the driver's thread
    void tell(PortStep::Kind kind, const QString &detail) const
    {
        std::lock_guard<std::mutex> lock(stepMutex);
        if (step)
            step(PortStep{kind, detail});
    }
    // `status` of `call`, told when it is a failure; true for FT_OK.
    bool succeeded(const char *call, FT_STATUS status) const
    {
        if (status != FT_OK)
            tell(PortStep::Kind::UsbCallFailed, returned(call, status));
        return status == FT_OK;
    }

    std::mutex mutex;  // guards the handle against a close and the count below
    std::condition_variable settled;
    int handedOver = 0;  // calls handed to the driver's thread that have not run yet

    const Functions *functions() const
    {
        return libftdiInstead ? libftdiInstead : driver ? &driver->functions : nullptr;
    }
    bool usingLibftdi() const { return libftdiInstead || (driver && driver->usesLibftdi); }
    void noteFailure(const QString &text)
    {
        if (failure.isEmpty())
            failure = text;
    }
    // The text for a poll or a write that returned `status`.
    QString callFailureText(const QString &d2xxText) const
    {
        // libftdi's own text says what was being done and why it failed.
        return usingLibftdi() ? libftdiLastError(USBHandle) : d2xxText;
    }

    QList<FtdiDevice> attachedChips() const;
    // Opens the chip; with `setUp`, also resets, purges, sets the
    // time-outs and reads the receive queue, as a transfer begins.
    void open(const QString &serialNumber, const QString &usbPath, bool setUp = true);
    // Why FT_Open failed with `status`, from what the system shows; opens
    // the device through libftdi instead where that is the remedy.
    bool openDespite(FT_STATUS status, const QString &serialNumber, const QString &usbPath);
    // FT_OpenEx by location of the chip at `usbPath` through `ft`.
    FT_STATUS openAtPlace(const Functions *ft, const QString &usbPath, std::uint32_t locationId);
    WriteResult pollAndWrite(char *bytes, DWORD size);
    void close();
    // A call handed to the driver's thread, and the same call having run.
    void countHandedOver()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++handedOver;
    }
    void countRun()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (--handedOver == 0)
            settled.notify_all();
    }
};

DeclareDLL::DeclareDLL(Library &library)
    : m_library(library)
    , m_device(std::make_shared<Device>())
{
}

DeclareDLL::~DeclareDLL()
{
    // A call still in the driver's thread outlives this object: it tells nobody.
    setStepHandler({});
}

void DeclareDLL::setStepHandler(PortStepHandler handler)
{
    std::lock_guard<std::mutex> lock(m_device->stepMutex);
    m_device->step = std::move(handler);
}

void DeclareDLL::setSystemFolders(const QString &sysRoot, const QString &devRoot)
{
    m_device->sysRoot = sysRoot;
    m_device->devRoot = devRoot;
}

bool DeclareDLL::bind()
{
    if (m_device->driver)
        return true;
    const Functions *functions = m_library.functions();
    if (!functions)
        return false;
    m_device->driver = Device::Driver{*functions, m_library.fileName(), m_library.usesLibftdi(), m_library.fallback()};
    return true;
}

bool DeclareDLL::driverAvailable(QString *why)
{
    if (bind())
        return true;
    if (why) {
        *why = libraryUnusable(m_library.fileName(), m_library.errorString());
    }
    return false;
}

QString DeclareDLL::failureCause() const
{
    const Device &d = *m_device;
    if (!d.failure.isEmpty())
        return d.failure;
    if (d.setUpFailure.isEmpty())
        return d.callFailure;
    const QString earlier = Texts::usbSetUpFailedEarlier(d.setUpFailure);
    return d.callFailure.isEmpty() ? earlier : d.callFailure + QLatin1Char('\n') + earlier;
}

bool DeclareDLL::deviceOpen() const
{
    return m_device->USBHandle != nullptr;
}

DWORD DeclareDLL::bytesWritten() const
{
    return m_device->BytesWritten;
}

QList<FtdiDevice> DeclareDLL::attachedChips()
{
    bind();
    return m_device->attachedChips();
}

void DeclareDLL::OpenUSBDevice(const QString &serialNumber, const QString &usbPath)
{
    bind();
    m_device->open(serialNumber, usbPath);
}

DeclareDLL::WriteResult DeclareDLL::pollAndWrite(const QByteArray &chunk)
{
    QByteArray bytes = chunk;  // the library takes a writable buffer
    return m_device->pollAndWrite(bytes.data(), static_cast<DWORD>(bytes.size()));
}

void DeclareDLL::closeDevice()
{
    Device &d = *m_device;
    {
        std::unique_lock<std::mutex> lock(d.mutex);
        if (!d.settled.wait_for(lock, std::chrono::milliseconds(UsbCalls::EndWaitMs),
                                [&] { return d.handedOver == 0; }))
            return;  // stuck in the driver: left to its thread
    }
    d.close();
}

std::function<void()> DeclareDLL::handOver(std::function<void(Device &)> call)
{
    m_device->countHandedOver();
    return [device = m_device, call = std::move(call)] {
        call(*device);
        device->countRun();
    };
}

std::function<void()> DeclareDLL::openCall(const QString &serialNumber, const QString &usbPath)
{
    return handOver([serialNumber, usbPath](Device &d) { d.open(serialNumber, usbPath); });
}

DeclareDLL::Writer::Writer(std::shared_ptr<Device> device)
    : m_device(std::move(device))
{
    m_bytes.reserve(ChunkSize);
}

void DeclareDLL::Writer::load(const QByteArray &chunk)
{
    m_bytes.assign(chunk.constData(), chunk.constData() + chunk.size());
    m_result = WriteResult::StatusFailed;
    m_device->countHandedOver();
}

void DeclareDLL::Writer::run()
{
    m_result = m_device->pollAndWrite(m_bytes.data(), static_cast<DWORD>(m_bytes.size()));
    m_device->countRun();
}

std::shared_ptr<DeclareDLL::Writer> DeclareDLL::writer()
{
    return std::shared_ptr<Writer>(new Writer(m_device));
}

std::function<void()> DeclareDLL::closeCall()
{
    return handOver([](Device &d) { d.close(); });
}

std::function<void()> DeclareDLL::listCall(std::shared_ptr<QList<FtdiDevice>> chips)
{
    bind();
    return handOver([chips](Device &d) { *chips = d.attachedChips(); });
}

std::function<void()> DeclareDLL::lookCall(const QString &serialNumber, const QString &usbPath,
                                           std::shared_ptr<bool> opened)
{
    bind();
    return handOver([serialNumber, usbPath, opened](Device &d) {
        d.open(serialNumber, usbPath, false);
        *opened = d.USBHandle != nullptr;
        d.close();
    });
}

QList<FtdiDevice> DeclareDLL::Device::attachedChips() const
{
    const QList<FtdiDevice> system = attachedFtdiDevices(sysRoot, devRoot);
    const Functions *ft = driver ? &driver->functions : nullptr;
    if (!ft || driver->usesLibftdi || !ft->FT_CreateDeviceInfoList || !ft->FT_GetDeviceInfoList)
        return system;
    DWORD count = 0;
    if (!succeeded("FT_CreateDeviceInfoList", ft->FT_CreateDeviceInfoList(&count)))
        return system;
    std::vector<DeviceListInfoNode> nodes(std::max<DWORD>(count, 1));
    if (count > 0 && !succeeded("FT_GetDeviceInfoList", ft->FT_GetDeviceInfoList(nodes.data(), &count)))
        return system;
    QList<FtdiDevice> chips;
    for (DWORD i = 0; i < count && i < nodes.size(); ++i) {
        const DeviceListInfoNode &node = nodes[i];
        FtdiDevice chip;
        chip.serialBytes = QByteArray(node.SerialNumber, qsizetype(qstrnlen(node.SerialNumber, sizeof node.SerialNumber)));
        // Bytes that are not UTF-8 are written as \xHH: the form --port
        // takes back to these bytes.
        chip.serialNumber = OutsideText::fromBytes(chip.serialBytes);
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
            const QList<FtdiDevice> bySerial = chipsNamedBy(PortSpec::usbSerial(chip.serialNumber), system);
            const QList<FtdiDevice> listed = chipsNamedBy(PortSpec::usbSerial(chip.serialNumber), chips);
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

FT_STATUS DeclareDLL::Device::openAtPlace(const Functions *ft, const QString &usbPath, std::uint32_t locationId)
{
    if (!locationId)
        locationId = locationIdOfUsbPath(usbPath);
    if (!locationId) {
        noteFailure(Texts::usbPlaceWithoutLocation(usbPath));
        return FT_DEVICE_NOT_FOUND;
    }
    return ft->FT_OpenEx(reinterpret_cast<void *>(std::uintptr_t(locationId)), FT_OPEN_BY_LOCATION, &USBHandle);
}

void DeclareDLL::Device::open(const QString &serialNumber, const QString &usbPath, bool setUp)
{
    failure.clear();
    setUpFailure.clear();
    callFailure.clear();
    libftdiInstead = nullptr;
    if (!driver)
        return;
    const Functions *ft = &driver->functions;
    FT_STATUS opened = FT_OK;
    if (serialNumber.isEmpty() && usbPath.isEmpty()) {
        opened = ft->FT_Open(DeviceIndex, &USBHandle);
    } else if (!ft->FT_OpenEx) {
        USBHandle = nullptr;
        noteFailure(Texts::usbCannotChooseChip(driver->fileName));
        return;
    } else if (!usbPath.isEmpty()) {
        const QList<FtdiDevice> there = chipsNamedBy(PortSpec::usbPlace(usbPath), attachedChips());
        if (there.isEmpty()) {
            USBHandle = nullptr;
            noteFailure(Texts::usbNoChipAtPlace(usbPath));
            return;
        }
        opened = openAtPlace(ft, usbPath, there.constFirst().locationId);
        if (!failure.isEmpty()) {
            USBHandle = nullptr;
            return;
        }
    } else {
        QByteArray serial = OutsideText::bytesOf(serialNumber);
        opened = ft->FT_OpenEx(serial.data(), FT_OPEN_BY_SERIAL_NUMBER, &USBHandle);
    }
    const bool byIndex = serialNumber.isEmpty() && usbPath.isEmpty();
    if (!succeeded(byIndex ? "FT_Open" : "FT_OpenEx", opened)) {
        USBHandle = nullptr;
        if (!openDespite(opened, serialNumber, usbPath))
            return;
        ft = libftdiInstead;
    }
    tell(PortStep::Kind::Opened, QString());
    if (!setUp)
        return;
    auto setUpStep = [&](const char *call, FT_STATUS status) {
        if (succeeded(call, status))
            return true;
        // The device is open: sending goes on, and a later failure of a
        // poll or a write is told as that call's own.
        setUpFailure = Texts::usbNotSetUp(usingLibftdi() ? libftdiLastError(USBHandle) : returned(call, status));
        return false;
    };
    if (!setUpStep("FT_ResetDevice", ft->FT_ResetDevice(USBHandle)))
        return;
    if (!setUpStep("FT_Purge", ft->FT_Purge(USBHandle, PurgeMask)))
        return;
    if (!setUpStep("FT_SetTimeouts", ft->FT_SetTimeouts(USBHandle, ReadTimeoutMs, WriteTimeoutMs)))
        return;
    ft->FT_GetQueueStatus(USBHandle, &QueueBytes);  // neither the status nor the count is used
}

bool DeclareDLL::Device::openDespite(FT_STATUS status, const QString &serialNumber, const QString &usbPath)
{
    if (driver->usesLibftdi) {
        // libftdi's own text names the cause already.
        noteFailure(libftdiLastError());
        return false;
    }
    const bool byPlace = !usbPath.isEmpty();
    const bool bySerial = !byPlace && !serialNumber.isEmpty();
    const QString detail = returned(bySerial || byPlace ? "FT_OpenEx" : "FT_Open", status);
    QList<FtdiDevice> devices = attachedFtdiDevices(sysRoot, devRoot);
    // Only the chip named matters; the others are not touched.
    if (byPlace)
        devices = chipsNamedBy(PortSpec::usbPlace(usbPath), devices);
    else if (bySerial)
        devices = chipsNamedBy(PortSpec::usbSerial(serialNumber), devices);
    // No permission comes first: libftdi could not take over such a device either.
    for (const FtdiDevice &device : devices) {
        if (accessDenied(device.node)) {
            noteFailure(Texts::usbNoPermission(Texts::usbDeviceNamed(device.node), detail, owningGroup(device.node)));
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
            list << Texts::usbChipInList(device.product, device.port, device.heldBySerialDriver);
        }
        noteFailure(Texts::usbHeldAmongSeveral(devices.size(), list.join(QStringLiteral("; "))));
        return false;
    }
    for (const FtdiDevice &device : devices) {
        if (!device.heldBySerialDriver)
            continue;
        const QString chip = Texts::usbChipAtPort(device.product, device.port);
        const QString ports = device.serialPorts.isEmpty()
            ? QString()
            : Texts::usbChipShowsAs(device.serialPorts.join(QStringLiteral(", ")));
        const QString held = Texts::usbHeldBySerialDriver(chip, ports);
        QString why;
        const Functions *libftdi = Library::libftdiStandIn(driver->fallback, &why);
        if (!libftdi) {
            noteFailure(held + QLatin1Char(' ') + Texts::usbLibftdiUnusable(why));
            return false;
        }
        QByteArray serial = OutsideText::bytesOf(serialNumber);
        const FT_STATUS taken = byPlace ? openAtPlace(libftdi, usbPath, 0)
            : bySerial                  ? libftdi->FT_OpenEx(serial.data(), FT_OPEN_BY_SERIAL_NUMBER, &USBHandle)
                                        : libftdi->FT_Open(DeviceIndex, &USBHandle);
        if (!succeeded(byPlace || bySerial ? "FT_OpenEx" : "FT_Open", taken)) {
            USBHandle = nullptr;
            noteFailure(held + QLatin1Char(' ') + Texts::usbLibftdiFailedToo(libftdiLastError()));
            return false;
        }
        libftdiInstead = libftdi;
        return true;
    }
    if (status == FT_DEVICE_NOT_FOUND && byPlace) {
        noteFailure(Texts::usbNoChipAtPlace(usbPath) + QStringLiteral(" (%1)").arg(detail));
    } else if (status == FT_DEVICE_NOT_FOUND && bySerial) {
        noteFailure(Texts::usbChipNotFound(serialNumber, detail));
    } else if (status == FT_DEVICE_NOT_FOUND) {
        noteFailure(Texts::usbNoDevice(detail));
    } else if (status == FT_DEVICE_NOT_OPENED) {
        const QString device = Texts::usbDeviceNamedAtStart(devices.size() == 1 ? devices.constFirst().node : QString());
        noteFailure(Texts::usbInUse(device, detail));
    } else {
        noteFailure(Texts::usbNotOpened(detail));
    }
    return false;
}

DeclareDLL::WriteResult DeclareDLL::Device::pollAndWrite(char *bytes, DWORD size)
{
    const Functions *ft = functions();
    if (!ft)
        return WriteResult::StatusFailed;
    int counted = 0;
    int uncounted = 0;
    QElapsedTimer flooding;
    while (counted < CountedPollsPerChunk) {
        const FT_STATUS polled = ft->FT_GetStatus(USBHandle, &RxQueueBytes, &TxQueueBytes, &EventStatus);
        if (!succeeded("FT_GetStatus", polled)) {
            if (USBHandle)
                callFailure = callFailureText(Texts::usbPollFailed(returned("FT_GetStatus", polled)));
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
    const FT_STATUS wrote = ft->FT_Write(USBHandle, bytes, size, &BytesWritten);
    if (!succeeded("FT_Write", wrote)) {
        if (USBHandle)
            callFailure = callFailureText(Texts::usbWriteFailed(qint64(size), returned("FT_Write", wrote)));
        return WriteResult::WriteFailed;
    }
    if (BytesWritten != size)
        return WriteResult::WriteShort;
    return WriteResult::Written;
}

void DeclareDLL::Device::close()
{
    FT_HANDLE handle = nullptr;
    const Functions *ft = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!USBHandle)
            return;
        handle = USBHandle;
        ft = functions();
        USBHandle = nullptr;
        libftdiInstead = nullptr;
    }
    if (ft)
        succeeded("FT_Close", ft->FT_Close(handle));
    tell(PortStep::Kind::Closed, QString());
}
