#pragma once
// What a transfer sends: the checked image and what the check found.

#include "common/NativePath.h"
#include "firmware/ImageCheck.h"
#include "firmware/RegularFile.h"

#include <QByteArray>
#include <QString>

struct TransferJob
{
    NativePath path;        // the checked image
    qint64 totalBytes = 0;  // its length at the check
    bool sizeOk = false;    // the image has the firmware size: the machine programs it
    // What the check read: the image itself when it has the firmware size
    // (sent from memory), else the file's identity, which it must keep.
    QByteArray image;
    FileIdentity identity;
    QString sha256;         // the image's fingerprint, when known at the start

    // The job for a file that passed the check.
    static TransferJob checked(const NativePath &path, const ImageCheckResult &check)
    {
        TransferJob job;
        job.path = path;
        job.totalBytes = check.length;
        job.sizeOk = check.sizeOk();
        job.image = check.image;
        job.identity = check.identity;
        return job;
    }
};
