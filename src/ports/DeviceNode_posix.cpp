/*
 * Answers DeviceNode's questions with stat(). A path counts as a serial device only when, with
 * links followed, it names a character device. A node's state is a text of its stat fields, so two
 * states compare equal only while those fields are unchanged.
 */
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
    // canonicalFilePath() is empty for a missing path or a broken link, which ends the check
    // before stat() is called.
    if (device.isEmpty() || ::stat(QFile::encodeName(device).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return QString();
    return device;
}

bool present(const QString &device)
{
    return QFileInfo::exists(device);
}

namespace {
QString stateOf(const struct stat &st)
{
    // Its inode, change time, mode, owner and device number.
    const timespec changed = FileTimes::changed(st);
    // The mode is written in octal and the other fields in decimal. A failed stat gives "-"
    // instead.
    return QStringLiteral("%1:%2.%3:%4:%5:%6:%7")
        .arg(st.st_ino)
        .arg(changed.tv_sec)
        .arg(changed.tv_nsec)
        .arg(st.st_mode, 0, 8)
        .arg(st.st_uid)
        .arg(st.st_gid)
        .arg(st.st_rdev);
}
}  // namespace

QString state(const QString &path, bool followLinks)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if ((followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return QStringLiteral("-");
    return stateOf(st);
}

QString openState(qintptr handle)
{
    struct stat st {};
    if (::fstat(static_cast<int>(handle), &st) != 0)
        return QStringLiteral("-");
    return stateOf(st);
}

}  // namespace DeviceNode
