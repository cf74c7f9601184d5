#include "ImageCheck.h"

#include "common/Texts.h"
#include "firmware/RegularFile.h"
#include "common/Formats.h"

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
    result.identity = identityOf(file);
    if (length == FirmwareImageSize) {
        // Read to the end, one byte past the length, so that a file that
        // grew or shrank while it was read is found out; then the file
        // must still be the one that was opened, unchanged.
        QByteArray image(FirmwareImageSize + 1, Qt::Uninitialized);
        qint64 got = 0;
        while (got < image.size()) {
            const qint64 n = file.read(image.data() + got, image.size() - got);
            if (n < 0) {
                result.error = Texts::fileCannotBeRead(path.text(), Texts::asReason(file.errorString()));
                return result;
            }
            if (n == 0)
                break;
            got += n;
        }
        if (got != FirmwareImageSize || identityOf(file) != result.identity) {
            result.error = Texts::fileCannotBeRead(path.text(), Texts::FileChangedWhileRead);
            return result;
        }
        image.truncate(FirmwareImageSize);
        result.image = image;
    }
    result.readable = true;
    result.length = length;
    return result;
}

QString wrongSizeQuestion(const NativePath &path, qint64 length)
{
    return Texts::wrongSizeQuestion(path.text(), signedNumber(length));
}
