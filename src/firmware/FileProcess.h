#pragma once
// The selected firmware file and the program's folder.

#include "firmware/NativePath.h"

#include <QString>
#include <functional>

namespace FileProcess {

// Full path of the selected firmware file, as the file system names it;
// written only by the file selection.
extern NativePath FilePath;

// The program's folder with exactly one trailing separator.
QString GetAppPath();

// `folder` with exactly one `separator` at its end ("/opt/x" -> "/opt/x/",
// "/" stays "/", "C:\" stays "C:\").
QString withTrailingSeparator(const QString &folder, QChar separator);

// Where the program's folder comes from; tests replace it. An empty function
// restores the real one.
void setProgramFolderSource(std::function<QString()> source);

}  // namespace FileProcess
