// File names are bytes in the locale's encoding, as Qt encodes them.

#include "NativePath.h"
#include "common/FileNameRule.h"

#include <QDir>
#include <QFile>

NativePath::NativePath(const QString &text)
    : m_bytes(QFile::encodeName(text))
{
}

QString NativePath::text() const
{
    return QFile::decodeName(m_bytes);
}

NativePath NativePath::absolute() const
{
    // Byte by byte: a name that is no valid text stays the name it is.
    if (m_bytes.startsWith('/'))
        return *this;
    return fromBytes(QFile::encodeName(QDir::currentPath()) + '/' + m_bytes);
}

// Linux compares names byte for byte, with '/' alone between folders.
FileNameRule FileNameRule::platform()
{
    return FileNameRule::posix();
}
