// Linux keeps the lock files of serial ports where the file system
// hierarchy standard puts them.

#include "PortLock.h"

#include <QFileInfo>

QString PortLock::systemFolder()
{
    if (QFileInfo(QStringLiteral("/var/lock")).isDir())
        return QStringLiteral("/var/lock");
    return QStringLiteral("/run/lock");
}
