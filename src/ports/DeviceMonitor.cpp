#include "DeviceMonitor.h"

#include "ports/Udev.h"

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

// udev's monitor, open while the monitor follows it.
struct DeviceMonitor::UdevMonitor
{
    const Udev *lib = nullptr;
    udev *context = nullptr;
    udev_monitor *monitor = nullptr;

    ~UdevMonitor()
    {
        if (monitor)
            lib->udev_monitor_unref(monitor);
        if (context)
            lib->udev_unref(context);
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
    auto udev = std::make_unique<UdevMonitor>();
    udev->lib = Udev::library();
    if (!udev->lib)
        return false;
    const Udev &lib = *udev->lib;
    udev->context = lib.udev_new();
    if (!udev->context)
        return false;
    udev->monitor = lib.udev_monitor_new_from_netlink(udev->context, "udev");
    if (!udev->monitor)
        return false;
    if (lib.udev_monitor_filter_add_match_subsystem_devtype(udev->monitor, "tty", nullptr) < 0
        || lib.udev_monitor_enable_receiving(udev->monitor) < 0)
        return false;
    const int fd = lib.udev_monitor_get_fd(udev->monitor);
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
    while (udev_device *device = m_udev->lib->udev_monitor_receive_device(m_udev->monitor))
        m_udev->lib->udev_device_unref(device);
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
