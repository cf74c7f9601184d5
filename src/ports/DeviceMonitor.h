#pragma once
// Follows the serial devices that stand for COM1 to COM9 as they come and
// go, without a scan and without ever opening a port (opening one switches
// its modem lines, which can disturb what is attached).
//
// On the system's /dev it listens to udev's own monitor (libudev, loaded at
// run time), whose events come once udev has given the device its
// permissions and links; in any other device folder (--device-dir) it
// follows the folder's change notifications. On Windows it looks at the
// system's list of COM ports every second. Either way the ports are then
// named by the one COM rule (PortNames), and what changed is reported.
//
// Used by the window (its port list follows the hardware) and by programs
// that wait for a device to appear.

#include "ports/PortNames.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>

class DeviceMonitor : public QObject
{
    Q_OBJECT

public:
    enum class Source {
        None,         // not started, or nothing to follow with
        DeviceEvents, // the system's own events of devices (udev's monitor on Linux)
        FolderWatch,  // the device folder's change notifications
        Scan,         // a look every second (Windows, which has no monitor we use)
    };

    explicit DeviceMonitor(SerialPlaces places, QObject *parent = nullptr);
    ~DeviceMonitor() override;

    // Takes the devices present now and starts following them: through the
    // system's events of devices where it has them for the system's own
    // device folder (Linux: udev, where libudev can be loaded), else as
    // startWatchingFolder() does.
    void start();
    // Follows `places` through the folder's notifications even where the system's events
    // could be used (on Windows: as start()).
    void startWatchingFolder();
    Source source() const { return m_source; }

    // The devices that stand for COM ports now, in port order.
    QList<PortInfo> devices() const { return m_devices; }
    // Milliseconds since `device` appeared while this monitor followed;
    // -1 when it was already there at start(), or is not there.
    qint64 msSinceAppeared(const QString &device) const;

    // Looks again at once (also what a change notification leads to).
    void refresh();

signals:
    // A device now stands for a COM port (also one whose COM number
    // changed, after deviceRemoved() for its old number: the same device
    // and identity in both).
    void deviceAdded(const PortInfo &info);
    // A device no longer stands for that COM port.
    void deviceRemoved(const PortInfo &info);

private:
    // Several notifications of one change make one look.
    void scheduleRefresh();

    SerialPlaces m_places;
    Source m_source = Source::None;
    QList<PortInfo> m_devices;
    QHash<QString, qint64> m_appeared;  // device -> m_clock reading
    QElapsedTimer m_clock;
    QTimer m_settle;  // several notifications of one change make one look
    // What the platform's half follows the system with.
    struct Following;
    std::unique_ptr<Following> m_following;
};
