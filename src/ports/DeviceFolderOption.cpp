#include "DeviceFolderOption.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringList>

namespace DeviceFolderOption {

namespace {
const QString OptionName = QStringLiteral("device-dir");

Choice checked(const QString &folder, const QString &source)
{
    const QFileInfo info(folder);
    QString reason;
    if (folder.isEmpty())
        reason = QStringLiteral("names no folder");
    else if (!info.exists())
        reason = QStringLiteral("does not exist");
    else if (!info.isDir())
        reason = QStringLiteral("is not a folder");
    if (!reason.isEmpty())
        return {QString(), QStringLiteral("The device folder \"%1\" given by %2 %3.").arg(folder, source, reason)};
    return {info.absoluteFilePath(), QString()};
}
}  // namespace

QCommandLineOption option()
{
    return QCommandLineOption(
        QStringList{OptionName},
        QStringLiteral("Find the serial devices behind COM1 to COM9 in <dir> instead of %1. A folder of comN, "
                       "ttySn or ttyUSBn links to pseudo-terminals lets you try the program without a plotter, away from "
                       "the computer's own ports. The environment variable %2 does the same; this option wins.")
            .arg(SystemFolder, QLatin1String(EnvironmentVariable)),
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
    std::optional<QString> fromOption;
    if (parser.isSet(OptionName))
        fromOption = parser.value(OptionName);
    return choose(fromOption, qEnvironmentVariable(EnvironmentVariable));
}

}  // namespace DeviceFolderOption
