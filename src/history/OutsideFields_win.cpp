// A file name as the history records it on Windows: made absolute from the
// current folder, with the system's backslashes, as UTF-8 (which holds
// every UTF-16 name; the escape then doubles each backslash, as it does
// everywhere).

#include "FlashHistory.h"

#include "common/NativePath.h"

#include <QDir>
#include <QFileInfo>

QString FlashHistory::recordedFileName(const NativePath &path)
{
    const QString absolute = QDir::toNativeSeparators(QFileInfo(path.text()).absoluteFilePath());
    return escapedFileName(absolute.toUtf8());
}
