/*
 * Reads a process folder laid out like /proc: each entry named only by digits is a process, its
 * comm file gives the name, and its fd folder holds one link per open descriptor. holding() looks
 * through every process but this one for a descriptor leading to the device; running() compares
 * each comm name with the name asked for.
 */
#include "Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Processes {

namespace {
bool isPid(const QString &entry)
{
    // An empty entry is no pid; "123" is one, "self" or "12a" is not.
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
    // At most 256 bytes are read, and trimmed() drops the newline that ends the name.
    return QString::fromLocal8Bit(comm.read(256)).trimmed();
}

QList<Process> holding(const QString &device, const QString &procRoot)
{
    QList<Process> found;
    const QString target = QFileInfo(device).canonicalFilePath();
    // A device whose canonical path cannot be found is held by nobody.
    if (target.isEmpty())
        return found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : pids(procRoot)) {
        if (pid == self)
            continue;
        const QDir fds(QStringLiteral("%1/%2/fd").arg(procRoot, pid));
        // Another user's descriptors cannot be read: that process stays unseen.
        for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            // The link's target text must equal the device's canonical path exactly.
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target) {
                found << Process{pid.toLongLong(), name(pid.toLongLong(), procRoot)};
                // One matching descriptor is enough, so each process is listed at most once.
                break;
            }
        }
    }
    return found;
}

bool running(const QString &processName, const QString &procRoot)
{
    // Stops at the first process whose name matches.
    for (const QString &pid : pids(procRoot))
        if (name(pid.toLongLong(), procRoot) == processName)
            return true;
    return false;
}

}  // namespace Processes
