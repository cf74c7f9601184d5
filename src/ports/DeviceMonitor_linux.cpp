// Following the devices on Linux: udev's monitor on the system's /dev,
// the folder's change notifications anywhere else.

#include "DeviceMonitor.h"

#include "ports/Udev.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

namespace {
// How long notifications of one change are gathered before the folder is
// looked at again.
constexpr int SettleMs = 50;

// udev's monitor, open while the monitor follows it.
struct UdevMonitor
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

}  // namespace

struct DeviceMonitor::Following
{
    std::unique_ptr<QFileSystemWatcher> watcher;
    std::unique_ptr<UdevMonitor> udev;
    std::unique_ptr<QSocketNotifier> udevNotifier;

    // Listens to udev's monitor for `monitor`; false where it cannot.
    bool startUdev(DeviceMonitor &monitor);
    void udevEvent(DeviceMonitor &monitor);
};

DeviceMonitor::DeviceMonitor(SerialPlaces places, QObject *parent)
    : QObject(parent)
    , m_places(std::move(places))
    , m_following(std::make_unique<Following>())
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
    if (systemFolder && m_following->startUdev(*this))
        return;
    startWatchingFolder();
}

void DeviceMonitor::startWatchingFolder()
{
    m_devices = PortNames(m_places).ports();
    m_following->watcher = std::make_unique<QFileSystemWatcher>();
    QFileSystemWatcher *watcher = m_following->watcher.get();
    watcher->addPath(m_places.deviceFolder);
    // The persistent names order the adapters.
    const QString byPath = QDir(m_places.deviceFolder).filePath(QStringLiteral("serial/by-path"));
    if (QFileInfo(byPath).isDir())
        watcher->addPath(byPath);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &DeviceMonitor::scheduleRefresh);
    m_source = Source::FolderWatch;
}

bool DeviceMonitor::Following::startUdev(DeviceMonitor &monitor)
{
    auto opened = std::make_unique<UdevMonitor>();
    opened->lib = Udev::library();
    if (!opened->lib)
        return false;
    const Udev &lib = *opened->lib;
    opened->context = lib.udev_new();
    if (!opened->context)
        return false;
    opened->monitor = lib.udev_monitor_new_from_netlink(opened->context, "udev");
    if (!opened->monitor)
        return false;
    if (lib.udev_monitor_filter_add_match_subsystem_devtype(opened->monitor, "tty", nullptr) < 0
        || lib.udev_monitor_enable_receiving(opened->monitor) < 0)
        return false;
    const int fd = lib.udev_monitor_get_fd(opened->monitor);
    if (fd < 0)
        return false;
    udev = std::move(opened);
    udevNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(udevNotifier.get(), &QSocketNotifier::activated, &monitor, [this, &monitor] { udevEvent(monitor); });
    monitor.m_devices = PortNames(monitor.m_places).ports();
    monitor.m_source = Source::DeviceEvents;
    return true;
}

void DeviceMonitor::Following::udevEvent(DeviceMonitor &monitor)
{
    // Every waiting event is taken; what they mean is read from the folder,
    // which udev has set up by the time it tells.
    while (udev_device *device = udev->lib->udev_monitor_receive_device(udev->monitor))
        udev->lib->udev_device_unref(device);
    monitor.scheduleRefresh();
}
