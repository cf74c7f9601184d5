// Serial ports on Windows: the system's own communications calls.

#include "SerialControls.h"
#include "Win32SerialControl.h"

std::unique_ptr<SerialControl> makeSerialControl(const SerialPlaces &places)
{
    return std::make_unique<Win32SerialControl>(places);
}
