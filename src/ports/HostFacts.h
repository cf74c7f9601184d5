#pragma once
// What Linux tells of the causes that can stand in a serial port's way:
// ModemManager on the system bus, BRLTTY and its udev rules, the group
// database, and the processes that hold a device.

#include "ports/DeviceProperties.h"
#include "ports/PortObstacles.h"

#include <QDBusConnection>
#include <QObject>

// The facts of the system this program runs on. ModemManager is asked on
// the system bus without ever waiting for it; the rest is read from the
// files where the system keeps it.
class HostFacts : public QObject, public SystemFacts
{
    Q_OBJECT

public:
    struct Places
    {
        QString procRoot = Processes::SystemRoot;
        // What udev's rules gave each device.
        std::shared_ptr<const DeviceProperties> udev = std::make_shared<UdevProperties>();
        QStringList udevRules{QStringLiteral("/usr/lib/udev/rules.d"), QStringLiteral("/lib/udev/rules.d"),
                              QStringLiteral("/etc/udev/rules.d")};
    };

    // Asks the system bus once it has answered.
    explicit HostFacts(QObject *parent = nullptr);
    // Asks on `systemBus` (tests: a private bus with a stand-in service).
    HostFacts(const QDBusConnection &systemBus, Places places, QObject *parent = nullptr);

    bool modemManagerRunning() const override { return m_modemManager; }
    bool modemManagerIgnores(const PortInfo &port) const override;
    bool brlttyRunning() const override;
    QString brlttyRules() const override;
    QString userName() const override;
    QStringList groupMembers(const QString &group) const override;
    bool processHasGroup(const QString &group) const override;
    QList<Processes::Process> holders(const QString &device) const override;

signals:
    // What is known of ModemManager changed.
    void modemManagerKnown(bool running);

private:
    void watchModemManager(const QDBusConnection &bus);

    Places m_places;
    bool m_modemManager = false;
};
