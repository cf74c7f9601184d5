#pragma once
// How a system compares file names: when a name written down somewhere (a
// line of a checksum file) names a given file.
//
// Linux: a name is bytes, '/' stands between folders, and only the same
// bytes are the same name. Windows: '\' and '/' both stand between folders,
// letters are the same in either case, and "C:\dl\fw.bin" is a whole path
// from a drive's root (as "\\server\share\fw.bin" is from a share's).

#include <QByteArray>
#include <QString>

struct FileNameRule
{
    bool backslashSeparates = false;  // '\' stands between folders as '/' does
    bool ignoresCase = false;         // "FW.BIN" and "fw.bin" are one name
    bool wholePaths = false;          // drive and share paths name one file, not every file of that name

    static FileNameRule posix() { return {}; }
    static FileNameRule windows() { return {true, true, true}; }
    // This system's rule (NativePath_posix.cpp, NativePath_win.cpp).
    static FileNameRule platform();

    // The last part of `path`: the file's own name.
    QByteArray lastPart(const QByteArray &path) const;
    // Whether `path` is a whole path from a drive's or a share's root.
    bool isWholePath(const QByteArray &path) const;
    // Whether `named`, a name written beside a file (a bare name, a path
    // before it, or a whole path), names the file at `absolutePath`. A bare
    // name, or a path that is not whole, is compared by its last part
    // alone; a whole path with the file's whole path.
    bool names(const QByteArray &named, const QByteArray &absolutePath) const;
    // `path` for showing, with the system's separator.
    QString shown(const QByteArray &path) const;

private:
    bool sameName(const QByteArray &a, const QByteArray &b) const;
};
