#pragma once
// The firmware image check: a firmware image has exactly 262404 bytes.

#include "common/NativePath.h"
#include "firmware/RegularFile.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

constexpr qint64 FirmwareImageSize = 262404;

struct ImageCheckResult
{
    bool readable = false;   // false: `error` says why, nothing may be sent
    qint64 length = 0;
    QString error;           // names the file and the reason
    // An image of the firmware size is read whole at the check and sent from
    // here, so the machine gets exactly what was checked whatever happens
    // to the file afterwards. Empty for a file of another size, which is
    // read chunk by chunk while it is sent and must not change meanwhile.
    QByteArray image;
    FileIdentity identity;   // the file as it was checked
    bool sizeOk() const { return readable && length == FirmwareImageSize; }
};

// Learns the file's length from the file system; only a regular file
// passes. An image of the firmware size is read whole; a file of another
// size is not read.
ImageCheckResult checkImage(const NativePath &path);

// The question asked about a file of another size (Texts::wrongSizeQuestion),
// with its length in signed-number form.
QString wrongSizeQuestion(const NativePath &path, qint64 length);
