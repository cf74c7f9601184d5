#include "ImageCheck.h"

#include "app/Texts.h"
#include "transfer/Formats.h"

#include <QFile>
#include <QFileInfo>

ImageCheckResult checkImage(const QString &path)
{
    ImageCheckResult result;
    if (path.isEmpty()) {
        result.error = Texts::NoFileSelected;
        return result;
    }
    if (QFileInfo(path).isDir()) {
        result.error = Texts::fileCannotBeRead(path, QStringLiteral("it is a folder, not a file"));
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        result.error = Texts::fileCannotBeRead(path, file.errorString());
        return result;
    }
    // The length is what the file really yields, read to its end: a size
    // from the file system can be wrong for special files.
    char buffer[64 * 1024];
    qint64 length = 0;
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0) {
            result.error = Texts::fileCannotBeRead(path, file.errorString());
            return result;
        }
        if (n == 0)
            break;
        length += n;
    }
    if (length == 0) {
        result.error = Texts::fileCannotBeRead(path, QStringLiteral("the file is empty"));
        return result;
    }
    result.readable = true;
    result.length = length;
    return result;
}

QString wrongSizeQuestion(const QString &path, qint64 length)
{
    return QStringLiteral("QVX firmware file (") + path + QStringLiteral(") has diffirent size than it should (")
        + signedNumber(length) + QStringLiteral(" bytes, when it should be 262404 bytes).") + QChar(13)
        + QStringLiteral("Please make sure that location you've specified is correct. Continue?");
}
