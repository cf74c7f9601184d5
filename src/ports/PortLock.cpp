#include "PortLock.h"

#include "common/Texts.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a lock file holds: the process id (0 when there is no file,
// UnknownHolder when it names none, NotALockFile when something else stands
// at its name) and, in the form that some programs write
// ("      1234 minicom alice"), the program's own name.
struct LockContent
{
    qint64 pid = 0;
    QString program;
    PortLock::NotAFile notAFile;
};

LockContent parseLock(const QByteArray &content)
{
    // The binary form: the process id as a 4-byte integer. Its high byte is
    // 0 (process ids stay far below 2^24), which no text form holds; read as
    // text, a low byte that happens to be a digit would name another process.
    if (content.size() == 4 && content.contains('\0')) {
        qint32 binary = 0;
        std::memcpy(&binary, content.constData(), sizeof binary);
        return {binary > 0 ? binary : PortLock::UnknownHolder, {}, {}};
    }
    const qsizetype lineEnd = content.indexOf('\n');
    const QByteArray firstLine = (lineEnd < 0 ? content : content.left(lineEnd)).simplified();
    const QList<QByteArray> fields = firstLine.split(' ');
    const QByteArray &first = fields.first();
    const bool digits = !first.isEmpty()
        && std::all_of(first.begin(), first.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Ten digits and a newline; or the process id, the program and its user.
    if (digits && fields.size() <= 3) {
        const qint64 pid = first.toLongLong();
        if (pid <= 0)
            return {PortLock::UnknownHolder, {}, {}};
        return {pid, fields.size() >= 2 ? QString::fromLocal8Bit(fields[1]) : QString(), {}};
    }
    return {PortLock::UnknownHolder, {}, {}};
}

QString userName(uid_t uid)
{
    struct passwd entry {};
    struct passwd *found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

LockContent notALockFile(const struct stat &st)
{
    QString what;
    switch (st.st_mode & S_IFMT) {
    case S_IFIFO:
        what = Texts::LockNameFifo;
        break;
    case S_IFLNK:
        what = Texts::LockNameLink;
        break;
    case S_IFCHR:
    case S_IFBLK:
        what = Texts::LockNameDevice;
        break;
    case S_IFDIR:
        what = Texts::LockNameFolder;
        break;
    case S_IFSOCK:
        what = Texts::LockNameSocket;
        break;
    default:
        what = Texts::LockNameOther;
        break;
    }
    return {PortLock::NotALockFile, {}, {what, userName(st.st_uid)}};
}

// Whom the file at `path` belongs to; empty when it cannot be told.
QString ownerOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return userName(st.st_uid);
}

// Whether this user may remove the file at `path`: root may; anyone else
// needs a folder that takes changes, and in a sticky folder (as /run/lock
// is) to own the file or the folder.
bool mayRemove(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    struct stat fileStat {};
    struct stat folderStat {};
    if (::geteuid() == 0 || ::lstat(file.constData(), &fileStat) != 0 || ::stat(folder.constData(), &folderStat) != 0)
        return true;
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return false;
    return (folderStat.st_mode & S_ISVTX) == 0 || fileStat.st_uid == ::geteuid() || folderStat.st_uid == ::geteuid();
}

// A lock folder is shared by every user, so whatever stands at the name is
// looked at before it is opened, opened only when it is a regular file, and
// never in a way that can wait: a FIFO would block open() until someone
// writes to it, a link could lead anywhere, a device could be a terminal.
LockContent readLock(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return {errno == ENOENT || errno == ENOTDIR ? 0 : PortLock::UnknownHolder, {}, {}};
    if (!S_ISREG(st.st_mode))
        return notALockFile(st);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        // Replaced by something else since it was looked at.
        if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return notALockFile(st);
        return {PortLock::UnknownHolder, {}, {}};
    }
    LockContent content;
    if (::fstat(fd, &st) != 0) {
        content.pid = PortLock::UnknownHolder;
    } else if (!S_ISREG(st.st_mode)) {
        content = notALockFile(st);
    } else {
        // A lock file's line is short; more says nothing more.
        char bytes[256];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        content = n < 0 ? LockContent{PortLock::UnknownHolder, {}, {}}
                        : parseLock(QByteArray(bytes, static_cast<int>(n)));
    }
    ::close(fd);
    return content;
}

qint64 readHolder(const QString &path)
{
    return readLock(path).pid;
}

bool processLives(qint64 pid)
{
    // EPERM: the process lives but belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

QString PortLock::defaultFolder()
{
    const QString named = qEnvironmentVariable(FolderVariable);
    return named.isEmpty() ? systemFolder() : named;
}

QString PortLock::fileName(const QString &device)
{
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    else
        name = QFileInfo(name).fileName();
    return QStringLiteral("LCK..") + name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

PortLock::PortLock(const QString &folder, const QString &device)
    : m_path((folder.isEmpty() ? defaultFolder() : folder) + QLatin1Char('/') + fileName(device))
{
}

PortLock::~PortLock()
{
    release();
}

qint64 PortLock::holder()
{
    const LockContent lock = readLock(m_path);
    m_holderProgram = lock.program;
    m_notAFile = lock.notAFile;
    m_staleHolder = 0;
    m_staleStays = {};
    if (lock.pid <= 0 || processLives(lock.pid))
        return lock.pid;
    // Stale: its process is gone.
    m_holderProgram.clear();
    if (m_lookOnly && !mayRemove(m_path)) {
        m_staleStays = {lock.pid, ownerOf(m_path)};
        return StaleLockStays;
    }
    if (m_lookOnly) {
        m_staleHolder = lock.pid;
        return 0;
    }
    // In a sticky lock folder (as /run/lock is) only the file's owner and
    // root may remove it.
    if (::unlink(QFile::encodeName(m_path).constData()) != 0 && (errno == EPERM || errno == EACCES)) {
        m_staleStays = {lock.pid, ownerOf(m_path)};
        return StaleLockStays;
    }
    return 0;
}

QString PortLock::holderProgram() const
{
    return m_holderProgram;
}

bool PortLock::take()
{
    m_nameKeptChanging = false;
    m_notAFile = {};
    m_staleStays = {};
    const QByteArray path = QFile::encodeName(m_path);
    // Anyone may make and remove things at the name while this runs: a name
    // found taken but free again at the look (or a stale lock file removed)
    // is tried again, a few times. O_EXCL makes a new file or fails, whatever
    // stands there; it never opens what it finds.
    constexpr int Attempts = 8;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const QByteArray line = QByteArray::number(static_cast<qint64>(::getpid())).rightJustified(10, ' ') + '\n';
            const bool written = ::write(fd, line.constData(), line.size()) == line.size();
            ::close(fd);
            if (!written) {
                ::unlink(path.constData());
                return true;  // the folder takes no file: go without one
            }
            m_written = true;
            return true;
        }
        if (errno != EEXIST)
            return true;  // the folder takes no file: go without one
        const qint64 pid = holder();
        // A lock file of this very process: another of its controls has the
        // port, which its flock tells.
        if (pid == ::getpid())
            return true;
        if (pid != 0)
            return false;
    }
    m_nameKeptChanging = true;
    return false;
}

void PortLock::release()
{
    if (!m_written)
        return;
    m_written = false;
    if (readHolder(m_path) == ::getpid())
        QFile::remove(m_path);
}
