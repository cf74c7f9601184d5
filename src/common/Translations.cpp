#include "common/Translations.h"

#include "common/Formats.h"

#include <QCoreApplication>
#include <QLibraryInfo>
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
    if (!translator->load(QLocale::system(), QStringLiteral("flash-firmware"), QStringLiteral("_"), catalogueFolder())) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    // Numbers in the form of the language the texts now speak.
    setNumberLocale(QLocale(translator->language()));
    // Qt's own texts (the buttons of a message box, the file dialog, what
    // Qt SerialPort says of a port) in the same language as ours, where the
    // system has Qt's catalogue for it (Debian's qt6-translations-l10n);
    // without it they stay English.
    for (const QString &catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtserialport")}) {
        auto *qtTexts = new QTranslator(QCoreApplication::instance());
        if (qtTexts->load(QLocale(translator->language()), catalogue, QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qtTexts);
        else
            delete qtTexts;
    }
}

}  // namespace Translations
