#pragma once
// What stands in a serial port's way on Linux, and what Linux tells of it:
//
//  - ModemManager, running, probes new USB serial adapters with modem
//    commands (and holds them meanwhile) unless udev marks them
//    ID_MM_DEVICE_IGNORE;
//  - BRLTTY, running, takes adapters of the kinds its udev rules list for
//    braille displays, and the port vanishes;
//  - a group the user was added to after logging in: the group database
//    lists the user, but this process does not have the group;
//  - another program that holds the port open.
//
// The facts are read from ModemManager on the system bus, BRLTTY's udev
// rules, the group database and the processes that hold a device
// (HostFacts); the causes are named from them (PortObstacles_linux.cpp).

#include "ports/DeviceProperties.h"
#include "ports/PortObstacles.h"
#include "ports/Processes.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

// The facts the causes are read from. The program asks the system; tests
// hand in facts of their own.
class SystemFacts
{
public:
    virtual ~SystemFacts() = default;
    // Whether ModemManager runs, as last learnt from the system bus (false
    // while the bus has not answered).
    virtual bool modemManagerRunning() const = 0;
    // Whether udev has marked the device for ModemManager to leave alone.
    virtual bool modemManagerIgnores(const PortInfo &port) const = 0;
    virtual bool brlttyRunning() const = 0;
    // The text of the udev rules that BRLTTY installed, all files in one.
    virtual QString brlttyRules() const = 0;
    // This process's user; the users the group database lists in `group`
    // (as members, or by it being their own group); whether this process
    // has `group`.
    virtual QString userName() const = 0;
    virtual QStringList groupMembers(const QString &group) const = 0;
    virtual bool processHasGroup(const QString &group) const = 0;
    // Other processes that have `device` open.
    virtual QList<Processes::Process> holders(const QString &device) const = 0;
};

namespace PortObstacles {

// One line for each cause that is actually there, with its remedy.
QStringList causes(const SystemFacts &facts, const PortInfo &port, Situation situation,
                   CommError::Kind kind = CommError::Kind::Other, const QString &group = {});

// Whether BRLTTY's rules claim adapters of this USB vendor and product
// ("0403", "6001").
bool rulesClaim(const QString &rules, const QString &vendorId, const QString &productId);

}  // namespace PortObstacles

// The causes named from `facts`, which may change while it is asked.
class FactsObstacles : public SerialObstacles
{
public:
    explicit FactsObstacles(std::shared_ptr<const SystemFacts> facts)
        : m_facts(std::move(facts))
    {
    }
    QStringList inTheWay(const PortInfo &port, PortObstacles::Situation situation, CommError::Kind kind,
                         const QString &group) const override
    {
        return PortObstacles::causes(*m_facts, port, situation, kind, group);
    }

private:
    std::shared_ptr<const SystemFacts> m_facts;
};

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
