#include "PortLock.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// What a lock file holds: the process id (0 when there is no file,
// UnknownHolder when it names none) and, in the form that some programs
// write ("      1234 minicom alice"), the program's own name.
struct LockContent
{
    qint64 pid = 0;
    QString program;
};

LockContent readLock(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {file.exists() ? PortLock::UnknownHolder : 0, {}};
    const QByteArray content = file.read(256);
    // The binary form: the process id as a 4-byte integer. Its high byte is
    // 0 (process ids stay far below 2^24), which no text form holds; read as
    // text, a low byte that happens to be a digit would name another process.
    if (content.size() == 4 && content.contains('\0')) {
        qint32 binary = 0;
        std::memcpy(&binary, content.constData(), sizeof binary);
        return {binary > 0 ? binary : PortLock::UnknownHolder, {}};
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
            return {PortLock::UnknownHolder, {}};
        return {pid, fields.size() >= 2 ? QString::fromLocal8Bit(fields[1]) : QString()};
    }
    return {PortLock::UnknownHolder, {}};
}

qint64 readHolder(const QString &path)
{
    return readLock(path).pid;
}

bool processLives(qint64 pid)
{
#ifdef Q_OS_UNIX
    // EPERM: the process lives but belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#else
    Q_UNUSED(pid);
    return true;
#endif
}

}  // namespace

QString PortLock::systemFolder()
{
    if (QFileInfo(QStringLiteral("/var/lock")).isDir())
        return QStringLiteral("/var/lock");
    return QStringLiteral("/run/lock");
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
    : m_path((folder.isEmpty() ? systemFolder() : folder) + QLatin1Char('/') + fileName(device))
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
    if (lock.pid == 0 || lock.pid == UnknownHolder || processLives(lock.pid))
        return lock.pid;
    QFile::remove(m_path);  // stale: its process is gone
    m_holderProgram.clear();
    return 0;
}

QString PortLock::holderProgram() const
{
    return m_holderProgram;
}

bool PortLock::take()
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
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
        // Qt SerialPort writes a lock file of its own for the port it opens,
        // under this very name when the folder is the system's.
        if (pid == ::getpid())
            return true;
        if (pid != 0)
            return false;
    }
    return false;
#else
    return true;
#endif
}

void PortLock::release()
{
    if (!m_written)
        return;
    m_written = false;
#ifdef Q_OS_UNIX
    if (readHolder(m_path) == ::getpid())
        QFile::remove(m_path);
#endif
}
