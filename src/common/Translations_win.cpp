// The catalogues in the program's own folder, as the installer lays it out;
// the user's display language decides, Windows has no C locale.

#include "common/Translations.h"

#include <QCoreApplication>

namespace Translations {

QString catalogueFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
}

bool messagesInC()
{
    return false;
}

}  // namespace Translations
