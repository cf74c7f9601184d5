#include "PortPresence.h"

#include "transfer/UsbDevices.h"

#include <QFileInfo>

PolledPortPresence::PolledPortPresence(SerialPlaces places, QString sysRoot, QString devRoot, QObject *parent)
    : PortPresence(parent)
    , m_places(std::move(places))
    , m_sysRoot(std::move(sysRoot))
    , m_devRoot(std::move(devRoot))
{
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &PolledPortPresence::look);
}

void PolledPortPresence::watch(const QStringList &ports)
{
    m_ports = ports;
    m_present.clear();
    QTimer::singleShot(0, this, &PolledPortPresence::look);
    m_timer.start();
}

QString PolledPortPresence::lookAt(const QString &port) const
{
    if (port.startsWith(QLatin1String("usb"), Qt::CaseInsensitive)) {
        // "usb": the only chip; "usb:SERIAL": the chip of that serial number.
        const QString serial = port.mid(4);
        for (const d2xx::FtdiDevice &chip : d2xx::attachedFtdiDevices(m_sysRoot, m_devRoot)) {
            if (!serial.isEmpty() && chip.serialNumber != serial)
                continue;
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
