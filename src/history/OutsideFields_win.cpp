// A file name as the history records it on Windows: made absolute from the
// current folder, with '/' between the folders as the window shows it
// (Windows takes either; a backslash would come out doubled by the escape),
// as UTF-8, which holds every UTF-16 name.

#include "FlashHistory.h"

#include "common/NativePath.h"

QString FlashHistory::recordedFileName(const NativePath &path)
{
    return escapedFileName(path.absolute().bytes());
}
