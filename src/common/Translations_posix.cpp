// The catalogues in the installed package's layout, and the C locale as the
// way to the program's own English.

#include "common/Translations.h"

#include <QByteArray>
#include <QCoreApplication>

namespace Translations {

QString catalogueFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/flash-firmware/translations");
}

namespace {
// The locale that messages follow, as the C library picks it.
QByteArray messagesLocale()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}
}  // namespace

// As with gettext, LANGUAGE is ignored when messages are in the C locale:
// LANG=C is the sure way to the program's own English.
bool messagesInC()
{
    const QByteArray locale = messagesLocale();
    return locale.isEmpty() || locale == "C" || locale == "POSIX" || locale.startsWith("C.");
}

}  // namespace Translations
