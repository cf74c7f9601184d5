#include "PublishedChecksum.h"

#include "common/Texts.h"
#include "firmware/Fingerprint.h"
#include "firmware/RegularFile.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <sys/stat.h>

namespace {

// A checksum file is a few lines; anything much larger is not one.
constexpr qint64 LargestChecksumFile = 64 * 1024;

QByteArray lastPart(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// sha256sum writes a name holding a backslash or a line break with a
// leading backslash on the line and those characters escaped.
QByteArray unescaped(const QByteArray &name)
{
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i) == '\\' && i + 1 < name.size()) {
            const char next = name.at(++i);
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += name.at(i);
        }
    }
    return out;
}

struct Entry
{
    QString sha256;
    QByteArray name;
};

// One line: the GNU form or the BSD tag form. False when it is neither.
bool parseLine(QByteArray line, Entry &entry)
{
    bool escaped = false;
    if (line.startsWith('\\')) {
        escaped = true;
        line.remove(0, 1);
    }
    if (line.startsWith("SHA256 (")) {
        const qsizetype close = line.lastIndexOf(") = ");
        if (close < 0)
            return false;
        entry.sha256 = normalizedSha256(QString::fromLatin1(line.mid(close + 4)));
        entry.name = line.mid(8, close - 8);
    } else {
        if (line.size() < 66 || line.at(64) != ' ' || (line.at(65) != ' ' && line.at(65) != '*'))
            return false;
        entry.sha256 = normalizedSha256(QString::fromLatin1(line.left(64)));
        entry.name = line.mid(66);
    }
    if (escaped)
        entry.name = unescaped(entry.name);
    return !entry.sha256.isEmpty() && !entry.name.isEmpty();
}

}  // namespace

NativePath checksumFileOf(const NativePath &image)
{
    return NativePath::fromBytes(image.bytes() + QByteArrayLiteral(".sha256"));
}

PublishedChecksum parseChecksumFile(const QByteArray &contents, const QByteArray &imageName)
{
    PublishedChecksum result;
    QList<Entry> entries;
    int lineNumber = 0;
    for (QByteArray line : contents.split('\n')) {
        ++lineNumber;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        Entry entry;
        if (!parseLine(line, entry)) {
            result.state = PublishedChecksum::State::Unparsable;
            result.problem = Texts::checksumLineNotUnderstood(lineNumber);
            return result;
        }
        entries << entry;
    }
    if (entries.isEmpty()) {
        result.state = PublishedChecksum::State::Unparsable;
        result.problem = Texts::ChecksumFileHoldsNoChecksum;
        return result;
    }
    const Entry *chosen = entries.size() == 1 ? &entries.constFirst() : nullptr;
    for (const Entry &entry : std::as_const(entries)) {
        if (chosen)
            break;
        if (lastPart(entry.name) == imageName)
            chosen = &entry;
    }
    if (!chosen) {
        result.state = PublishedChecksum::State::Unparsable;
        result.problem = Texts::checksumFileLacksName(QFile::decodeName(imageName));
        return result;
    }
    result.state = PublishedChecksum::State::Found;
    result.sha256 = chosen->sha256;
    return result;
}

PublishedChecksum publishedChecksumFor(const NativePath &image)
{
    PublishedChecksum result;
    result.file = checksumFileOf(image);
    struct stat info;
    if (::stat(result.file.bytes().constData(), &info) != 0 && errno == ENOENT)
        return result;

    QFile file;
    qint64 length = 0;
    QString reason;
    if (!openRegularFile(result.file, file, length, reason)) {
        result.state = PublishedChecksum::State::Unreadable;
        result.problem = reason;
        return result;
    }
    if (length > LargestChecksumFile) {
        result.state = PublishedChecksum::State::Unparsable;
        result.problem = Texts::ChecksumFileTooLarge;
        return result;
    }
    const QByteArray contents = file.read(LargestChecksumFile + 1);
    if (file.error() != QFileDevice::NoError) {
        result.state = PublishedChecksum::State::Unreadable;
        result.problem = file.errorString();
        return result;
    }
    PublishedChecksum parsed = parseChecksumFile(contents, lastPart(image.bytes()));
    parsed.file = result.file;
    return parsed;
}
