#pragma once
// What stands in the way of a serial port, with the remedy: when a port
// cannot be opened, or vanishes within seconds of appearing, the program
// names what is known to cause that, and only what is actually there.
// Which causes a system knows is its own (Linux: PortObstacles_linux.cpp
// and HostFacts.h); the rest of the program asks the one question below.

#include "ports/PortNames.h"
#include "ports/SerialControl.h"

#include <QStringList>

namespace PortObstacles {

enum class Situation {
    CannotOpen,  // opening failed, for `kind`
    Vanished,    // the port went away within seconds of appearing
};

// How soon after appearing a port that goes away counts as taken away.
inline constexpr int VanishedWithinMs = 5000;

}  // namespace PortObstacles

// What stands in a serial port's way on this system. The program asks the
// system's (makeSerialObstacles(), SerialControls.h); tests hand in their
// own.
class SerialObstacles
{
public:
    virtual ~SerialObstacles() = default;
    // One line for each cause that is actually there, with its remedy.
    // `kind`: why the open failed (CannotOpen); `group`: the group that
    // owns the device, where the system told it.
    virtual QStringList inTheWay(const PortInfo &port, PortObstacles::Situation situation,
                                 CommError::Kind kind = CommError::Kind::Other, const QString &group = {}) const = 0;
};
