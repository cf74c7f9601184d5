// A file name as the history records it on Unix: its bytes, made absolute
// from the current folder.

#include "FlashHistory.h"

#include "common/NativePath.h"

#include <cstring>
#include <unistd.h>

QString FlashHistory::recordedFileName(const NativePath &path)
{
    QByteArray bytes = path.bytes();
    if (!bytes.startsWith('/')) {
        QByteArray folder(4096, '\0');
        if (::getcwd(folder.data(), size_t(folder.size())) != nullptr) {
            folder.truncate(qsizetype(std::strlen(folder.constData())));
            while (bytes.startsWith("./"))
                bytes.remove(0, 2);
            bytes = (folder.endsWith('/') ? folder : folder + '/') + bytes;
        }
    }
    return escapedFileName(bytes);
}
