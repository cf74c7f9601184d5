// COM names on Linux, by one fixed rule: /dev/comN when it exists, else
// COM1-COM4 are ttyS0-ttyS3 and COM5-COM9 the USB and ACM adapters in a
// stable order; what the system tells of each device comes from sysfs.

#include "PortNames.h"
#include "common/Texts.h"
#include "ports/PortSpec.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The device behind a path, every link followed; empty when it leads
// nowhere, or round in a loop.
QString deviceBehind(const QString &path)
{
    // Qt answers a loop of links with the path itself; the system does not.
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString device = QFile::decodeName(resolved);
    ::free(resolved);
    return device;
}

// Entries of a folder whose names match `pattern`, links that lead nowhere
// and device nodes included.
QStringList entriesMatching(const QString &folder, const QRegularExpression &pattern)
{
    QStringList names;
    const QStringList all = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : all)
        if (pattern.match(name).hasMatch())
            names << name;
    std::sort(names.begin(), names.end(), PortNames::naturalLess);
    return names;
}

QString readAttribute(const QString &folder, const char *name)
{
    if (folder.isEmpty())
        return {};
    QFile file(QDir(folder).filePath(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// The system's folder for a device under `sysfsRoot`; empty when it has
// none.
QString sysfsFolder(const QString &sysfsRoot, const QString &device)
{
    // The system files a character device under its device number, whatever
    // name or link the device is reached by.
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return {};
    return QFileInfo(QStringLiteral("%1/dev/char/%2:%3")
                         .arg(sysfsRoot)
                         .arg(major(st.st_rdev))
                         .arg(minor(st.st_rdev)))
        .canonicalFilePath();
}

// Fills in what the system tells of the adapter behind the device.
void describe(PortInfo &info, const QString &sysfsRoot, const QString &sysfsFolder)
{
    // A USB adapter: its USB device, a few folders up, names it.
    const QString root = QFileInfo(sysfsRoot).canonicalFilePath();
    QString dir = sysfsFolder;
    for (int up = 0; up < 8 && !root.isEmpty() && dir.startsWith(root + QLatin1Char('/')); ++up) {
        if (QFileInfo::exists(QDir(dir).filePath(QStringLiteral("idVendor")))) {
            info.description = readAttribute(dir, "product");
            info.manufacturer = readAttribute(dir, "manufacturer");
            info.serialNumber = readAttribute(dir, "serial");
            info.vendorId = readAttribute(dir, "idVendor");
            info.productId = readAttribute(dir, "idProduct");
            // The USB device's folder is named after its place on the bus.
            info.usbPath = QFileInfo(dir).fileName();
            return;
        }
        dir = QFileInfo(dir).path();
    }
}

}  // namespace

QList<PortInfo> PortNames::ports() const
{
    QList<PortInfo> found;
    const QDir folder(m_places.deviceFolder);
    std::map<int, QString> names;  // COM number -> path in the device folder
    QSet<QString> linked;          // devices that a comN link leads to

    static const QRegularExpression comLink(QStringLiteral("^com([0-9]+)$"));
    for (const QString &entry : entriesMatching(folder.path(), comLink)) {
        const QString path = folder.filePath(entry);
        const QString device = deviceBehind(path);
        if (!device.isEmpty())
            linked << device;
        const int n = comLink.match(entry).captured(1).toInt();
        if (n >= 1 && n <= 9)
            names[n] = path;
    }

    auto unlinked = [&](const QString &path) {
        const QString device = deviceBehind(path);
        return !device.isEmpty() && !linked.contains(device);
    };

    for (int n = 1; n <= 4; ++n) {
        const QString path = folder.filePath(QStringLiteral("ttyS%1").arg(n - 1));
        if (!names.count(n) && unlinked(path))
            names[n] = path;
    }

    // The adapters: first in the order of their persistent by-path names,
    // then the rest by name.
    static const QRegularExpression adapterName(QStringLiteral("^tty(USB|ACM)[0-9]+$"));
    static const QRegularExpression anyName(QStringLiteral("."));
    QStringList adapters;
    for (const QString &entry : entriesMatching(folder.path(), adapterName))
        if (unlinked(folder.filePath(entry)))
            adapters << folder.filePath(entry);
    QStringList ordered;
    const QDir byPath(folder.filePath(QStringLiteral("serial/by-path")));
    for (const QString &entry : entriesMatching(byPath.path(), anyName)) {
        const QString device = deviceBehind(byPath.filePath(entry));
        for (const QString &adapter : adapters)
            if (!ordered.contains(adapter) && deviceBehind(adapter) == device)
                ordered << adapter;
    }
    for (const QString &adapter : adapters)
        if (!ordered.contains(adapter))
            ordered << adapter;
    int next = 5;
    for (const QString &adapter : ordered) {
        while (next <= 9 && names.count(next))
            ++next;
        if (next > 9)
            break;  // more adapters than numbers
        names[next] = adapter;
    }

    for (const auto &[n, path] : names) {
        PortInfo info;
        info.number = n;
        info.name = path;
        info.device = deviceBehind(path);
        if (info.device.isEmpty())
            continue;  // a link that leads nowhere: the port is absent
        const QString sys = sysfsFolder(m_places.sysfsRoot, info.device);
        // A serial port the kernel knows to have no hardware behind it (the
        // unused ttyS entries of a PC) is no port.
        if (readAttribute(sys, "type") == QLatin1String("0"))
            continue;
        describe(info, m_places.sysfsRoot, sys);
        found << info;
    }
    return found;
}

bool PortNames::numbersFollowAdapterOrder()
{
    return true;
}

QList<PortInfo> PortNames::adapters() const
{
    QList<PortInfo> found;
    static const QRegularExpression adapterName(QStringLiteral("^tty(USB|ACM)[0-9]+$"));
    const QList<PortInfo> numbered = ports();
    const QDir folder(m_places.deviceFolder);
    for (const QString &entry : entriesMatching(folder.path(), adapterName)) {
        PortInfo info = describeDevice(folder.filePath(entry));
        if (info.device.isEmpty())
            continue;
        for (const PortInfo &port : numbered)
            if (port.device == info.device)
                info.number = port.number;
        found << info;
    }
    return found;
}

PortInfo PortNames::describeDevice(const QString &path) const
{
    PortInfo info;
    info.name = path;
    info.device = deviceBehind(path);
    if (!info.device.isEmpty())
        describe(info, m_places.sysfsRoot, sysfsFolder(m_places.sysfsRoot, info.device));
    return info;
}

QList<PortInfo> PortNames::allPorts() const
{
    return ports();  // the rule names COM1 to COM9 alone
}

ComNaming ComNaming::platform()
{
    return posix();
}
