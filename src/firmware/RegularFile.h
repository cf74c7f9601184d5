#pragma once
// Opening the firmware file for reading. Only a regular file is ever opened:
// a named pipe would block the window until some program writes to it, a
// device such as /dev/zero never ends, and opening a device can act on it.

#include "common/NativePath.h"

#include <QString>
#include <QtGlobal>

class QFile;

// What tells one state of a file from another: which file it is, its length
// and when it last changed. A file rewritten in place, grown, shrunk or
// replaced by another under the same name has another identity, even when
// its modification time was put back afterwards (cp -p, rsync -t, touch -r
// and unpackers do that): a program cannot put the change time back, and
// every write moves it on.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;  // the modification time, in nanoseconds
    qint64 changedNs = 0;   // the change time (of contents or of the inode), in nanoseconds
    quint64 links = 0;      // how many names the file has
    bool isValid() const { return size >= 0; }
    // A name added or taken away (a link made, another file renamed over
    // this one while it is open) moves the change time as well, and leaves
    // the contents as they were: then the change time is not compared.
    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modifiedNs == other.modifiedNs && (changedNs == other.changedNs || links != other.links);
    }
    bool operator!=(const FileIdentity &other) const { return !(*this == other); }
};

// Opens the regular file `path` into `file` (read only, unbuffered) and
// sets `length` to its length as the file system records it, without
// reading it. Anything else (a folder, a named pipe, a device, a socket,
// also behind a link) is refused without being opened for reading. On
// failure `reason` says why, in words that follow "cannot be read: ".
bool openRegularFile(const NativePath &path, QFile &file, qint64 &length, QString &reason);

// The identity of the open file `file` as it is now; invalid when the
// system cannot tell.
FileIdentity identityOf(const QFile &file);

// Whether anything at all stands at `path`: a link that leads nowhere
// counts.
bool nameTaken(const NativePath &path);

// For a file that could not be opened for `reason`: when `path` is a link
// that leads nowhere, the reason said with where it leads; else empty.
QString brokenLinkProblem(const NativePath &path, const QString &reason);
