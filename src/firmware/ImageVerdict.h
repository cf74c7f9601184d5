#pragma once
// The image's verdict: whether the file chosen may be sent, and when not,
// why. Both programs ask it in one order: can the file be read, has it the
// firmware size (else the operator decides), then its fingerprint against
// the one expected and the checksum file published beside it. The window
// asks the operator with the verdict, the command line refuses with it;
// each says it in its own words and neither decides again.

#include "common/NativePath.h"
#include "firmware/ImageCheck.h"
#include "firmware/PublishedChecksum.h"

#include <QString>
#include <functional>

// What is known of the fingerprint of a file of another size when the
// verdict asks for it.
struct KnownFingerprint
{
    QString sha256;        // empty when not known
    QString error;         // why it could not be taken, naming the file; may be empty
    bool pending = false;  // it is being taken in the background
};

struct ImageVerdict
{
    enum class Objection {
        None,                // nothing stands against sending; `note` may say what matched
        Unreadable,          // the file cannot be read (`message`): nothing may be sent
        WrongSize,           // not the firmware size (`message`), and not to be sent all the same
        FingerprintPending,  // a checksum file is beside it and its fingerprint is still being taken
        Fingerprint,         // its fingerprint, or the checksum file, stands against it (`message`)
    };
    Objection objection = Objection::Unreadable;
    QString message;  // names the file and the reason; empty for None and FingerprintPending
    QString note;
    ImageCheckResult check;       // what the check found; `readable` false for Unreadable
    QString sha256;               // the fingerprint of what would be sent, where known
    PublishedChecksum published;  // the checksum file beside it, once the size is settled
    bool sendable() const { return objection == Objection::None; }
};

// What the verdict asks of the program that wants it.
struct ImageVerdictAsks
{
    // Whether a file of another size is to be sent all the same; asked with
    // the verdict so far, whose `message` says what is wrong. Unset: never.
    std::function<bool(const ImageVerdict &)> acceptWrongSize;
    // The fingerprint of a file of another size (an image of the firmware
    // size is held in memory and fingerprinted from there). Unset: taken
    // now with fingerprintNow().
    std::function<KnownFingerprint(const ImageCheckResult &, const PublishedChecksum &)> fingerprintOf;
    // Whether the fingerprint must be known before anything is sent, or
    // only where a checksum file beside the image is to be compared.
    bool fingerprintRequired = false;
    // The fingerprint the image must have (lower-case hex), where one is given.
    QString expected;
};

// The verdict on the file at `path`. The wrong-size question comes before
// the checksum file is looked at and before a fingerprint is taken.
ImageVerdict imageVerdict(const NativePath &path, const ImageVerdictAsks &asks = {});

// The fingerprint of the file at `path`, read now; it must still be the
// file that `check` found.
KnownFingerprint fingerprintNow(const NativePath &path, const ImageCheckResult &check);
