#include "common/Translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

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

// As with gettext, LANGUAGE is ignored when messages are in the C locale:
// LANG=C is the sure way to the program's own English.
bool messagesInC()
{
    const QByteArray locale = messagesLocale();
    return locale.isEmpty() || locale == "C" || locale == "POSIX" || locale.startsWith("C.");
}
}  // namespace

void install()
{
    if (messagesInC())
        return;
    auto *translator = new QTranslator(QCoreApplication::instance());
    // Tries each of the system's languages in turn (de_DE, then de, ...).
    if (translator->load(QLocale::system(), QStringLiteral("flash-firmware"), QStringLiteral("_"), catalogueFolder()))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace Translations
