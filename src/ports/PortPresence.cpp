#include "PortPresence.h"

#include "ports/DeviceMonitor.h"
#include "transfer/UsbDevices.h"

#include <QFileInfo>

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

void PolledPortPresence::watch(const QStringList &ports)
{
    m_ports = ports;
    m_present.clear();
    // Serial devices are also heard of as they come and go, so that a
    // machine unplugged and plugged in again between two looks is not
    // missed; the device monitor never opens a port either.
    m_monitor.reset();
    const bool serialPorts = std::any_of(ports.cbegin(), ports.cend(),
                                         [](const QString &p) { return !p.startsWith(QLatin1String("usb")); });
    if (serialPorts) {
        m_monitor = std::make_unique<DeviceMonitor>(m_places);
        connect(m_monitor.get(), &DeviceMonitor::deviceAdded, this, &PolledPortPresence::look);
        connect(m_monitor.get(), &DeviceMonitor::deviceRemoved, this, &PolledPortPresence::look);
        m_monitor->start();
    }
    QTimer::singleShot(0, this, &PolledPortPresence::look);
    m_timer.start();
}

QString PolledPortPresence::lookAt(const QString &port) const
{
    const NamedPort wanted = NamedPort::parse(port);
    if (wanted.overUsb()) {
        // "usb": the only chip; "usb:SERIAL": the chip of that serial
        // number; "usb@PATH": the chip plugged in there.
        const QList<d2xx::FtdiDevice> named =
            d2xx::chipsNamedBy(wanted, d2xx::attachedFtdiDevices(m_sysRoot, m_devRoot));
        for (const d2xx::FtdiDevice &chip : named) {
            QString identity = QStringLiteral("FTDI chip 0403:%1 at USB port %2").arg(chip.product, chip.port);
            if (!chip.serialNumber.isEmpty())
                identity += QStringLiteral(", serial number %1").arg(chip.serialNumber);
            return identity;
        }
        return QString();
    }
    const std::optional<PortInfo> info = PortNames(m_places).port(port.mid(3).toInt());
    if (!info || !QFileInfo::exists(info->device))
        return QString();
    if (!info->serialNumber.isEmpty())
        return QStringLiteral("serial number %1").arg(info->serialNumber);
    return info->device;
}

void PolledPortPresence::look()
{
    for (const QString &port : std::as_const(m_ports)) {
        const QString identity = lookAt(port);
        const auto known = m_present.constFind(port);
        if (identity.isEmpty()) {
            if (known != m_present.constEnd()) {
                m_present.remove(port);
                emit disappeared(port);
            }
        } else if (known == m_present.constEnd()) {
            m_present.insert(port, identity);
            emit appeared(port, identity);
        } else if (*known != identity) {
            // Another machine took the place between two looks.
            m_present.insert(port, identity);
            emit disappeared(port);
            emit appeared(port, identity);
        }
    }
}
