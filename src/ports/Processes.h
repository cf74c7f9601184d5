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

// The processes other than this one that have `device` open, by pid.
QList<Process> holding(const QString &device, const QString &procRoot = SystemRoot);

// Whether a process of that name runs (of those that can be seen).
bool running(const QString &processName, const QString &procRoot = SystemRoot);

}  // namespace Processes
