#pragma once
// The fingerprint its maker published beside an image: a file named like
// the image with ".sha256" added, in the form sha256sum writes ("HASH  NAME"
// or "HASH *NAME", one line per file; "SHA256 (NAME) = HASH" is read too).

#include "firmware/NativePath.h"

#include <QByteArray>
#include <QString>

struct PublishedChecksum
{
    enum class State {
        None,        // no such file beside the image
        Found,       // `sha256` is the published fingerprint
        Unreadable,  // the file is there but cannot be read (`problem`)
        Unparsable,  // the file says nothing usable about the image (`problem`)
    };
    State state = State::None;
    NativePath file;  // the checksum file
    QString sha256;   // lower-case hex
    QString problem;
};

// The path of the checksum file that belongs to `image`.
NativePath checksumFileOf(const NativePath &image);

// Reads the checksum file beside `image`.
PublishedChecksum publishedChecksumFor(const NativePath &image);

// What `contents` of a checksum file says about the file named `imageName`
// (its last path part). With a single line the name in it is not compared:
// a published checksum file often names the image as it was built.
PublishedChecksum parseChecksumFile(const QByteArray &contents, const QByteArray &imageName);
