#include "Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace Processes {

namespace {
bool isPid(const QString &entry)
{
    if (entry.isEmpty())
        return false;
    for (const QChar c : entry)
        if (!c.isDigit())
            return false;
    return true;
}

QStringList pids(const QString &procRoot)
{
    QStringList list;
    for (const QString &entry : QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (isPid(entry))
            list << entry;
    return list;
}
}  // namespace

QString name(qint64 pid, const QString &procRoot)
{
    QFile comm(QStringLiteral("%1/%2/comm").arg(procRoot).arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.read(256)).trimmed();
}

DeviceIdentity identityOf(const QString &path)
{
    DeviceIdentity identity;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode)) {
        identity.isDevice = true;
        identity.number = st.st_rdev;
        identity.fileSystem = st.st_dev;
    }
    return identity;
}

bool sameDevice(const DeviceIdentity &wanted, const DeviceIdentity &held)
{
    if (!wanted.isDevice || !held.isDevice || wanted.number != held.number)
        return false;
    // Linux gives the terminals of every devpts instance the majors 136 to 143.
    const unsigned int deviceMajor = major(static_cast<dev_t>(wanted.number));
    const bool pseudoTerminal = deviceMajor >= 136 && deviceMajor <= 143;
    if (pseudoTerminal)
        return wanted.fileSystem == held.fileSystem;
    return true;
}

QList<Process> holding(const QString &device, const QString &procRoot)
{
    QList<Process> found;
    const DeviceIdentity wanted = identityOf(device);
    if (!wanted.isDevice)
        return found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : pids(procRoot)) {
        if (pid == self)
            continue;
        const QDir fds(QStringLiteral("%1/%2/fd").arg(procRoot, pid));
        // Another user's descriptors cannot be read: that process stays
        // unseen. Each entry is followed to the file it has open, wherever
        // that is; the link's text is only the path as its process sees it.
        for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            if (sameDevice(wanted, identityOf(fds.filePath(fd)))) {
                found << Process{pid.toLongLong(), name(pid.toLongLong(), procRoot)};
                break;
            }
        }
    }
    return found;
}

bool isProgram(const QString &processName, const QString &named)
{
    const QString program = named.section(QLatin1Char('/'), -1);
    if (processName.isEmpty() || program.isEmpty())
        return false;
    // The system keeps the first 15 bytes of a process's name.
    constexpr int Kept = 15;
    return processName == program || (processName.size() == Kept && program.startsWith(processName));
}

bool running(const QString &processName, const QString &procRoot)
{
    for (const QString &pid : pids(procRoot))
        if (name(pid.toLongLong(), procRoot) == processName)
            return true;
    return false;
}

}  // namespace Processes
