// What the monitor does wherever it runs: what a new look at the ports
// changed, and how long each device has been there. Following the system
// is a platform's half (DeviceMonitor_linux.cpp, DeviceMonitor_win.cpp).

#include "DeviceMonitor.h"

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

}  // namespace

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
