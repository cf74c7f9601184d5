// File names are UTF-16, which UTF-8 holds without loss; Qt's encodeName()
// would use the narrower ANSI code page.

#include "NativePath.h"

NativePath::NativePath(const QString &text)
    : m_bytes(text.toUtf8())
{
}

QString NativePath::text() const
{
    return QString::fromUtf8(m_bytes);
}
