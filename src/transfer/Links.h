#pragma once
// The one place that turns the port an operator named into the link of its
// kind. A new kind of port is a link file pair and one row here.

#include "ports/PortNames.h"
#include "ports/PortSpec.h"
#include "transfer/Link.h"

#include <memory>

class DeclareDLL;
class DeviceMonitor;
class SerialControl;
class SerialObstacles;

namespace Links {

// What the links of one machine work on, kept by its owner.
struct Parts
{
    SerialControl &serial;
    DeclareDLL &usb;
    SerialPlaces places;                       // where the serial devices are found
    const DeviceMonitor *monitor = nullptr;    // describes the serial devices, where one follows them
    QString pinnedDevice;                      // a COM name's transfer opens this device
    bool ownerChoosesChip = false;             // the operator was asked which USB chip is the machine
    const SerialObstacles *obstacles = nullptr;  // what stands in a serial port's way (none: nothing is said)
};

std::unique_ptr<Link> make(const PortSpec &port, const Parts &parts);

}  // namespace Links
