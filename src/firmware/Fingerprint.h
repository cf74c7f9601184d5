#pragma once
// The image's fingerprint: the SHA-256 of its bytes, in lower-case hex.
//
// An image of the firmware size is held in memory from the check on, and
// its fingerprint is taken from those bytes, which are what the machine
// receives. A file that is only chosen (not yet checked), or a file of
// another size, is read in a thread of its own so that the window never
// waits for it, however large it is.

#include "common/NativePath.h"
#include "firmware/RegularFile.h"

#include <QByteArray>
#include <map>
#include <memory>
#include <QObject>
#include <QString>

class QThread;

QString sha256Hex(const QByteArray &bytes);

// The fingerprint of the regular file `path`, read to its end now. Empty
// with `error` set when it cannot be read or changes while it is read;
// `identity` is the file as it was read.
QString sha256OfFile(const NativePath &path, QString *error = nullptr, FileIdentity *identity = nullptr);

// `text` as a fingerprint (64 hex digits, any case, blanks around it
// ignored) in lower case; empty when it is not one.
QString normalizedSha256(const QString &text);

// Takes fingerprints of files in a thread of its own, one file at a time:
// asking for another file forgets the one before.
class FileFingerprinter : public QObject
{
    Q_OBJECT

public:
    explicit FileFingerprinter(QObject *parent = nullptr);
    ~FileFingerprinter() override;

    void request(const NativePath &path);
    // The fingerprint of `bytes`, which a check read from `path` as the file
    // `identity` (an image held in memory).
    void request(const NativePath &path, const QByteArray &bytes, const FileIdentity &identity);
    // Forgets the file asked for; nothing is reported for it.
    void clear();

    NativePath path() const { return m_path; }
    bool pending() const { return m_pending; }
    // Known once ready() has been reported for path().
    QString fingerprint() const { return m_fingerprint; }
    QString error() const { return m_error; }
    FileIdentity identity() const { return m_identity; }

signals:
    // `fingerprint` is empty when the file could not be read (`error` says why).
    void ready(const NativePath &path, const QString &fingerprint, const QString &error);

private:
    struct Work;
    void forget();

    NativePath m_path;
    bool m_pending = false;
    QString m_fingerprint;
    QString m_error;
    FileIdentity m_identity;
    quint64 m_generation = 0;
    std::shared_ptr<Work> m_current;
    std::map<QThread *, std::shared_ptr<Work>> m_threads;
};
