#pragma once
// The one place that turns the port an operator named into the link of its
// kind, and that asks each kind for its ports. A new kind of port is a link
// file pair and one row in each here.

#include "ports/PortNames.h"
#include "ports/PortSpec.h"
#include "transfer/Link.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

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

// One entry of what --list-ports shows of a kind of port: a port, or a
// line about the kind itself (its driver).
struct Listed
{
    QString word;          // as --port takes it, for the names alone; empty: not among them
    QString jsonPort;      // the JSON line's port, for a JSON line of `jsonType`
    QString jsonType;      // "port", "usb-chip", "usb-driver"; empty: no JSON line
    QJsonObject fields;    // the JSON line's fields
    QStringList lines;     // the text, line by line
};

// Each kind's ports as the system lists them, kind after kind, then what
// each kind says of itself. `look`: a serial port is opened and closed
// again to say whether it opens; a USB chip is never opened here (that
// could take it from the kernel's serial driver).
QList<Listed> listAll(const SerialPlaces &places, bool look);

}  // namespace Links
