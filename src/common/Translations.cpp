#include "common/Translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace Translations {

QString catalogueFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/flash-firmware/translations");
}

void install()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    // Tries each of the system's languages in turn (de_DE, then de, ...).
    if (translator->load(QLocale::system(), QStringLiteral("flash-firmware"), QStringLiteral("_"), catalogueFolder()))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace Translations
