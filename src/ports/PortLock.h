#pragma once
// Classic serial-port lock files, as other serial programs keep them:
// <folder>/LCK..<device name>, holding the owner's process id as ten ASCII
// digits and a newline (some programs add their name and user on that line:
// "      1234 minicom alice"), or, written by older programs, as a 4-byte
// binary integer. The name is that of the real device (links followed), so every
// name a port is reached by meets the same lock. Unix only: Windows holds an
// open port exclusively by itself.

#include <QString>
#include <QtGlobal>

class PortLock
{
public:
    // holder(): a lock file that names no process.
    static constexpr qint64 UnknownHolder = -1;
    // holder(): something that is not a file stands at the lock file's name
    // (a FIFO, a link, a device, a folder). Anyone may make one in the
    // shared lock folder; it is never opened for reading, never waited on and
    // never removed, and keeps the port from being used until its owner or
    // an administrator removes it (see notAFile()).
    static constexpr qint64 NotALockFile = -2;
    // holder(): a stale lock file that this user may not remove (the lock
    // folder is sticky, and the file another user's); it keeps the port
    // from being used until its owner or an administrator removes it (see
    // staleLockStays()).
    static constexpr qint64 StaleLockStays = -3;

    // What stands at a lock file's name when it is not a regular file.
    struct NotAFile
    {
        QString what;   // "a FIFO (named pipe)", "a symbolic link", ...
        QString owner;  // the user it belongs to, by name where known
    };

    // A stale lock file that stays: the ended process it names, and the
    // user it belongs to, by name where known.
    struct StaleLock
    {
        qint64 pid = 0;
        QString owner;
    };

    // The environment variable that names another lock folder for the
    // programs' own lock files (the tests point it at a folder of theirs).
    static constexpr char FolderVariable[] = "FLASH_FIRMWARE_LOCK_DIR";
    // Where the system keeps the lock files of serial ports: on Linux
    // /var/lock, or /run/lock where there is no /var/lock
    // (PortLock_linux.cpp); a Mac keeps them in /var/spool/uucp.
    static QString systemFolder();
    // Where lock files go when no folder is given: the folder that
    // FLASH_FIRMWARE_LOCK_DIR names, else the system's.
    static QString defaultFolder();
    // "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3.
    static QString fileName(const QString &device);

    // `device` is the real device; an empty folder means the system's.
    PortLock(const QString &folder, const QString &device);
    ~PortLock();
    PortLock(const PortLock &) = delete;
    PortLock &operator=(const PortLock &) = delete;

    QString path() const { return m_path; }
    // The live process that holds the device by its lock file, 0 when none
    // does, or UnknownHolder. A lock file whose process is gone is stale and
    // removed (StaleLockStays where that is not allowed); one whose process
    // lives is never touched.
    qint64 holder();
    // The program that the lock file names besides its process id, as of
    // the last holder(); empty when the file names none.
    QString holderProgram() const;
    // What stands at the name instead of a lock file, as of the last
    // holder() that returned NotALockFile.
    NotAFile notAFile() const { return m_notAFile; }
    // Looking only: holder() leaves a stale lock file where it is and
    // tells of it through staleHolder() instead of removing it (or returns
    // StaleLockStays where removing it would not be allowed).
    void setLookOnly(bool lookOnly) { m_lookOnly = lookOnly; }
    // The process, now ended, that a stale lock file names (as of the last
    // holder()); 0 when there was none or it was removed.
    qint64 staleHolder() const { return m_staleHolder; }
    // The stale lock file this user could not remove, as of the last
    // holder() that returned StaleLockStays; pid 0 otherwise.
    StaleLock staleLockStays() const { return m_staleStays; }
    // Writes this process's lock file. False when another process holds the
    // device, or something else stands at the name (notAFile(),
    // staleLockStays(), nameKeptChanging() say which). Nothing found at the
    // name is opened in a way that can wait. Where the folder takes no file
    // (missing, read-only, no permission) the port goes without one.
    bool take();
    // take() found the name taken each time it tried, and free again each
    // time it looked what stood there: someone keeps making and removing
    // something at it.
    bool nameKeptChanging() const { return m_nameKeptChanging; }
    // Removes the lock file that take() wrote.
    void release();

private:
    QString m_path;
    QString m_holderProgram;
    NotAFile m_notAFile;
    StaleLock m_staleStays;
    qint64 m_staleHolder = 0;
    bool m_lookOnly = false;
    bool m_written = false;
    bool m_nameKeptChanging = false;
};
