#include "PortPlace.h"

#include "ports/PortSpec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// The character device behind `path`, links followed; empty when none.
QString characterDevice(const QString &path)
{
    const QString device = QFileInfo(path).canonicalFilePath();
#ifdef Q_OS_UNIX
    struct stat st {};
    if (device.isEmpty() || ::stat(QFile::encodeName(device).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return QString();
#endif
    return device;
}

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

std::optional<PortPlace> PortPlace::pin(const QString &port, const SerialPlaces &places)
{
    PortPlace place;
    place.port = port;
    const PortSpec named = PortSpec::parse(port);
    if (named.kind() != PortSpec::Kind::Com)
        return place;
    const int n = named.comNumber();
    const QString comLink = QDir(places.deviceFolder).filePath(QStringLiteral("com%1").arg(n));
    const std::optional<PortInfo> info = PortNames(places).port(n);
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
        return std::nullopt;
    }
    place.device = info->device;
    place.usbPath = info->usbPath;
    place.path = PortSpec::placePath(info->device, places.deviceFolder);
    if (!place.path.isEmpty()) {
        place.kind = Kind::ByPath;
    } else if (!info->usbPath.isEmpty() && adaptersAt(info->usbPath, places).size() == 1) {
        // One adapter there: a chip with several ports would leave it open
        // which of them is meant.
        place.kind = Kind::UsbPath;
        place.path = info->usbPath;
    } else {
        place.kind = Kind::Device;
        place.path = info->name;
    }
    return place;
}

QString PortPlace::deviceNow(const SerialPlaces &places) const
{
    switch (kind) {
    case Kind::ByPath:
    case Kind::Device:
        return characterDevice(path);
    case Kind::UsbPath: {
        const QList<PortInfo> there = adaptersAt(path, places);
        return there.size() == 1 ? there.first().device : QString();
    }
    case Kind::Name:
        break;
    }
    const PortSpec named = PortSpec::parse(port);
    if (named.kind() == PortSpec::Kind::Com) {
        const std::optional<PortInfo> info = PortNames(places).port(named.comNumber());
        return info ? info->device : QString();
    }
    return named.kind() == PortSpec::Kind::DevicePath ? characterDevice(named.devicePath()) : QString();
}

QStringList PortPlace::placePaths(const SerialPlaces &places)
{
    QStringList paths;
    const QDir byPath(places.deviceFolder + QStringLiteral("/serial/by-path"));
    for (const QFileInfo &link : byPath.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        if (!characterDevice(link.absoluteFilePath()).isEmpty())
            paths << link.absoluteFilePath();
    return paths;
}
