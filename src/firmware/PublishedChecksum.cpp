#include "PublishedChecksum.h"

#include "common/Texts.h"
#include "firmware/Fingerprint.h"
#include "firmware/RegularFile.h"

#include <QFile>
#include <QList>

#include <algorithm>


namespace {

// A checksum file is a few lines; anything much larger is not one.
constexpr qint64 LargestChecksumFile = 64 * 1024;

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
    QByteArray name;  // empty where the line gives the hash alone
};

// The tag forms: "SHA256 (NAME) = HASH" (sha256sum --tag, BSD) and
// "SHA256(NAME)= HASH" or "SHA2-256(NAME)= HASH" (openssl dgst). False when
// the line is not one.
bool parseTagLine(const QByteArray &line, Entry &entry)
{
    for (const QByteArray &algorithm : {QByteArrayLiteral("SHA256"), QByteArrayLiteral("SHA2-256")}) {
        if (!line.startsWith(algorithm))
            continue;
        QByteArray rest = line.mid(algorithm.size());
        if (rest.startsWith(' '))
            rest.remove(0, 1);
        // The name may hold parentheses itself; the hash holds none.
        const qsizetype close = rest.lastIndexOf(')');
        if (!rest.startsWith('(') || close < 0)
            return false;
        const QByteArray assignment = rest.mid(close + 1).trimmed();
        if (!assignment.startsWith('='))
            return false;
        entry.sha256 = normalizedSha256(QString::fromLatin1(assignment.mid(1)));
        entry.name = rest.mid(1, close - 1);
        return !entry.name.isEmpty();
    }
    return false;
}

// The form sha256sum writes, "HASH  NAME" or "HASH *NAME", and what people
// write by hand: one blank between hash and name, or the hash alone.
bool parseHashLine(const QByteArray &line, Entry &entry)
{
    entry.sha256 = normalizedSha256(QString::fromLatin1(line.left(64)));
    const QByteArray rest = line.mid(64);
    if (rest.trimmed().isEmpty()) {
        entry.name.clear();
        return true;
    }
    if (!rest.startsWith(' '))
        return false;
    const bool modeMark = rest.size() > 2 && (rest.at(1) == ' ' || rest.at(1) == '*');
    entry.name = rest.mid(modeMark ? 2 : 1);
    return true;
}

// One line in any of the forms above. False when it is none of them.
bool parseLine(QByteArray line, Entry &entry)
{
    bool escaped = false;
    if (line.startsWith('\\')) {
        escaped = true;
        line.remove(0, 1);
    }
    if (!parseTagLine(line, entry) && !parseHashLine(line, entry))
        return false;
    if (escaped)
        entry.name = unescaped(entry.name);
    return !entry.sha256.isEmpty();
}

}  // namespace

NativePath checksumFileOf(const NativePath &image)
{
    return NativePath::fromBytes(image.bytes() + QByteArrayLiteral(".sha256"));
}

PublishedChecksum parseChecksumFile(QByteArray contents, const QByteArray &imagePath, const FileNameRule &rule)
{
    PublishedChecksum result;
    // Editors on Windows begin a UTF-8 file with a byte-order mark.
    if (contents.startsWith("\xEF\xBB\xBF"))
        contents.remove(0, 3);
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
    // The line that names the image; a hash alone is the image's only when
    // it is all the file says.
    const auto chosen = std::find_if(entries.cbegin(), entries.cend(), [&](const Entry &entry) {
        return !entry.name.isEmpty() && rule.names(entry.name, imagePath);
    });
    if (chosen != entries.cend()) {
        result.state = PublishedChecksum::State::Found;
        result.sha256 = chosen->sha256;
    } else if (entries.size() == 1 && entries.constFirst().name.isEmpty()) {
        result.state = PublishedChecksum::State::Found;
        result.sha256 = entries.constFirst().sha256;
    } else if (entries.size() == 1) {
        // A whole path is set against the image's whole path, a name
        // against its name.
        const QByteArray named = entries.constFirst().name;
        result.state = PublishedChecksum::State::Unparsable;
        result.problem = Texts::checksumFileNamesOtherFile(
            rule.shown(named), rule.shown(rule.isWholePath(named) ? imagePath : rule.lastPart(imagePath)));
    } else {
        result.state = PublishedChecksum::State::Unparsable;
        result.problem = Texts::checksumFileLacksName(rule.shown(rule.lastPart(imagePath)));
    }
    return result;
}

PublishedChecksum publishedChecksumFor(const NativePath &image)
{
    PublishedChecksum result;
    result.file = checksumFileOf(image);
    // Only a name that is not there at all means no checksum file: a link
    // that leads nowhere is a checksum file that cannot be read.
    if (!nameTaken(result.file))
        return result;

    QFile file;
    qint64 length = 0;
    QString reason;
    if (!openRegularFile(result.file, file, length, reason)) {
        result.state = PublishedChecksum::State::Unreadable;
        const QString broken = brokenLinkProblem(result.file, reason);
        result.problem = broken.isEmpty() ? reason : broken;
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
    PublishedChecksum parsed = parseChecksumFile(contents, image.absolute().bytes());
    parsed.file = result.file;
    return parsed;
}

FingerprintVerdict fingerprintVerdict(const NativePath &image, const QString &sha256,
                                      const PublishedChecksum &published, const QString &expected)
{
    FingerprintVerdict verdict;
    if (!expected.isEmpty() && expected != sha256) {
        verdict.problem = Texts::fingerprintMismatch(image.text(), sha256, Texts::ExpectedOption, expected);
        return verdict;
    }
    switch (published.state) {
    case PublishedChecksum::State::None:
        return verdict;
    case PublishedChecksum::State::Found:
        if (published.sha256 == sha256)
            verdict.note = Texts::fingerprintMatches(published.file.text());
        else
            verdict.problem =
                Texts::fingerprintMismatch(image.text(), sha256, published.file.text(), published.sha256);
        return verdict;
    case PublishedChecksum::State::Unreadable:
    case PublishedChecksum::State::Unparsable:
        break;
    }
    verdict.problem = Texts::checksumFileUnusable(published.file.text(), published.problem);
    return verdict;
}
