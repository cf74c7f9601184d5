/*
 * Builds the verdict one step at a time (check, size question, published checksum, fingerprint,
 * comparison) and returns at the first step that objects. fingerprintNow is the default
 * fingerprint source for a file not held in memory.
 */
#include "ImageVerdict.h"

#include "common/Formats.h"
#include "common/Texts.h"
#include "firmware/Fingerprint.h"

KnownFingerprint fingerprintNow(const NativePath &path, const ImageCheckResult &check)
{
    KnownFingerprint known;
    FileIdentity identity;
    known.sha256 = sha256OfFile(path, &known.error, &identity);
    // The hash is kept only if the file read now has the identity the check saw; otherwise it is
    // dropped as changed while read.
    if (!known.sha256.isEmpty() && identity != check.identity) {
        known.sha256.clear();
        known.error = Texts::fileCannotBeRead(path.text(), Texts::FileChangedWhileRead);
    }
    return known;
}

ImageVerdict imageVerdict(const NativePath &path, const ImageVerdictAsks &asks)
{
    using Objection = ImageVerdict::Objection;
    ImageVerdict verdict;
    verdict.check = checkImage(path);
    if (!verdict.check.readable) {
        verdict.objection = Objection::Unreadable;
        verdict.message = verdict.check.error;
        return verdict;
    }
    if (!verdict.check.sizeOk()) {
        verdict.objection = Objection::WrongSize;
        verdict.message = Texts::wrongSize(path.text(), signedNumber(verdict.check.length));
        // With no acceptWrongSize, or a no from it, the verdict stops at WrongSize with its
        // message; a yes clears the message and goes on.
        if (!asks.acceptWrongSize || !asks.acceptWrongSize(verdict))
            return verdict;
        verdict.message.clear();
    }

    verdict.published = publishedChecksumFor(path);
    KnownFingerprint known;
    // An image held in memory is hashed from those very bytes, so the fingerprint is of exactly
    // what would be sent.
    if (!verdict.check.image.isEmpty())
        known.sha256 = sha256Hex(verdict.check.image);
    else
        known = asks.fingerprintOf ? asks.fingerprintOf(verdict.check, verdict.published)
                                   : fingerprintNow(path, verdict.check);
    verdict.sha256 = known.sha256;

    // A fingerprint that is not known stands against sending where it is
    // needed: always, or to compare it with the checksum file beside it.
    const bool found = verdict.published.state == PublishedChecksum::State::Found;
    if (verdict.sha256.isEmpty() && (asks.fingerprintRequired || found)) {
        // Pending is reported only when the fingerprint is needed just for the checksum file; with
        // fingerprintRequired set, a pending one becomes Fingerprint.
        if (known.pending && !asks.fingerprintRequired) {
            verdict.objection = Objection::FingerprintPending;
            return verdict;
        }
        verdict.objection = Objection::Fingerprint;
        // Falls back to FileChangedWhileRead when the fingerprint source gave no reason.
        verdict.message = known.error.isEmpty() ? Texts::fileCannotBeRead(path.text(), Texts::FileChangedWhileRead)
                                                : known.error;
        return verdict;
    }
    const FingerprintVerdict fingerprint = fingerprintVerdict(path, verdict.sha256, verdict.published, asks.expected);
    verdict.objection = fingerprint.sendable() ? Objection::None : Objection::Fingerprint;
    verdict.message = fingerprint.problem;
    verdict.note = fingerprint.note;
    return verdict;
}
