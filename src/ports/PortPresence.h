#pragma once
// Whether a machine is attached at a port, followed over time without
// opening anything: a COM port whose device exists, or an FTDI chip on the
// USB bus. A flashing station waits on it for the next machine and for the
// last one to be unplugged.
//
// PortPresence is what the station needs; PolledPortPresence looks every
// half second, and at once when the device monitor hears of a serial device
// that comes or goes.

#include "ports/PortNames.h"
#include "ports/PortPlace.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class DeviceMonitor;

class PortPresence : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Follows `ports` ("usb", "COM1".."COM9", a device path), each told by
    // its name; a port with a machine at the start is told as appearing at
    // once (from the event loop).
    virtual void watch(const QList<PortSpec> &ports) = 0;
    // Looks at the ports at once and tells what changed since the last look.
    virtual void lookNow() = 0;

signals:
    // `identity`: the adapter's serial number where the system tells one,
    // else the device or the place on the bus.
    void appeared(const QString &port, const QString &identity);
    // Still there with the same identity, but its device is not as it was:
    // made anew, or given other permissions or another owner.
    void changed(const QString &port, const QString &identity);
    void disappeared(const QString &port);
};

class PolledPortPresence : public PortPresence
{
    Q_OBJECT

public:
    static constexpr int IntervalMs = 500;

    PolledPortPresence(SerialPlaces places, QString sysRoot = QStringLiteral("/sys"),
                       QString devRoot = QStringLiteral("/dev"), int intervalMs = IntervalMs,
                       QObject *parent = nullptr);
    ~PolledPortPresence() override;
    void watch(const QList<PortSpec> &ports) override;
    void lookNow() override { look(); }
    // Follows `place.port` at its place (see PortPlace) instead of by its
    // name; before watch().
    void pin(const PortPlace &place) { m_pins.insert(place.port.text(), place); }
    // Pins each of `ports`, COM names that stand for no adapter now (see
    // PortPlace::pin), when its adapter appears; until then nothing is at
    // it. The adapters are counted in the order they appear, those present
    // at the first look in their COM order; COMn is pinned to the place of
    // the adapter counted for it (the first one for COM5, the second for
    // COM6, numbers that a comN link takes not counted). An adapter that
    // leaves before a name is pinned to it is counted no more. Before watch().
    void pinOnArrival(const QList<PortSpec> &ports) { m_waitingPins = ports; }
    // The identity of what is at `port` now; empty when nothing is.
    QString lookAt(const PortSpec &port) const;

signals:
    // `place.port` is followed at `place` from now on.
    void pinned(const PortPlace &place);

private:
    struct Seen
    {
        QString identity;
        QString state;  // its device and links as they are, to notice a change
    };
    Seen seenAt(const PortSpec &port) const;
    void look();
    void pinArrivals();

    SerialPlaces m_places;
    QString m_sysRoot;
    QString m_devRoot;
    QList<PortSpec> m_ports;
    QHash<QString, Seen> m_present;  // port name -> what is there
    QHash<QString, PortPlace> m_pins;  // port name -> where it is followed
    QList<PortSpec> m_waitingPins;     // ports pinned when their adapter appears
    QList<PortPlace> m_arrivals;       // the adapters' places in the order they appeared
    QTimer m_timer;
    std::unique_ptr<DeviceMonitor> m_monitor;  // while COM ports are watched
};
