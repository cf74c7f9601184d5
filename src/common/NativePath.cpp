#include "NativePath.h"

#include <QFile>

// On Windows file names are UTF-16, which UTF-8 holds without loss; Qt's
// encodeName() there would use the narrower ANSI code page.
NativePath::NativePath(const QString &text)
#ifdef Q_OS_WIN
    : m_bytes(text.toUtf8())
#else
    : m_bytes(QFile::encodeName(text))
#endif
{
}

NativePath NativePath::fromBytes(const QByteArray &bytes)
{
    NativePath path;
    path.m_bytes = bytes;
    return path;
}

QString NativePath::text() const
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(m_bytes);
#else
    return QFile::decodeName(m_bytes);
#endif
}
