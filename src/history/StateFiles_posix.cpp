// The history's state files on Unix: looked at with O_NOFOLLOW and
// O_NONBLOCK and fstat(), kept only when regular and of this user's own;
// the folder made 0700; a new file written into a temporary name (0600),
// fsync()ed and linked to its name, which fails rather than replace.

#include "StateFiles.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Outcome = HistoryOutcome;

Outcome failure(Outcome::Problem problem, int error = 0)
{
    Outcome outcome;
    outcome.problem = problem;
    outcome.error = error;
    return outcome;
}

// Opens `name` as itself, never waiting on what is there, and keeps it only
// when it is a regular file of this user's own; -1 with `outcome` set.
int openOwn(const QString &name, Outcome &outcome, struct stat &info)
{
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        outcome = failure(errno == ELOOP ? Outcome::Problem::Link : Outcome::Problem::File, errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        outcome = failure(Outcome::Problem::File, errno);
    } else if (!S_ISREG(info.st_mode)) {
        outcome = failure(Outcome::Problem::NotRegular);
    } else if (info.st_uid != ::geteuid()) {
        outcome = failure(Outcome::Problem::OtherOwner);
        outcome.owner = info.st_uid;
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

}  // namespace

namespace StateFiles {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isFullError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool isReadOnlyError(int error)
{
    return error == EROFS || error == EACCES || error == EPERM;
}

bool isExistsError(int error)
{
    return error == EEXIST;
}

Outcome makeFolder(const QString &folderName)
{
    const QByteArray folder = QFile::encodeName(folderName);
    for (qsizetype slash = folder.indexOf('/', 1); ; slash = folder.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? folder : folder.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return failure(Outcome::Problem::Folder, errno);
        if (slash < 0)
            break;
    }
    struct stat info;
    if (::stat(folder.constData(), &info) != 0)
        return failure(Outcome::Problem::Folder, errno);
    if (!S_ISDIR(info.st_mode))
        return failure(Outcome::Problem::Folder, ENOTDIR);
    return {};
}

Outcome checkOwnFile(const QString &name, FileKey *key)
{
    Outcome outcome;
    struct stat info;
    const int fd = openOwn(name, outcome, info);
    if (fd < 0)
        return outcome;
    // A file made readable to others (as earlier versions made the history)
    // is made the user's alone.
    if ((info.st_mode & 077) != 0)
        [[maybe_unused]] const int r = ::fchmod(fd, info.st_mode & 0700);
    ::close(fd);
    if (key)
        *key = FileKey{quint64(info.st_dev), quint64(info.st_ino)};
    return {};
}

Outcome checkWritable(const QString &name)
{
    // As this process's effective user, who opens it.
    if (::faccessat(AT_FDCWD, QFile::encodeName(name).constData(), W_OK, AT_EACCESS) == 0 || errno == ENOENT)
        return {};
    return failure(Outcome::Problem::ReadOnly, errno);
}

bool isMissing(const Outcome &outcome)
{
    return outcome.problem == Outcome::Problem::File && outcome.error == ENOENT;
}

Outcome createOwnFile(const QString &name)
{
    const int fd = ::open(QFile::encodeName(name).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? Outcome() : failure(Outcome::Problem::File, errno);
    ::close(fd);
    return {};
}

Outcome readOwnFile(const QString &name, QByteArray &bytes)
{
    Outcome outcome;
    struct stat info;
    const int fd = openOwn(name, outcome, info);
    if (fd < 0)
        return outcome;
    bytes.clear();
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            outcome = failure(Outcome::Problem::File, errno);
            break;
        }
        if (n == 0)
            break;
        bytes.append(block, n);
    }
    ::close(fd);
    return outcome;
}

Outcome writeNewFile(const QString &fileName, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(fileName);
    QByteArray temporary = name + QByteArrayLiteral(".XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failure(Outcome::Problem::File, errno);
    bool ok = ::fchmod(fd, 0600) == 0;
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    int saved = errno;
    ::close(fd);
    if (ok && ::link(temporary.constData(), name.constData()) != 0) {
        ok = false;
        saved = errno;
    }
    ::unlink(temporary.constData());
    return ok ? Outcome() : failure(Outcome::Problem::File, saved);
}

Outcome rename(const QString &from, const QString &to)
{
    // link() then unlink(): never over something at `to`.
    const QByteArray source = QFile::encodeName(from);
    if (::link(source.constData(), QFile::encodeName(to).constData()) != 0)
        return failure(Outcome::Problem::File, errno);
    ::unlink(source.constData());
    return {};
}

}  // namespace StateFiles
