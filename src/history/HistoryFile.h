#pragma once
// The history file itself, for the writer and the readers: opened without
// following a link, kept only when it is a regular file (of this user's own,
// where files have owners), and a row appended whole (see FlashHistory.h).
//
// The course of a row (the folder, the header, the writers' turns, the
// closing of a row cut short, a part of a row taken back) and the
// operator's words are the same everywhere (HistoryFile.cpp); the calls
// that make, open, read and write the file are each system's own
// (HistoryFile_unix.cpp, HistoryFile_win.cpp).

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>

// What became of a row, in terms the writer thread can give without
// touching anything but its own bytes; put into words on the caller's side.
struct HistoryOutcome
{
    enum class Problem { None, Folder, File, Link, NotRegular, OtherOwner, Locked, Partial, GivenUp };
    Problem problem = Problem::None;
    int error = 0;   // the system's error number (errno; GetLastError() on Windows), where one tells why
    uint owner = 0;  // OtherOwner: whose the file is (a user id: Unix only)
};

namespace HistoryFile {

// The history file, open: a descriptor on Unix, a HANDLE on Windows. It is
// closed when it goes.
struct OpenFile
{
    qintptr native = -1;  // -1 (which is also INVALID_HANDLE_VALUE): not open
    qint64 size = 0;      // the file's size when it was opened for reading

    OpenFile() = default;
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    ~OpenFile() { close(); }
    bool isOpen() const { return native != -1; }
    void close();
};

// Appends `record` to the history `name` in `folder`, making them as needed
// (the file with `header`). Runs on the writer thread (or a test's): it may
// wait for the writers' turn, up to FlashHistory::LockWaitMs, and for the
// disk, and touches nothing but its own bytes. `givenUp` ends the wait for
// the turn; `waitingForLock` tells meanwhile that it waits.
HistoryOutcome writeRecord(const QString &folder, const QString &name, const QByteArray &header, QByteArray record,
                           const std::atomic<bool> *givenUp, std::atomic<bool> *waitingForLock = nullptr);

// `outcome` in the operator's words; empty when the row was written.
QString describe(const HistoryOutcome &outcome, const QString &folder);

// Each system's half.

// The system's words for one of its error numbers.
QString systemError(int error);

// Opens the history for reading without following a link and without
// waiting on what may be at its name, and keeps it only when it is a
// regular file of this user's own; `file.size` is its size then. False with
// `outcome` set otherwise.
bool openToRead(const QString &name, OpenFile &file, HistoryOutcome &outcome);
// Whether `outcome` of openToRead() says no more than that there is no
// history yet.
bool isMissing(const HistoryOutcome &outcome);
// Bytes [from, to) of the file; 0, or the system's error number. Fewer
// bytes when the file became shorter.
int readRange(const OpenFile &file, qint64 from, qint64 to, QByteArray &bytes);
// The error number that says a file was made shorter while it was read.
int shortenedError();

// Makes each missing folder of `folder`, as the state of one user is kept.
HistoryOutcome makeFolder(const QString &folder);
// Puts the file in place with `header`, whole, unless something is at its
// name already (which opening then takes or refuses).
HistoryOutcome createWithHeader(const QString &name, const QByteArray &header);
// Whose turn it is to append: writers of ours take turns, so that the end
// of the file one of them sees is not the middle of another one's row.
enum class Turn {
    Taken,  // this writer's, until the file is closed
    Busy,   // another writer's: the file is not open, try again
    None,   // the system has no turns to take here: the one write alone keeps the row whole
};
// Opens the history to append, as openToRead() keeps it, and tries once for
// the turn without waiting.
HistoryOutcome openToAppend(const QString &name, OpenFile &file, Turn &turn);
// The file's size now; false when the system cannot tell.
bool sizeNow(const OpenFile &file, qint64 &size);
// Appends `bytes` to the end of the file in one write: how many bytes went,
// or -1 with `error` set.
qint64 appendOnce(const OpenFile &file, const QByteArray &bytes, int &error);
// Waits for the disk to hold what was written; 0, or the error number.
int syncToDisk(const OpenFile &file);
// Takes back the `written` bytes that came after the file's first `before`
// bytes, where the system lets a writer do so.
void takeBack(const OpenFile &file, qint64 before, qint64 written);

}  // namespace HistoryFile
