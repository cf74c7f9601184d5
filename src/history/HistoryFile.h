#pragma once
// The history file itself, for the writer and the readers: opened without
// following a link, kept only when it is a regular file of this user's own,
// and a row appended whole (see FlashHistory.h).

#include <QByteArray>
#include <QString>

#include <atomic>
#include <sys/stat.h>
#include <sys/types.h>

// What became of a row, in terms the writer thread can give without
// touching anything but its own bytes; put into words on the caller's side.
struct HistoryOutcome
{
    enum class Problem { None, Folder, File, Link, NotRegular, OtherOwner, Locked, Partial, GivenUp };
    Problem problem = Problem::None;
    int error = 0;       // errno, where one tells why
    uid_t owner = 0;     // OtherOwner: whose the file is
};

namespace HistoryFile {

// Opens the history without following a link and without waiting on what
// may be at its name, and keeps it only when it is a regular file of this
// user's own. -1 with `outcome` set otherwise.
int openOwnFile(const QByteArray &name, int flags, HistoryOutcome &outcome, struct stat &info);

// Appends `record` to the history `name` in `folder`, making them as needed
// (the folder 0700, the file 0600 with `header`). Runs on the writer thread
// (or a test's): it may wait for the lock, up to FlashHistory::LockWaitMs,
// and for the disk, and touches nothing but its own bytes. `givenUp` ends
// the wait for the lock; `waitingForLock` tells meanwhile that it waits.
HistoryOutcome writeRecord(const QByteArray &folder, const QByteArray &name, const QByteArray &header,
                           QByteArray record, const std::atomic<bool> *givenUp,
                           std::atomic<bool> *waitingForLock = nullptr);

// The system's words for an errno.
QString systemError(int error);
// `outcome` in the operator's words; empty when the row was written.
QString describe(const HistoryOutcome &outcome, const QString &folder);

}  // namespace HistoryFile
