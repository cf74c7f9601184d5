#include "ImageCheck.h"

#include "common/Texts.h"
#include "firmware/RegularFile.h"
#include "transfer/Formats.h"

#include <QFile>

ImageCheckResult checkImage(const NativePath &path)
{
    ImageCheckResult result;
    if (path.isEmpty()) {
        result.error = Texts::NoFileSelected;
        return result;
    }
    // Opened, so that a file the user may not read is found out now.
    QFile file;
    qint64 length = 0;
    QString reason;
    if (!openRegularFile(path, file, length, reason)) {
        result.error = Texts::fileCannotBeRead(path.text(), reason);
        return result;
    }
    if (length == 0) {
        result.error = Texts::fileCannotBeRead(path.text(), Texts::FileIsEmpty);
        return result;
    }
    result.readable = true;
    result.length = length;
    return result;
}

QString wrongSizeQuestion(const NativePath &path, qint64 length)
{
    return QStringLiteral("QVX firmware file (") + path.text() + QStringLiteral(") has diffirent size than it should (")
        + signedNumber(length) + QStringLiteral(" bytes, when it should be 262404 bytes).") + QChar(13)
        + QStringLiteral("Please make sure that location you've specified is correct. Continue?");
}
