/*
 * Pins a station's COM name to where its device is plugged in, and later finds the device at that
 * place again. pin() leaves comN links and non-COM names to be followed by name, sends COM1 to
 * COM4 that have no port to their ttyS node, and hands a found adapter to ofAdapter(). ofAdapter()
 * picks the steadiest place it can: a by-path link, else a USB path holding one adapter, else the
 * device itself. deviceNow() reads the device back by that kind.
 */
#include "PortPlace.h"

#include "ports/DeviceNode.h"
#include "ports/PortSpec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace {
// The adapters plugged in at `usbPath`.
QList<PortInfo> adaptersAt(const QString &usbPath, const SerialPlaces &places)
{
    QList<PortInfo> found;
    for (const PortInfo &adapter : PortNames(places).adapters())
        if (adapter.usbPath == usbPath)
            found << adapter;
    return found;
}
}  // namespace

std::optional<PortPlace> PortPlace::pin(const PortSpec &port, const SerialPlaces &places)
{
    PortPlace place;
    place.port = port;
    if (port.kind() != PortSpec::Kind::Com)
        return place;
    const int n = port.comNumber();
    const QString comLink = QDir(places.deviceFolder).filePath(QStringLiteral("com%1").arg(n));
    const std::optional<PortInfo> info = PortNames(places).port(n);
    // A comN link is followed by its name: the kind stays Name and the path is the link. This
    // holds even when the link leads nowhere now, and the device is then empty.
    if (QFileInfo(comLink).isSymLink()) {
        place.path = comLink;
        place.device = info ? info->device : QString();
        return place;
    }
    if (!info) {
        // COM1 to COM4 go to the built-in ports or comN links only.
        if (n <= 4) {
            place.path = QDir(places.deviceFolder).filePath(QStringLiteral("ttyS%1").arg(n - 1));
            return place;
        }
        // Where the system keeps each port's number, the name is enough.
        if (!PortNames::numbersFollowAdapterOrder())
            return place;
        // std::nullopt tells the caller that the name stands for nothing yet and is to be pinned
        // when its adapter appears.
        return std::nullopt;
    }
    return ofAdapter(port, *info, places);
}

PortPlace PortPlace::ofAdapter(const PortSpec &port, const PortInfo &adapter, const SerialPlaces &places)
{
    PortPlace place;
    place.port = port;
    place.device = adapter.device;
    place.usbPath = adapter.usbPath;
    place.path = PortSpec::placePath(adapter.device, places.deviceFolder);
    if (!place.path.isEmpty()) {
        place.kind = Kind::ByPath;
    } else if (!adapter.usbPath.isEmpty() && adaptersAt(adapter.usbPath, places).size() == 1) {
        // One adapter there: a chip with several ports would leave it open
        // which of them is meant.
        place.kind = Kind::UsbPath;
        place.path = adapter.usbPath;
    } else {
        place.kind = Kind::Device;
        place.path = adapter.name;
    }
    return place;
}

QString PortPlace::deviceNow(const SerialPlaces &places) const
{
    switch (kind) {
    case Kind::ByPath:
    case Kind::Device:
        return DeviceNode::device(path);
    case Kind::UsbPath: {
        const QList<PortInfo> there = adaptersAt(path, places);
        // With no adapter or several adapters at the USB path, the place gives no device rather
        // than picking one.
        return there.size() == 1 ? there.first().device : QString();
    }
    case Kind::Name:
        break;
    }
    // Kind::Name is resolved afresh by the port's name each time, so the name follows whichever
    // device the naming rule gives it now.
    if (port.kind() == PortSpec::Kind::Com) {
        const std::optional<PortInfo> info = PortNames(places).port(port.comNumber());
        return info ? info->device : QString();
    }
    return port.kind() == PortSpec::Kind::DevicePath ? DeviceNode::device(port.devicePath()) : QString();
}
