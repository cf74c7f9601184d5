#include "common/Translations.h"

#include "common/Formats.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Translations {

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
