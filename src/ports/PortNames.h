#pragma once
// Which device each of COM1 to COM9 stands for, and what the system tells
// about it. No window needed: the port scan and the command line use it.
//
// On Linux, by one fixed rule:
//  - COMn is <devices>/comN when that exists: an explicit link always wins
//    (a link that leads nowhere makes COMn absent);
//  - otherwise COM1 to COM4 are the built-in ports ttyS0 to ttyS3;
//  - otherwise COM5 to COM9 are the USB and ACM serial adapters (ttyUSB*,
//    ttyACM*), in the order of their serial/by-path names where the device
//    folder has them (the same sockets give the same numbers), then in
//    natural name order: ttyACM0, ttyACM1, ..., ttyUSB0, ttyUSB1, ...
//  A device that is the target of a comN link gets no second number.
// On Windows COMn is the system's COMn, from COM1 to COM255.

#include <QList>
#include <QString>
#include <optional>

// Where the system keeps what ports are made of; tests point these at
// folders of their own.
struct SerialPlaces
{
    QString deviceFolder = QStringLiteral("/dev");
    QString sysfsRoot = QStringLiteral("/sys");
    QString lockFolder;  // empty: the system's lock folder (see PortLock)
};

struct PortInfo
{
    int number = 0;        // n of COMn
    QString name;          // the path in the device folder that gives COMn its device: .../com3, .../ttyUSB0
    QString device;        // the device itself, every link followed: /dev/ttyUSB0
    QString description;   // what the system tells of the adapter, where it does
    QString manufacturer;
    QString serialNumber;
    QString usbPath;       // where the adapter is plugged in: "1-1.2" (bus 1, port 1, then port 2)
    QString vendorId;      // "0403"
    QString productId;     // "6001"

    QString portName() const { return QStringLiteral("COM%1").arg(number); }
    // What tells one adapter from another wherever it is plugged in and
    // whatever device name it gets: its serial number, else the USB socket
    // it is plugged into, else (a port without USB) its device.
    QString identity() const
    {
        if (!serialNumber.isEmpty())
            return QStringLiteral("serial:") + serialNumber;
        if (!usbPath.isEmpty())
            return QStringLiteral("usb:") + usbPath;
        return QStringLiteral("device:") + device;
    }
};

class PortNames
{
public:
    explicit PortNames(SerialPlaces places = {});

    // The window lists COM1 to COM9 alone.
    static constexpr int HighestListed = 9;

    // COM1 to COM9 that stand for a device present now, in port order:
    // the ports the window lists.
    QList<PortInfo> ports() const;
    // Every COM name of the system that stands for a device present now,
    // in port order: on Windows up to COM255 (what the command line
    // takes), on Linux the same as ports().
    QList<PortInfo> allPorts() const;
    // COMn, when it stands for a device present now.
    std::optional<PortInfo> port(int number) const;

    // The USB and ACM serial adapters present now (ttyUSB*, ttyACM*),
    // with or without a COM number, each described as ports() describes it
    // (`number` 0 where it has none).
    QList<PortInfo> adapters() const;
    // What the system tells of the serial device at `path` (links
    // followed), as ports() tells it; `number` 0.
    PortInfo describeDevice(const QString &path) const;

    // "ttyACM2" before "ttyUSB0", "ttyUSB2" before "ttyUSB10".
    static bool naturalLess(const QString &a, const QString &b);
    // Whether COM5 to COM9 follow the order of the adapters plugged in at
    // the moment (Linux), rather than being kept by the system (Windows).
    static bool numbersFollowAdapterOrder();

private:
    SerialPlaces m_places;
};
