/*
 * Picks the device folder from the option's value when given, else from the environment variable
 * when it is not empty, else /dev. A folder named from outside must exist and be a folder, and it
 * is returned as an absolute path. Where offered() is false, the parser is not asked and /dev is
 * chosen.
 */
#include "DeviceFolderOption.h"

#include "common/Texts.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringList>

namespace DeviceFolderOption {

namespace {
const QString OptionName = QStringLiteral("device-dir");

Choice checked(const QString &folder, const QString &source)
{
    const QFileInfo info(folder);
    // An option given with an empty value is refused here; it does not fall through to the
    // environment variable or /dev.
    if (folder.isEmpty())
        return {QString(), Texts::deviceFolderNamesNone(folder, source)};
    if (!info.exists())
        return {QString(), Texts::deviceFolderMissing(folder, source)};
    if (!info.isDir())
        return {QString(), Texts::deviceFolderNotAFolder(folder, source)};
    // A relative name is made absolute against the current directory.
    return {info.absoluteFilePath(), QString()};
}
}  // namespace

QCommandLineOption option()
{
    return QCommandLineOption(
        QStringList{OptionName},
        Texts::deviceFolderOptionHelp(SystemFolder, QLatin1String(EnvironmentVariable)),
        QStringLiteral("dir"));
}

Choice choose(const std::optional<QString> &fromOption, const QString &fromEnvironment)
{
    if (fromOption)
        return checked(*fromOption, QStringLiteral("--") + OptionName);
    if (!fromEnvironment.isEmpty())
        return checked(fromEnvironment, QLatin1String(EnvironmentVariable));
    return {SystemFolder, QString()};
}

Choice choose(const QCommandLineParser &parser)
{
    if (!offered())
        return {SystemFolder, QString()};
    std::optional<QString> fromOption;
    if (parser.isSet(OptionName))
        fromOption = parser.value(OptionName);
    return choose(fromOption, qEnvironmentVariable(EnvironmentVariable));
}

}  // namespace DeviceFolderOption
