// A regular file on Windows, and its identity from its size and times.

#include "RegularFile.h"

#include "common/Texts.h"

#include <QFile>

#include <QDateTime>
#include <QFileInfo>

// Folders and anything else that exists but is not a regular file are refused before the open. A
// path that does not exist falls through, so that the open itself gives the reason.
bool openRegularFile(const NativePath &nativePath, QFile &file, qint64 &length, QString &reason)
{
    const QString path = nativePath.text();
    const QFileInfo info(path);
    if (info.isDir() || (info.exists() && !info.isFile())) {
        reason = Texts::notARegularFile(info.isDir() ? Texts::KindFolder : Texts::KindOther);
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        reason = Texts::asReason(file.errorString());
        return false;
    }
    length = file.size();
    return true;
}

FileIdentity identityOf(const QFile &file)
{
    FileIdentity identity;
    // The identity is read afresh from the file's name. Device, inode and links stay 0, so two
    // identities from here differ only in size, modification time or metadata-change time, each at
    // millisecond resolution scaled to nanoseconds.
    const QFileInfo info(file.fileName());
    if (!info.exists())
        return identity;
    identity.size = info.size();
    identity.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    identity.changedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
    return identity;
}

bool nameTaken(const NativePath &path)
{
    // QFileInfo::exists follows a link, so a link whose target is gone counts only through
    // isSymLink.
    return QFileInfo::exists(path.text()) || QFileInfo(path.text()).isSymLink();
}

QString brokenLinkProblem(const NativePath &, const QString &)
{
    return {};  // the reason Windows gives says it
}
