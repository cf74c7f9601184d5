#pragma once
// What Linux shows in sysfs about the FTDI USB devices attached, to say why
// one cannot be opened. Without sysfs (on other systems) nothing is found.

#include <QList>
#include <QString>
#include <QStringList>

namespace d2xx {

struct FtdiDevice
{
    QString port;                     // where it is plugged in, as "1-1"
    QString product;                  // product id, as "6001"
    QString node;                     // its device node, as /dev/bus/usb/001/002
    bool heldBySerialDriver = false;  // an interface is bound to ftdi_sio
    QStringList serialPorts;          // that driver's ports, as /dev/ttyUSB0
    QString serialNumber;             // the chip's serial number, as "A1B2C3D4"; may be empty
    QString description;              // the product's name, as "FT232R USB UART"
};

// The FTDI devices (vendor 0403) in `sysRoot`/bus/usb/devices, with their
// device nodes and serial ports under `devRoot`.
QList<FtdiDevice> attachedFtdiDevices(const QString &sysRoot, const QString &devRoot);

// Whether the user lacks read or write permission on the device node `node`
// (false when it does not exist).
bool accessDenied(const QString &node);

// The group that owns the device node `node`, when that is not root's group;
// empty otherwise.
QString owningGroup(const QString &node);

}  // namespace d2xx
