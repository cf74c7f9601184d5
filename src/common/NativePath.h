#pragma once
// A file's path as the file system holds it: its bytes.
//
// On Linux a file name is any sequence of bytes other than '/' and NUL.
// Qt 6 takes file names for UTF-8 text whatever the locale, and turns each
// byte that is not valid UTF-8 into U+FFFD, so a name such as "\xff\xfe.bin"
// has no QString that opens it. The firmware file's path is therefore
// carried as bytes from the file dialog to the open, and made into text only
// to be shown.

#include <QByteArray>
#include <QString>

class NativePath
{
public:
    NativePath() = default;
    // A path given as text (typed, or from a test); every QString has its
    // bytes. Implicit, so that text can stand wherever a path is asked for.
    NativePath(const QString &text);
    static NativePath fromBytes(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }
    // The path from the root, a relative one taken from the current
    // folder; with '/' between its folders on every system.
    NativePath absolute() const;
    // The path for showing; bytes that are not valid text appear as U+FFFD.
    QString text() const;
    bool isEmpty() const { return m_bytes.isEmpty(); }
    void clear() { m_bytes.clear(); }

    friend bool operator==(const NativePath &a, const NativePath &b) { return a.m_bytes == b.m_bytes; }
    friend bool operator!=(const NativePath &a, const NativePath &b) { return !(a == b); }

private:
    QByteArray m_bytes;
};
