#pragma once
// The files of the history's state folder (the database, its side files,
// the rows waiting to go in, the station's identity, an old history.csv):
// looked at and opened without following a link and without waiting on
// whatever may be at their names, and kept only when they are regular
// files of this user's own; new ones made 0600 in a folder made 0700, and
// put in place whole. Each system's calls are its own (StateFiles_posix.cpp,
// StateFiles_win.cpp).

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What became of a piece of the history's work, in terms a thread of its
// own can give; put into words on the caller's side (FlashHistory).
struct HistoryOutcome
{
    enum class Problem {
        None,
        Folder,      // the state folder cannot be made
        File,        // the system refused (error)
        Link,        // a symbolic link (or reparse point) at the name
        NotRegular,  // a FIFO, a device, a folder at the name
        OtherOwner,  // another user's file (owner)
        Locked,      // another program holds the database
        Full,        // the disk is full
        ReadOnly,    // the folder or the database may not be written
        Database,    // the database refused (detail)
        GivenUp,     // the program ended first
    };
    Problem problem = Problem::None;
    int error = 0;    // the system's error number (errno; GetLastError() on Windows)
    uint owner = 0;   // OtherOwner: whose the file is (a user id: Unix only)
    QString file;     // the file it concerns, when not the database
    QString detail;   // Database: SQLite's words

    bool ok() const { return problem == Problem::None; }
    // Another program has the database for now: rows wait and go later.
    bool passing() const { return problem == Problem::Locked; }
};

namespace StateFiles {

// A file's identity on its disk, to know that the file opened by name is
// the file looked at.
struct FileKey
{
    quint64 volume = 0;
    quint64 index = 0;
    friend bool operator==(const FileKey &a, const FileKey &b) { return a.volume == b.volume && a.index == b.index; }
};

// The system's words for one of its error numbers.
QString systemError(int error);
// Whether the error number says that the disk is full, or that the file
// or its folder may not be written.
bool isFullError(int error);
bool isReadOnlyError(int error);

// Makes each missing folder of `folder` (0700 where folders have modes).
HistoryOutcome makeFolder(const QString &folder);
// Looks at `name` as itself and keeps it only when it is a regular file of
// this user's own (a missing file: File with isMissing()).
HistoryOutcome checkOwnFile(const QString &name, FileKey *key = nullptr);
bool isMissing(const HistoryOutcome &outcome);
// Refuses (ReadOnly) `name` when this user may not write it, and (Locked)
// when another program holds it so that it cannot be written now (Windows'
// share modes); a missing file is no trouble of this one's. SQLite is handed no database or side
// file it could only read: the side files it makes for a read-only
// database take that database's mode, and would keep the history read-only
// after the database is writable again.
HistoryOutcome checkWritable(const QString &name);
// Makes `name` an empty file of the user's own (0600) unless something is
// there already (which checkOwnFile() then takes or refuses).
HistoryOutcome createOwnFile(const QString &name);
// The whole of `name`, checked as checkOwnFile() does.
HistoryOutcome readOwnFile(const QString &name, QByteArray &bytes);
// Puts `bytes` at `name` as a new file (0600), whole and on the disk; fails
// (File, the system's "exists") when something is at the name.
HistoryOutcome writeNewFile(const QString &name, const QByteArray &bytes);
// Moves `from` to `to` unless something is at `to`.
HistoryOutcome rename(const QString &from, const QString &to);
// Whether the error number says that something is at the name.
bool isExistsError(int error);

}  // namespace StateFiles
