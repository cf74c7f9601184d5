#include "FileNameRule.h"

#include <QDir>

// Which rule this system follows is the platform's (NativePath_posix.cpp,
// NativePath_win.cpp); the rules themselves are here, so that each can be
// tried on any system.

namespace {
bool isSeparator(char c, bool backslash)
{
    return c == '/' || (backslash && c == '\\');
}
}  // namespace

QByteArray FileNameRule::lastPart(const QByteArray &path) const
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isSeparator(path.at(i), backslashSeparates))
            return path.mid(i + 1);
    return path;
}

bool FileNameRule::isWholePath(const QByteArray &path) const
{
    if (!wholePaths)
        return false;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (path.size() >= 3 && letter(path.at(0)) && path.at(1) == ':' && isSeparator(path.at(2), backslashSeparates))
        return true;
    return path.size() >= 3 && isSeparator(path.at(0), backslashSeparates)
        && isSeparator(path.at(1), backslashSeparates) && !isSeparator(path.at(2), backslashSeparates);
}

bool FileNameRule::sameName(const QByteArray &a, const QByteArray &b) const
{
    if (!ignoresCase)
        return a == b;
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

bool FileNameRule::names(const QByteArray &named, const QByteArray &absolutePath) const
{
    if (!isWholePath(named))
        return sameName(lastPart(named), lastPart(absolutePath));
    // Both as '/' would write them, folders like "." and ".." gone.
    const auto normal = [this](const QByteArray &path) {
        QByteArray bytes = path;
        if (backslashSeparates)
            bytes.replace('\\', '/');
        return QDir::cleanPath(QString::fromUtf8(bytes)).toUtf8();
    };
    return sameName(normal(named), normal(absolutePath));
}

QString FileNameRule::shown(const QByteArray &path) const
{
    // Names are carried as UTF-8 on both systems (NativePath_*.cpp).
    QString text = QString::fromUtf8(path);
    if (backslashSeparates)
        text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return text;
}
