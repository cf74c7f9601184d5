#pragma once
// The fingerprint its maker published beside an image: a file named like
// the image with ".sha256" added, one line per file in the form sha256sum
// writes ("HASH  NAME" or "HASH *NAME"). The forms people write by hand
// ("HASH NAME", the hash alone) and the tag forms of sha256sum --tag and
// openssl dgst ("SHA256 (NAME) = HASH", "SHA256(NAME)= HASH",
// "SHA2-256(NAME)= HASH") are read too, in a file that may begin with a
// UTF-8 byte-order mark.

#include "common/FileNameRule.h"
#include "common/NativePath.h"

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

// What the fingerprint of an image says against sending it; a part of the
// image's verdict (ImageVerdict.h).
struct FingerprintVerdict
{
    QString problem;  // why it should not be sent, naming the files; empty when nothing stands against it
    QString note;     // nothing stands against it: what was found to match, where something was
    bool sendable() const { return problem.isEmpty(); }
};

// The verdict on the image at `image` whose fingerprint is `sha256`: the
// fingerprint `expected` (lower-case hex), where one is given, then the one
// `published` beside it, which must be there and usable where it is
// looked for. `sha256` may be empty only while no checksum file is found.
FingerprintVerdict fingerprintVerdict(const NativePath &image, const QString &sha256,
                                      const PublishedChecksum &published, const QString &expected = {});

// The path of the checksum file that belongs to `image`.
NativePath checksumFileOf(const NativePath &image);

// Reads the checksum file beside `image`.
PublishedChecksum publishedChecksumFor(const NativePath &image);

// What `contents` of a checksum file says about the image at `imagePath`
// (its whole path; its last part is enough where names are not whole
// paths). A name in the file must name the image as `rule` compares names:
// a bare name or a path before it by the last part alone, and where the
// system has them (Windows) a whole path from a drive or share as the
// image's whole path. A hash without a name stands for the image only
// when it is the file's one line.
PublishedChecksum parseChecksumFile(QByteArray contents, const QByteArray &imagePath,
                                    const FileNameRule &rule = FileNameRule::platform());
