#include "PortPresence.h"

#include "ports/DeviceMonitor.h"
#include "ports/DeviceNode.h"
#include "ports/UsbDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

PolledPortPresence::PolledPortPresence(SerialPlaces places, QString sysRoot, QString devRoot, int intervalMs,
                                       QObject *parent)
    : PortPresence(parent)
    , m_places(std::move(places))
    , m_sysRoot(std::move(sysRoot))
    , m_devRoot(std::move(devRoot))
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &PolledPortPresence::look);
}

PolledPortPresence::~PolledPortPresence() = default;

void PolledPortPresence::watch(const QList<PortSpec> &ports)
{
    m_ports = ports;
    m_present.clear();
    // Serial devices are also heard of as they come and go, so that a
    // machine unplugged and plugged in again between two looks is not
    // missed; the device monitor never opens a port either.
    m_monitor.reset();
    const bool serialPorts = std::any_of(ports.cbegin(), ports.cend(),
                                         [](const PortSpec &p) { return !p.overUsb(); });
    if (serialPorts) {
        m_monitor = std::make_unique<DeviceMonitor>(m_places);
        connect(m_monitor.get(), &DeviceMonitor::deviceAdded, this, &PolledPortPresence::look);
        connect(m_monitor.get(), &DeviceMonitor::deviceRemoved, this, &PolledPortPresence::look);
        m_monitor->start();
    }
    QTimer::singleShot(0, this, &PolledPortPresence::look);
    m_timer.start();
}

QString PolledPortPresence::lookAt(const PortSpec &port) const
{
    return seenAt(port).identity;
}

PolledPortPresence::Seen PolledPortPresence::seenAt(const PortSpec &wanted) const
{
    if (wanted.overUsb()) {
        // "usb": the only chip; "usb:SERIAL": the chip of that serial
        // number; "usb@PATH": the chip plugged in there.
        const QList<d2xx::FtdiDevice> named =
            d2xx::chipsNamedBy(wanted, d2xx::attachedFtdiDevices(m_sysRoot, m_devRoot));
        for (const d2xx::FtdiDevice &chip : named) {
            QString identity = QStringLiteral("FTDI chip 0403:%1 at USB port %2").arg(chip.product, chip.port);
            if (!chip.serialNumber.isEmpty())
                identity += QStringLiteral(", serial number %1").arg(chip.serialNumber);
            // Plugged in again, the chip gets another address and node.
            return {identity, chip.node + QLatin1Char(' ') + DeviceNode::state(chip.node, true)};
        }
        return {};
    }
    if (m_waitingPins.contains(wanted))
        return {};  // its adapter has not appeared yet
    std::optional<PortInfo> info;
    const auto pinned = m_pins.constFind(wanted.text());
    if (pinned != m_pins.constEnd() && pinned->pinned()) {
        // Whatever is plugged in at the place it had when the station started.
        const QString device = pinned->deviceNow(m_places);
        if (device.isEmpty())
            return {};
        info = PortNames(m_places).describeDevice(device);
        if (pinned->kind != PortPlace::Kind::UsbPath)
            info->name = pinned->path;
    } else if (wanted.kind() == PortSpec::Kind::DevicePath) {
        // A path such as /dev/serial/by-id/... is there while it leads to a
        // serial device; the system's port list may know its serial number.
        const QString device = DeviceNode::device(wanted.devicePath());
        if (device.isEmpty())
            return {};
        info = PortInfo();
        info->name = wanted.devicePath();
        info->device = device;
        for (const PortInfo &listed : PortNames(m_places).allPorts())
            if (listed.device == device)
                info->serialNumber = listed.serialNumber;
    } else {
        info = PortNames(m_places).port(wanted.comNumber());
    }
    if (!info || !DeviceNode::present(info->device))
        return {};
    const QString state = info->device + QLatin1Char(' ') + DeviceNode::state(info->name, false) + QLatin1Char(' ')
        + DeviceNode::state(info->device, true);
    if (!info->serialNumber.isEmpty())
        return {QStringLiteral("serial number %1").arg(info->serialNumber), state};
    return {info->device, state};
}

void PolledPortPresence::pinArrivals()
{
    if (m_waitingPins.isEmpty())
        return;
    // The adapters that COM5 to COM9 go by, present now: those that have a
    // number in COM order, then the others in the order of their names.
    const PortNames names(m_places);
    const QList<PortInfo> ports = names.ports();
    QSet<QString> linked;  // devices that a comN link leads to
    for (const PortInfo &port : ports)
        if (QFileInfo(port.name).fileName().startsWith(QLatin1String("com")))
            linked << port.device;
    QList<PortPlace> present;
    QSet<QString> devices;
    auto add = [&](const PortInfo &adapter) {
        if (linked.contains(adapter.device) || devices.contains(adapter.device))
            return;
        devices << adapter.device;
        present << PortPlace::ofAdapter(PortSpec(), adapter, m_places);
    };
    for (const PortInfo &port : ports)
        if (port.number >= 5)
            add(port);
    for (const PortInfo &adapter : names.adapters())
        add(adapter);

    auto among = [](const QList<PortPlace> &list, const PortPlace &place) {
        return std::any_of(list.cbegin(), list.cend(), [&](const PortPlace &p) { return p.samePlace(place); });
    };
    auto kept = [this](const PortPlace &place) {
        return std::any_of(m_pins.cbegin(), m_pins.cend(), [&](const PortPlace &p) { return p.samePlace(place); });
    };
    m_arrivals.removeIf([&](const PortPlace &place) { return !kept(place) && !among(present, place); });
    for (const PortPlace &place : std::as_const(present))
        if (!among(m_arrivals, place))
            m_arrivals << place;

    for (auto it = m_waitingPins.begin(); it != m_waitingPins.end();) {
        const int n = it->comNumber();
        // The adapter counted for COMn: numbers that comN links take count not.
        qsizetype index = 0;
        for (int m = 5; m < n; ++m) {
            const QFileInfo link(QDir(m_places.deviceFolder).filePath(QStringLiteral("com%1").arg(m)));
            if (!link.isSymLink() && !link.exists())
                ++index;
        }
        if (index >= m_arrivals.size() || kept(m_arrivals.at(index))) {
            ++it;
            continue;
        }
        // Not kept for a port, so present now: as it is now.
        PortPlace place;
        for (const PortPlace &p : std::as_const(present))
            if (p.samePlace(m_arrivals.at(index)))
                place = p;
        place.port = *it;
        m_pins.insert(place.port.text(), place);
        it = m_waitingPins.erase(it);
        emit pinned(place);
    }
}

void PolledPortPresence::look()
{
    pinArrivals();
    for (const PortSpec &watched : std::as_const(m_ports)) {
        const QString port = watched.text();
        const Seen now = seenAt(watched);
        const auto known = m_present.constFind(port);
        if (now.identity.isEmpty()) {
            if (known != m_present.constEnd()) {
                m_present.remove(port);
                emit disappeared(port);
            }
        } else if (known == m_present.constEnd()) {
            m_present.insert(port, now);
            emit appeared(port, now.identity);
        } else if (known->identity != now.identity) {
            // Another machine took the place between two looks.
            m_present.insert(port, now);
            emit disappeared(port);
            emit appeared(port, now.identity);
        } else if (known->state != now.state) {
            m_present.insert(port, now);
            emit changed(port, now.identity);
        }
    }
}
