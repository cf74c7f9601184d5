#pragma once
// libudev, loaded at run time by its name and bound once for the whole
// process, so that the program runs where it is missing: the device monitor
// then follows the device folder instead, and no device has udev
// properties.

#include "common/RuntimeLibrary.h"

#include <sys/types.h>

struct udev;
struct udev_device;
struct udev_monitor;

class Udev
{
public:
    // The bound library; null where libudev is missing or lacks a call.
    static const Udev *library();

    udev *(*udev_new)() = nullptr;
    udev *(*udev_unref)(udev *) = nullptr;
    udev_device *(*udev_device_new_from_devnum)(udev *, char type, dev_t devnum) = nullptr;
    const char *(*udev_device_get_property_value)(udev_device *, const char *key) = nullptr;
    udev_device *(*udev_device_unref)(udev_device *) = nullptr;
    udev_monitor *(*udev_monitor_new_from_netlink)(udev *, const char *name) = nullptr;
    int (*udev_monitor_filter_add_match_subsystem_devtype)(udev_monitor *, const char *subsystem,
                                                           const char *devtype) = nullptr;
    int (*udev_monitor_enable_receiving)(udev_monitor *) = nullptr;
    int (*udev_monitor_get_fd)(udev_monitor *) = nullptr;
    udev_device *(*udev_monitor_receive_device)(udev_monitor *) = nullptr;
    udev_monitor *(*udev_monitor_unref)(udev_monitor *) = nullptr;

private:
    Udev();
    RuntimeLibrary m_library{QStringLiteral("libudev.so.1")};
};
