// Following the COM ports on Windows: the system's list of them, looked at
// every second. A look reads the registry only and opens no port.

#include "DeviceMonitor.h"

namespace {
constexpr int ScanMs = 1000;
}  // namespace

struct DeviceMonitor::Following
{
    QTimer scan;
};

DeviceMonitor::DeviceMonitor(SerialPlaces places, QObject *parent)
    : QObject(parent)
    , m_places(std::move(places))
    , m_following(std::make_unique<Following>())
{
    m_clock.start();
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &DeviceMonitor::refresh);
    m_following->scan.setInterval(ScanMs);
    connect(&m_following->scan, &QTimer::timeout, this, &DeviceMonitor::refresh);
}

DeviceMonitor::~DeviceMonitor() = default;

void DeviceMonitor::start()
{
    startWatchingFolder();
}

void DeviceMonitor::startWatchingFolder()
{
    m_devices = PortNames(m_places).ports();
    m_following->scan.start();
    m_source = Source::Scan;
}
