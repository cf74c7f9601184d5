#include "DeviceNode.h"

#include "common/FileTimes.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace DeviceNode {

QString device(const QString &path)
{
    const QString device = QFileInfo(path).canonicalFilePath();
    struct stat st {};
    if (device.isEmpty() || ::stat(QFile::encodeName(device).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return QString();
    return device;
}

bool present(const QString &device)
{
    return QFileInfo::exists(device);
}

QString state(const QString &path, bool followLinks)
{
    // Its inode, change time, mode, owner and device number.
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if ((followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return QStringLiteral("-");
    const timespec changed = FileTimes::changed(st);
    return QStringLiteral("%1:%2.%3:%4:%5:%6:%7")
        .arg(st.st_ino)
        .arg(changed.tv_sec)
        .arg(changed.tv_nsec)
        .arg(st.st_mode, 0, 8)
        .arg(st.st_uid)
        .arg(st.st_gid)
        .arg(st.st_rdev);
}

}  // namespace DeviceNode
