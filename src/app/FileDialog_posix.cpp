// A file the dialog hands back by URL, as the bytes of its name: a name that
// is not valid UTF-8 reaches the URL with its bad bytes replaced, and is
// found again in its folder.

#include "app/FileDialog.h"

#include <QFile>
#include <QList>
#include <QUrl>

#include <dirent.h>
#include <sys/stat.h>

namespace {

const QByteArray Replacement = QByteArrayLiteral("\xEF\xBF\xBD");  // U+FFFD in UTF-8

// The only name in `folder` that reads as `text`, or empty.
QByteArray onlyNameReadingAs(const QByteArray &folder, const QString &text)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return {};
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (QFile::decodeName(name) == text)
            names << name;
    }
    ::closedir(dir);
    return names.size() == 1 ? names.constFirst() : QByteArray();
}

NativePath withLostBytesFound(const QByteArray &path)
{
    struct stat info;
    if (!path.contains(Replacement) || ::lstat(path.constData(), &info) == 0)
        return NativePath::fromBytes(path);
    const QList<QByteArray> parts = path.split('/');
    QByteArray found;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            found += '/';
        const QByteArray &part = parts.at(i);
        if (!part.contains(Replacement)) {
            found += part;
            continue;
        }
        const QByteArray name = onlyNameReadingAs(found.isEmpty() ? QByteArrayLiteral(".") : found,
                                                  QFile::decodeName(part));
        if (name.isEmpty())
            return NativePath::fromBytes(path);
        found += name;
    }
    return NativePath::fromBytes(found);
}

}  // namespace

NativePath pathFromDialogUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return NativePath(url.toLocalFile());
    return withLostBytesFound(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}
