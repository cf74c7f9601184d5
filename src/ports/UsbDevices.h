#pragma once
// The FTDI USB chips: how one is named among those attached, and what the
// system shows of them to say why one cannot be opened (Linux: sysfs and
// the device nodes, UsbDevices_linux.cpp; Windows shows nothing beyond the
// driver's own list, UsbDevices_win.cpp).

#include "ports/PortSpec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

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
    // The serial number as the driver library reports it, to open the chip by it.
    QByteArray serialBytes;
    // The driver library's location id; 0 where it gives none.
    std::uint32_t locationId = 0;
};

// The location id of a USB path, as the driver library forms it: one hex
// digit each for the bus and the ports on the way (1-1.2 is 0x112); 0 for a
// path that has no such id (a bus or port number above 15).
std::uint32_t locationIdOfUsbPath(const QString &usbPath);
// The USB path of a location id; empty for 0.
QString usbPathOfLocationId(std::uint32_t locationId);

// How a chip among `attached` is named without ambiguity: by its serial
// number where no other chip has the same, else by its USB path; plain
// "usb" for a chip that has neither.
PortSpec usbPortOf(const FtdiDevice &chip, const QList<FtdiDevice> &attached);
// The chips among `attached` that `name` names: for plain "usb", all.
QList<FtdiDevice> chipsNamedBy(const PortSpec &name, const QList<FtdiDevice> &attached);

// The FTDI devices (vendor 0403) the system shows: on Linux those in
// `sysRoot`/bus/usb/devices, with their device nodes and serial ports
// under `devRoot`; none on Windows.
QList<FtdiDevice> attachedFtdiDevices(const QString &sysRoot, const QString &devRoot);

// The device node of the USB device at `address` on bus `bus`, as libusb
// numbers them: /dev/bus/usb/BBB/DDD on Linux; a system that shows no node
// for a USB device (macOS) answers empty, and the messages then name no
// node. Asked by the libftdi backend alone, which Windows does not build.
QString usbDeviceNode(int bus, int address);

// Whether the user lacks read or write permission on the device node `node`
// (false when it does not exist).
bool accessDenied(const QString &node);

// The group that owns the device node `node`, when that is not root's group;
// empty otherwise.
QString owningGroup(const QString &node);

}  // namespace d2xx
