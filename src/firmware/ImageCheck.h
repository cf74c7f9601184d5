#pragma once
// The firmware image check: a firmware image has exactly 262404 bytes.

#include "firmware/NativePath.h"

#include <QString>
#include <QtGlobal>

constexpr qint64 FirmwareImageSize = 262404;

struct ImageCheckResult
{
    bool readable = false;   // false: `error` says why, nothing may be sent
    qint64 length = 0;
    QString error;           // names the file and the reason
    bool sizeOk() const { return readable && length == FirmwareImageSize; }
};

// Learns the file's length from the file system, without reading it; only a
// regular file passes.
ImageCheckResult checkImage(const NativePath &path);

// The question asked about a file of another size.
QString wrongSizeQuestion(const NativePath &path, qint64 length);
