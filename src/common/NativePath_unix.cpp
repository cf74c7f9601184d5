// File names are bytes in the locale's encoding, as Qt encodes them.

#include "NativePath.h"

#include <QFile>

NativePath::NativePath(const QString &text)
    : m_bytes(QFile::encodeName(text))
{
}

QString NativePath::text() const
{
    return QFile::decodeName(m_bytes);
}
