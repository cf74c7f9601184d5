// File names are UTF-16, which UTF-8 holds without loss; Qt's encodeName()
// would use the narrower ANSI code page.

#include "NativePath.h"
#include "common/FileNameRule.h"

#include <QDir>
#include <QFileInfo>

NativePath::NativePath(const QString &text)
    : m_bytes(text.toUtf8())
{
}

QString NativePath::text() const
{
    return QString::fromUtf8(m_bytes);
}

NativePath NativePath::absolute() const
{
    // C:\fw\image.bin, and image.bin in C:\fw, become C:/fw/image.bin.
    return NativePath(QDir::cleanPath(QFileInfo(text()).absoluteFilePath()));
}

// Windows takes '\' and '/' alike, letters in either case, and drive paths.
FileNameRule FileNameRule::platform()
{
    return FileNameRule::windows();
}
