// A regular file opened without following a last link or waiting on a FIFO,
// and its identity from fstat (device, inode, times of change).

#include "RegularFile.h"

#include "common/FileTimes.h"
#include "common/Texts.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return Texts::KindFolder;
    if (S_ISFIFO(mode))
        return Texts::KindNamedPipe;
    if (S_ISCHR(mode))
        return Texts::KindCharacterDevice;
    if (S_ISBLK(mode))
        return Texts::KindBlockDevice;
    if (S_ISSOCK(mode))
        return Texts::KindSocket;
    return Texts::KindOther;
}

}  // namespace

bool openRegularFile(const NativePath &path, QFile &file, qint64 &length, QString &reason)
{
    const QByteArray &name = path.bytes();
    // Looked at before opening, so that nothing but a regular file is opened.
    struct stat info;
    if (::stat(name.constData(), &info) != 0) {
        reason = qt_error_string(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = Texts::notARegularFile(kindOf(info.st_mode));
        return false;
    }
    // The path may name something else by now; O_NONBLOCK keeps the open
    // from waiting should it be a named pipe, and the opened file is
    // looked at again before anything is read from it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = qt_error_string(errno);
        return false;
    }
    if (::fstat(fd, &info) != 0) {
        reason = qt_error_string(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = Texts::notARegularFile(kindOf(info.st_mode));
        ::close(fd);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(fd);
        return false;
    }
    length = info.st_size;
    return true;
}

FileIdentity identityOf(const QFile &file)
{
    FileIdentity identity;
    struct stat info;
    if (file.handle() < 0 || ::fstat(file.handle(), &info) != 0)
        return identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    const timespec modified = FileTimes::modified(info);
    const timespec changed = FileTimes::changed(info);
    identity.modifiedNs = qint64(modified.tv_sec) * 1000000000 + modified.tv_nsec;
    identity.changedNs = qint64(changed.tv_sec) * 1000000000 + changed.tv_nsec;
    identity.links = info.st_nlink;
    return identity;
}

bool nameTaken(const NativePath &path)
{
    struct stat info {};
    return ::lstat(path.bytes().constData(), &info) == 0 || errno != ENOENT;
}

QString brokenLinkProblem(const NativePath &path, const QString &reason)
{
    const QByteArray &name = path.bytes();
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode) || ::stat(name.constData(), &info) == 0)
        return {};
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t got = ::readlink(name.constData(), target.data(), target.size());
    target.resize(got < 0 ? 0 : got);
    return Texts::linkCannotBeFollowed(QFile::decodeName(target), reason);
}
