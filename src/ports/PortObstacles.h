#pragma once
// What stands in the way of a serial port, with the remedy: when a port
// cannot be opened, or vanishes within seconds of appearing, the program
// names what is known to cause that, and only what is actually there.
//
//  - ModemManager, running, probes new USB serial adapters with modem
//    commands (and holds them meanwhile) unless udev marks them
//    ID_MM_DEVICE_IGNORE;
//  - BRLTTY, running, takes adapters of the kinds its udev rules list for
//    braille displays, and the port vanishes;
//  - a group the user was added to after logging in: the group database
//    lists the user, but this process does not have the group;
//  - another program that holds the port open.

#include "ports/PortNames.h"
#include "ports/Processes.h"
#include "ports/SerialControl.h"

#include <QStringList>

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

// The facts of the system this program runs on: HostFacts on Linux; on
// Windows none of the causes above is there to be found, so it knows none.
std::unique_ptr<SystemFacts> hostSystemFacts();

namespace PortObstacles {

enum class Situation {
    CannotOpen,  // opening failed, for `kind`
    Vanished,    // the port went away within seconds of appearing
};

// How soon after appearing a port that goes away counts as taken away.
inline constexpr int VanishedWithinMs = 5000;

// One line for each cause that is actually there, with its remedy.
QStringList causes(const SystemFacts &facts, const PortInfo &port, Situation situation,
                   CommError::Kind kind = CommError::Kind::Other, const QString &group = {});

// Whether BRLTTY's rules claim adapters of this USB vendor and product
// ("0403", "6001").
bool rulesClaim(const QString &rules, const QString &vendorId, const QString &productId);

}  // namespace PortObstacles
