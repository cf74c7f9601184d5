// Serial ports on Linux: Qt SerialPort, with the system's lock files.

#include "SerialControls.h"
#include "QtSerialControl.h"

std::unique_ptr<SerialControl> makeSerialControl(const SerialPlaces &places)
{
    return std::make_unique<QtSerialControl>(places);
}
