/*
 * Computes SHA-256 fingerprints in lower-case hex, of bytes in memory or of a regular file read in
 * 1 MiB blocks, and FileFingerprinter runs each file job in a QThread of its own. Every request
 * cancels the job before it and bumps a generation counter. A finished thread reports through
 * ready() only while its generation is still current. The job's Work is shared between thread and
 * owner through a shared_ptr, so it lives until both have let go.
 */
#include "Fingerprint.h"

#include "common/Texts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <memory>

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

namespace {

// Returns empty on failure, and fills error only when the caller passes one; a cancelled run
// returns empty without setting it.
QString hashFile(const NativePath &path, QString *error, FileIdentity *identity, const std::atomic<bool> *cancelled)
{
    auto failWith = [&](const QString &why) {
        if (error)
            *error = Texts::fileCannotBeRead(path.text(), why);
        return QString();
    };
    QFile file;
    qint64 length = 0;
    QString reason;
    if (!openRegularFile(path, file, length, reason))
        return failWith(reason);
    // Taken after opening and compared after the last block, so a change that identityOf reports
    // during the read gives FileChangedWhileRead instead of a hash.
    const FileIdentity before = identityOf(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        // Cancellation is looked at before each block, so at most one more block is read after the
        // flag is set.
        if (cancelled && cancelled->load())
            return {};
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            return failWith(file.errorString());
        if (n == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), n));
    }
    if (identityOf(file) != before)
        return failWith(Texts::FileChangedWhileRead);
    if (identity)
        *identity = before;
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

QString sha256OfFile(const NativePath &path, QString *error, FileIdentity *identity)
{
    return hashFile(path, error, identity, nullptr);
}

QString normalizedSha256(const QString &text)
{
    // Exactly 64 hex digits after trimming; 63 digits, or a leading "0x", give empty.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QString trimmed = text.trimmed();
    return hex.match(trimmed).hasMatch() ? trimmed.toLower() : QString();
}

struct FileFingerprinter::Work
{
    NativePath path;
    QByteArray bytes;  // hashed instead of the file when given
    std::atomic<bool> cancelled{false};
    QString fingerprint;
    QString error;
    FileIdentity identity;
};

FileFingerprinter::FileFingerprinter(QObject *parent) : QObject(parent) {}

FileFingerprinter::~FileFingerprinter()
{
    // Each thread looks at its cancel flag between blocks, so none runs on long.
    for (auto it = m_threads.begin(); it != m_threads.end(); ++it)
        it->second->cancelled = true;
    // Waited for only after every flag is set, so the threads wind down together rather than one
    // after another.
    for (auto it = m_threads.begin(); it != m_threads.end(); ++it) {
        it->first->wait();
        delete it->first;
    }
}

void FileFingerprinter::forget()
{
    // A newer request makes the running one's result worthless: it stops early.
    if (m_current)
        m_current->cancelled = true;
    // Bumping the generation makes the finished handler of any thread still running drop its
    // result.
    m_current.reset();
    ++m_generation;
    m_path.clear();
    m_pending = false;
    m_fingerprint.clear();
    m_error.clear();
    m_identity = {};
}

void FileFingerprinter::clear()
{
    forget();
}

void FileFingerprinter::request(const NativePath &path)
{
    request(path, QByteArray(), FileIdentity());
}

void FileFingerprinter::request(const NativePath &path, const QByteArray &bytes, const FileIdentity &identity)
{
    forget();
    m_path = path;
    // An empty path starts nothing: pending stays false and ready() is never emitted for it.
    if (path.isEmpty())
        return;
    m_pending = true;
    // Captured by value, so the finished handler can tell whether a newer request or clear() has
    // come since.
    const quint64 generation = m_generation;
    auto work = std::make_shared<Work>();
    work->path = path;
    work->bytes = bytes;
    work->identity = identity;
    // Given bytes are hashed directly and ignore the cancel flag; the identity passed in comes
    // back unchanged, with no error.
    QThread *thread = QThread::create([work] {
        if (!work->bytes.isEmpty())
            work->fingerprint = sha256Hex(work->bytes);
        else
            work->fingerprint = hashFile(work->path, &work->error, &work->identity, &work->cancelled);
    });
    m_threads[thread] = work;
    m_current = work;
    // Runs in this object's thread: removes the entry and schedules the thread's deletion even for
    // a stale result, then applies only a current one.
    connect(thread, &QThread::finished, this, [this, thread, work, generation] {
        m_threads.erase(thread);
        thread->deleteLater();
        // For example, request A gets generation 1 and request B gets 2; A's handler then sees 1
        // != 2 and returns.
        if (generation != m_generation)
            return;
        m_pending = false;
        m_fingerprint = work->fingerprint;
        m_error = work->error;
        m_identity = work->identity;
        emit ready(m_path, m_fingerprint, m_error);
    });
    // Low priority, so hashing a large file yields processor time to the window's thread.
    thread->start(QThread::LowPriority);
}
