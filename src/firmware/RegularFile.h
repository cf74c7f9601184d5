#pragma once
// Opening the firmware file for reading. Only a regular file is ever opened:
// a named pipe would block the window until some program writes to it, a
// device such as /dev/zero never ends, and opening a device can act on it.

#include "firmware/NativePath.h"

#include <QString>
#include <QtGlobal>

class QFile;

// Opens the regular file `path` into `file` (read only, unbuffered) and
// sets `length` to its length as the file system records it, without
// reading it. Anything else (a folder, a named pipe, a device, a socket,
// also behind a link) is refused without being opened for reading. On
// failure `reason` says why, in words that follow "cannot be read: ".
bool openRegularFile(const NativePath &path, QFile &file, qint64 &length, QString &reason);
