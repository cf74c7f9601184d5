#pragma once
// One sender per computer: the program whose sender holds the lease ships
// the rows; another program's sender on the same computer (a second window,
// a command line beside it) waits and tries again now and then. The lease
// is an exclusive lock on a small SQLite file beside the history, held by
// an open transaction: the system lets it go when the program ends, even
// by a crash, so a lease is never left behind. (SQLite locks with fcntl()
// on Unix and LockFileEx() on Windows, and keeps two connections of one
// program apart too.) Rows would not be stored twice without it
// (ON CONFLICT); it keeps two senders from sending the same rows in
// parallel.

#include <QString>

struct sqlite3;

class SenderLease
{
public:
    static constexpr char FileName[] = "fleet-sender.lock";

    explicit SenderLease(const QString &folder);
    ~SenderLease();
    SenderLease(const SenderLease &) = delete;
    SenderLease &operator=(const SenderLease &) = delete;

    // Takes the lease when nobody holds it; never waits. True while held.
    bool take();
    bool held() const { return m_db != nullptr; }
    void release();

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
};
