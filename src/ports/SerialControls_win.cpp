// Serial ports on Windows: the system's own communications calls. Nothing
// is known to stand in a port's way there beyond what the port's own
// refusal says ("in use", "access denied"): no ModemManager, no BRLTTY, no
// groups on devices, no look at which other program holds a port.

#include "SerialControls.h"
#include "Win32SerialControl.h"

std::unique_ptr<SerialControl> makeSerialControl(const SerialPlaces &places)
{
    return std::make_unique<Win32SerialControl>(places);
}

std::unique_ptr<SerialObstacles> makeSerialObstacles()
{
    return nullptr;
}
