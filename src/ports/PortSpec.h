#pragma once
// Where a machine is attached, as the operator names it: a serial port
// "COM1".."COM9" (on Windows up to "COM255", also as "\\.\COM12"), or a
// USB chip: "usb" (the only FTDI chip attached),
// "usb:SERIAL" (the chip with that serial number) or "usb@PATH" (the chip
// plugged in at that USB path, as 1-1.2: for chips whose serial number is
// missing or shared), or a serial device by its path ("/dev/ttyUSB0",
// "/dev/serial/by-id/usb-FTDI_..."): any name with a slash.

#include <QString>

// The COM names a system has.
struct ComNaming
{
    int highest = 9;            // COM1 to COM<highest>
    bool devicePrefix = false;  // "\\.\COM12", the name in Windows' device namespace, is COM12

    // Linux: COM1 to COM9, by the rule of PortNames.h.
    static ComNaming posix() { return {}; }
    // Windows: every COM name the system can give, COM1 to COM255.
    static ComNaming windows() { return {255, true}; }
    // This system's (PortNames_linux.cpp, PortNames_win.cpp).
    static ComNaming platform();
};

class PortSpec
{
public:
    enum class Kind { None, Com, AnyUsb, UsbSerial, UsbPlace, DevicePath };

    PortSpec() = default;
    static PortSpec com(int number);
    static PortSpec anyUsb();
    static PortSpec usbSerial(const QString &serialNumber);
    static PortSpec usbPlace(const QString &usbPath);
    static PortSpec devicePath(const QString &path);

    // The name as an operator writes it, letters in any case for "usb" and
    // "COM"; a serial number is taken exactly as given (spaces and letters of
    // any script included). Kind::None, with `*why` set, when it names no port.
    // COM names are the ones `naming` has.
    static PortSpec parse(const QString &text, QString *why = nullptr,
                          const ComNaming &naming = ComNaming::platform());
    // Whether `usbPath` is a USB path: the bus and the ports on the way, as 1-1.2.
    static bool isUsbPath(const QString &usbPath);

    Kind kind() const { return m_kind; }
    bool isValid() const { return m_kind != Kind::None; }
    bool overUsb() const { return m_kind == Kind::AnyUsb || m_kind == Kind::UsbSerial || m_kind == Kind::UsbPlace; }
    // A USB chip by its serial number or its place, not "whichever chip".
    bool namesOneChip() const { return m_kind == Kind::UsbSerial || m_kind == Kind::UsbPlace; }
    int comNumber() const { return m_kind == Kind::Com ? m_number : 0; }
    QString serialNumber() const { return m_kind == Kind::UsbSerial ? m_text : QString(); }
    QString usbPath() const { return m_kind == Kind::UsbPlace ? m_text : QString(); }
    QString devicePath() const { return m_kind == Kind::DevicePath ? m_text : QString(); }

    // The stable name of a serial device: the link in `deviceFolder`/serial/by-id
    // that leads to `device` (as /dev/serial/by-id/usb-FTDI_..._A1B2C3D4-if00-port0,
    // which stays the same whatever ttyUSB number the adapter gets); empty
    // where the system makes none.
    static QString stablePath(const QString &device, const QString &deviceFolder);
    // The name of the place where a serial device is plugged in: the link in
    // `deviceFolder`/serial/by-path that leads to `device` (as
    // /dev/serial/by-path/pci-0000:00:14.0-usb-0:1.2:1.0-port0, the same for
    // whatever adapter is plugged into that socket); empty where the system
    // makes none.
    static QString placePath(const QString &device, const QString &deviceFolder);

    // "COM3", "usb", "usb:A1B2C3D4", "usb@1-1.2", "/dev/ttyUSB0".
    QString text() const;
    // Where a transfer goes, in a sentence: "the USB device", "the USB chip
    // A1B2C3D4", "the USB chip at 1-1.2"; a serial port by its text().
    QString destination() const;
    // text(), in single quotes where a shell would otherwise split it or
    // read a character of it: what to type after --port.
    QString shellWord() const;

    bool operator==(const PortSpec &other) const
    {
        return m_kind == other.m_kind && m_number == other.m_number && m_text == other.m_text;
    }
    bool operator!=(const PortSpec &other) const { return !(*this == other); }

private:
    PortSpec(Kind kind, const QString &text)
        : m_kind(kind)
        , m_text(text)
    {
    }

    Kind m_kind = Kind::None;
    int m_number = 0;
    QString m_text;  // the serial number, the USB path or the device path
};
