#pragma once
// The properties udev gave a device with its rules (ID_MM_DEVICE_IGNORE,
// ID_VENDOR ...), asked of udev itself. Tests hand in properties of their
// own.

#include <QString>

class DeviceProperties
{
public:
    virtual ~DeviceProperties() = default;
    // The value of property `name` of the character device at `device`
    // (a path, links followed); empty when it has none or udev does not
    // know the device.
    virtual QString value(const QString &device, const char *name) const = 0;
};

// The properties udev keeps for the system's devices, through libudev; none
// where libudev is missing.
class UdevProperties : public DeviceProperties
{
public:
    QString value(const QString &device, const char *name) const override;
};
