#pragma once
// What the system's process folder (/proc on Linux) tells of other
// programs: their names, and which of them have a device open. Where the
// folder is missing or hides other users' processes, the answers are empty.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace Processes {

inline const QString SystemRoot = QStringLiteral("/proc");

struct Process
{
    qint64 pid = 0;
    QString name;  // as the system shows it ("minicom"); may be empty
};

// The name of process `pid`; empty when it cannot be seen.
QString name(qint64 pid, const QString &procRoot = SystemRoot);

// What tells one device apart from another: its number (st_rdev) and the
// file system that holds its node (st_dev).
struct DeviceIdentity
{
    bool isDevice = false;  // a character device
    quint64 number = 0;
    quint64 fileSystem = 0;
};

// The identity of the device at `path`, links followed; isDevice is false
// for anything else.
DeviceIdentity identityOf(const QString &path);

// Whether a process that has `held` open holds the device `wanted`. A device
// node stands for its device wherever it is (in /dev, in a container's own
// /dev), so the number decides; but each instance of the pseudo-terminal
// file system (another mount namespace's, a container's) counts its
// terminals from 0 again, so there the file system must be the same too.
// The text of the path says nothing: /dev/pts/0 of another instance is
// another terminal.
bool sameDevice(const DeviceIdentity &wanted, const DeviceIdentity &held);

// The processes other than this one that have `device` open, by pid.
QList<Process> holding(const QString &device, const QString &procRoot = SystemRoot);

// Whether `processName`, as the system shows it (cut to 15 characters),
// is the program `named` (a name or a path, as a lock file gives it).
bool isProgram(const QString &processName, const QString &named);

// Whether a process of that name runs (of those that can be seen).
bool running(const QString &processName, const QString &procRoot = SystemRoot);

}  // namespace Processes
