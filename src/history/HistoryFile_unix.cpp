// The history file on Unix: its folder made 0700 and the file 0600 (its
// header linked into place whole); opened with O_NOFOLLOW and O_NONBLOCK
// and kept only when it is a regular file of this user's own; the writers'
// turn an flock(); a row appended with one write() under O_APPEND, then
// fsync(); the file read with pread(). The history's folder is under
// $XDG_STATE_HOME.

#include "HistoryFile.h"

#include "FlashHistory.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Outcome = HistoryOutcome;
using HistoryFile::OpenFile;

Outcome failure(Outcome::Problem problem, int error = 0)
{
    Outcome outcome;
    outcome.problem = problem;
    outcome.error = error;
    return outcome;
}

int fdOf(const OpenFile &file)
{
    return int(file.native);
}

// Opens `name` without following a link and without waiting on what may be
// at its name, and keeps it only when it is a regular file of this user's
// own. -1 with `outcome` set otherwise.
int openOwnFile(const QString &name, int flags, Outcome &outcome, struct stat &info)
{
    const int fd = ::open(QFile::encodeName(name).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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

QString FlashHistory::defaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/flash-firmware");
}

namespace HistoryFile {

void OpenFile::close()
{
    if (isOpen())
        ::close(int(native));
    native = -1;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool openToRead(const QString &name, OpenFile &file, Outcome &outcome)
{
    struct stat info;
    const int fd = openOwnFile(name, O_RDONLY, outcome, info);
    if (fd < 0)
        return false;
    file.close();
    file.native = fd;
    file.size = info.st_size;
    return true;
}

bool isMissing(const Outcome &outcome)
{
    return outcome.problem == Outcome::Problem::File && outcome.error == ENOENT;
}

int readRange(const OpenFile &file, qint64 from, qint64 to, QByteArray &bytes)
{
    bytes.resize(qsizetype(to - from));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fdOf(file), bytes.data() + done, size_t(bytes.size() - done), off_t(from + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;  // the file became shorter
        done += n;
    }
    bytes.truncate(done);
    return 0;
}

int shortenedError()
{
    return EIO;
}

// The folder 0700, as the state of one user should be kept.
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

// The header goes into a file of its own (0600), which is then linked to
// the history's name. A program that finds the name taken uses that file
// (or refuses it when opening).
Outcome createWithHeader(const QString &fileName, const QByteArray &header)
{
    const QByteArray name = QFile::encodeName(fileName);
    struct stat info;
    if (::lstat(name.constData(), &info) == 0)
        return {};
    QByteArray temporary = name + QByteArrayLiteral(".XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failure(Outcome::Problem::File, errno);
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, header.constData(), size_t(header.size())) == header.size()
        && ::fsync(fd) == 0;
    int saved = errno;
    ::close(fd);
    if (ok && ::link(temporary.constData(), name.constData()) != 0 && errno != EEXIST) {
        ok = false;
        saved = errno;
    }
    ::unlink(temporary.constData());
    return ok ? Outcome() : failure(Outcome::Problem::File, saved);
}

// The turn is an flock() on the file; where the file system has no such
// lock, the write alone keeps rows whole.
Outcome openToAppend(const QString &name, OpenFile &file, Turn &turn)
{
    file.close();
    Outcome outcome;
    struct stat info;
    const int fd = openOwnFile(name, O_RDWR | O_APPEND, outcome, info);
    if (fd < 0)
        return outcome;
    file.native = fd;
    // A history made readable to others (as earlier versions made it) is
    // made the user's alone.
    if ((info.st_mode & 077) != 0)
        [[maybe_unused]] const int r = ::fchmod(fd, info.st_mode & 0700);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        turn = Turn::Taken;
    } else if (errno == EWOULDBLOCK || errno == EINTR) {
        turn = Turn::Busy;
        file.close();
    } else {
        turn = Turn::None;
    }
    return {};
}

bool sizeNow(const OpenFile &file, qint64 &size)
{
    struct stat info;
    if (::fstat(fdOf(file), &info) != 0)
        return false;
    size = info.st_size;
    return true;
}

qint64 appendOnce(const OpenFile &file, const QByteArray &bytes, int &error)
{
    const ssize_t written = ::write(fdOf(file), bytes.constData(), size_t(bytes.size()));
    error = errno;
    return written;
}

int syncToDisk(const OpenFile &file)
{
    return ::fsync(fdOf(file)) == 0 ? 0 : errno;
}

void takeBack(const OpenFile &file, qint64 before, qint64 written)
{
    struct stat after;
    if (::fstat(fdOf(file), &after) == 0 && after.st_size == before + written)
        [[maybe_unused]] const int r = ::ftruncate(fdOf(file), after.st_size - written);
}

}  // namespace HistoryFile
