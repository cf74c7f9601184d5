/*
 * Finds the program's folder from a replaceable source, or else from Qt's application folder in
 * native separators, and ends it with one separator.
 */
#include "FileProcess.h"

#include <QCoreApplication>
#include <QDir>

namespace FileProcess {

namespace {
std::function<QString()> &folderSource()
{
    // A function-local static, set by setProgramFolderSource and read by GetAppPath; while empty,
    // Qt's folder is used.
    static std::function<QString()> source;
    return source;
}
}  // namespace

QString withTrailingSeparator(const QString &folder, QChar separator)
{
    // Appends only when the separator is missing.
    if (folder.endsWith(separator))
        return folder;
    return folder + separator;
}

QString GetAppPath()
{
    const QString folder = folderSource() ? folderSource()()
                                          : QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    return withTrailingSeparator(folder, QDir::separator());
}

void setProgramFolderSource(std::function<QString()> source)
{
    folderSource() = std::move(source);
}

}  // namespace FileProcess
