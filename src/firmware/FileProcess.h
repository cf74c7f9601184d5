#pragma once
// The program's folder.

#include <QString>
#include <functional>

namespace FileProcess {

// The program's folder with exactly one trailing separator.
QString GetAppPath();

// `folder` with exactly one `separator` at its end ("/opt/x" -> "/opt/x/",
// "/" stays "/", "C:\" stays "C:\").
QString withTrailingSeparator(const QString &folder, QChar separator);

// Where the program's folder comes from; tests replace it. An empty function
// restores the real one.
void setProgramFolderSource(std::function<QString()> source);

}  // namespace FileProcess
