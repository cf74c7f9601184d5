#include "DeviceMonitor.h"

#include "common/RuntimeLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

namespace {
// Two lists of ports tell the same when each device has the same COM
// number in both.
bool samePort(const PortInfo &a, const PortInfo &b)
{
    return a.device == b.device && a.number == b.number;
}

// The same adapter behind the same device, maybe under another COM number
// (a device name that another adapter took at once is not the same).
bool sameAdapter(const PortInfo &a, const PortInfo &b)
{
    return a.device == b.device && a.identity() == b.identity();
}

bool contains(const QList<PortInfo> &list, const PortInfo &port)
{
    for (const PortInfo &p : list)
        if (samePort(p, port))
            return true;
    return false;
}

// How long notifications of one change are gathered before the folder is
// looked at again.
constexpr int SettleMs = 50;
}  // namespace

// The few libudev calls the monitor needs, bound by name at run time so
// that the program runs (following a folder instead) where libudev is
// missing.
struct DeviceMonitor::Udev
{
    using New = void *(*)();
    using Unref = void *(*)(void *);
    using MonitorNew = void *(*)(void *, const char *);
    using AddMatch = int (*)(void *, const char *, const char *);
    using Enable = int (*)(void *);
    using GetFd = int (*)(void *);
    using Receive = void *(*)(void *);

    RuntimeLibrary library{QStringLiteral("libudev.so.1")};
    New udev_new = nullptr;
    Unref udev_unref = nullptr;
    MonitorNew udev_monitor_new_from_netlink = nullptr;
    AddMatch udev_monitor_filter_add_match_subsystem_devtype = nullptr;
    Enable udev_monitor_enable_receiving = nullptr;
    GetFd udev_monitor_get_fd = nullptr;
    Receive udev_monitor_receive_device = nullptr;
    Unref udev_monitor_unref = nullptr;
    Unref udev_device_unref = nullptr;
    void *udev = nullptr;
    void *monitor = nullptr;

    bool load()
    {
        library.require(udev_new, "udev_new");
        library.require(udev_unref, "udev_unref");
        library.require(udev_monitor_new_from_netlink, "udev_monitor_new_from_netlink");
        library.require(udev_monitor_filter_add_match_subsystem_devtype,
                        "udev_monitor_filter_add_match_subsystem_devtype");
        library.require(udev_monitor_enable_receiving, "udev_monitor_enable_receiving");
        library.require(udev_monitor_get_fd, "udev_monitor_get_fd");
        library.require(udev_monitor_receive_device, "udev_monitor_receive_device");
        library.require(udev_monitor_unref, "udev_monitor_unref");
        library.require(udev_device_unref, "udev_device_unref");
        return library.usable();
    }

    ~Udev()
    {
        if (monitor)
            udev_monitor_unref(monitor);
        if (udev)
            udev_unref(udev);
    }
};

DeviceMonitor::DeviceMonitor(SerialPlaces places, QObject *parent)
    : QObject(parent)
    , m_places(std::move(places))
{
    m_clock.start();
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &DeviceMonitor::refresh);
}

DeviceMonitor::~DeviceMonitor() = default;

void DeviceMonitor::start()
{
    const bool systemFolder = QFileInfo(m_places.deviceFolder).canonicalFilePath() == QLatin1String("/dev");
    if (systemFolder && startUdev())
        return;
    startWatchingFolder();
}

void DeviceMonitor::startWatchingFolder()
{
    m_devices = PortNames(m_places).ports();
    m_watcher = std::make_unique<QFileSystemWatcher>();
    m_watcher->addPath(m_places.deviceFolder);
    // The persistent names order the adapters.
    const QString byPath = QDir(m_places.deviceFolder).filePath(QStringLiteral("serial/by-path"));
    if (QFileInfo(byPath).isDir())
        m_watcher->addPath(byPath);
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, &DeviceMonitor::scheduleRefresh);
    m_source = Source::FolderWatch;
}

bool DeviceMonitor::startUdev()
{
    auto udev = std::make_unique<Udev>();
    if (!udev->load())
        return false;
    udev->udev = udev->udev_new();
    if (!udev->udev)
        return false;
    udev->monitor = udev->udev_monitor_new_from_netlink(udev->udev, "udev");
    if (!udev->monitor)
        return false;
    if (udev->udev_monitor_filter_add_match_subsystem_devtype(udev->monitor, "tty", nullptr) < 0
        || udev->udev_monitor_enable_receiving(udev->monitor) < 0)
        return false;
    const int fd = udev->udev_monitor_get_fd(udev->monitor);
    if (fd < 0)
        return false;
    m_udev = std::move(udev);
    m_udevNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_udevNotifier.get(), &QSocketNotifier::activated, this, &DeviceMonitor::udevEvent);
    m_devices = PortNames(m_places).ports();
    m_source = Source::Udev;
    return true;
}

void DeviceMonitor::udevEvent()
{
    // Every waiting event is taken; what they mean is read from the folder,
    // which udev has set up by the time it tells.
    while (void *device = m_udev->udev_monitor_receive_device(m_udev->monitor))
        m_udev->udev_device_unref(device);
    scheduleRefresh();
}

void DeviceMonitor::scheduleRefresh()
{
    if (!m_settle.isActive())
        m_settle.start();
}

void DeviceMonitor::refresh()
{
    const QList<PortInfo> now = PortNames(m_places).ports();
    const QList<PortInfo> before = std::exchange(m_devices, now);
    QList<PortInfo> removed;
    QList<PortInfo> added;
    for (const PortInfo &port : before)
        if (!contains(now, port))
            removed << port;
    for (const PortInfo &port : now)
        if (!contains(before, port))
            added << port;
    for (const PortInfo &port : removed) {
        bool stays = false;
        for (const PortInfo &p : now)
            stays = stays || sameAdapter(p, port);
        // Whoever hears of it may still ask how long it was there.
        emit deviceRemoved(port);
        if (!stays)
            m_appeared.remove(port.device);
    }
    for (const PortInfo &port : added) {
        bool renumbered = false;
        for (const PortInfo &p : before)
            renumbered = renumbered || sameAdapter(p, port);
        if (!renumbered)
            m_appeared.insert(port.device, m_clock.elapsed());
        emit deviceAdded(port);
    }
}

qint64 DeviceMonitor::msSinceAppeared(const QString &device) const
{
    const auto it = m_appeared.constFind(device);
    return it == m_appeared.cend() ? -1 : m_clock.elapsed() - it.value();
}
