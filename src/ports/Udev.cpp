/*
 * Looks up each libudev call by name into its pointer field through the runtime library; library()
 * builds the one instance on its first call and hands it out only while that library reports
 * itself usable.
 */
#include "Udev.h"

Udev::Udev()
{
    m_library.require(udev_new, "udev_new");
    m_library.require(udev_unref, "udev_unref");
    m_library.require(udev_device_new_from_devnum, "udev_device_new_from_devnum");
    m_library.require(udev_device_get_property_value, "udev_device_get_property_value");
    m_library.require(udev_device_unref, "udev_device_unref");
    m_library.require(udev_monitor_new_from_netlink, "udev_monitor_new_from_netlink");
    m_library.require(udev_monitor_filter_add_match_subsystem_devtype,
                      "udev_monitor_filter_add_match_subsystem_devtype");
    m_library.require(udev_monitor_enable_receiving, "udev_monitor_enable_receiving");
    m_library.require(udev_monitor_get_fd, "udev_monitor_get_fd");
    m_library.require(udev_monitor_receive_device, "udev_monitor_receive_device");
    m_library.require(udev_monitor_unref, "udev_monitor_unref");
}

const Udev *Udev::library()
{
    static const Udev bound;
    // The lookup happens once per process, so this answer never changes afterwards.
    return bound.m_library.usable() ? &bound : nullptr;
}
