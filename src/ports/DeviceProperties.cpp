/*
 * Reads one udev property of a character device. The path is stat'ed, following links, to get the
 * device number. libudev then finds the device by that number in a fresh context, and both are
 * unreferenced before returning. Any failure gives an empty string.
 */
#include "DeviceProperties.h"

#include "ports/Udev.h"

#include <QFile>

#include <sys/stat.h>

QString UdevProperties::value(const QString &device, const char *name) const
{
    const Udev *lib = Udev::library();
    if (!lib)
        return {};
    // udev knows a device by its number, whatever the path that leads to it.
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return {};
    udev *context = lib->udev_new();
    if (!context)
        return {};
    QString found;
    if (udev_device *dev = lib->udev_device_new_from_devnum(context, 'c', st.st_rdev)) {
        found = QString::fromUtf8(lib->udev_device_get_property_value(dev, name));
        lib->udev_device_unref(dev);
    }
    lib->udev_unref(context);
    return found;
}
