// Where the history lives on Linux: the user's state folder as the XDG
// base directories name it. A Mac would answer with its own folder for a
// program's data (~/Library/Application Support).

#include "FlashHistory.h"

#include <QDir>

QString FlashHistory::defaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/flash-firmware");
}
