// Where the history lives on Windows: the user's local application data.

#include "FlashHistory.h"

#include <QDir>

QString FlashHistory::defaultFolder()
{
    QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (local.isEmpty() || !QDir::isAbsolutePath(local))
        local = QDir::homePath() + QStringLiteral("/AppData/Local");
    return QDir::toNativeSeparators(local + QStringLiteral("/FlashFirmware"));
}
