#pragma once
// The flash history test's fixture, one half per platform:
// HistoryFixture_posix.cpp (a pseudo-terminal, fork(), mkfifo(), symlink(),
// chown(), chmod(), setrlimit(), getrusage(), Python's csv and sqlite3) and
// HistoryFixture_win.cpp (a line in memory, the test program started again
// as the other program, CreateFile() without sharing, CreateSymbolicLink(),
// file attributes, GetProcessMemoryInfo(), SQLite's own C API).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class SerialControl;

// A serial line at COM3 whose far end collects what arrives.
class FixtureLine
{
public:
    FixtureLine();
    ~FixtureLine();
    FixtureLine(const FixtureLine &) = delete;
    FixtureLine &operator=(const FixtureLine &) = delete;

    // The control that reaches it (as COM3).
    SerialControl &control();
    // What has arrived at the far end so far.
    QByteArray received();
    // The far end stops taking bytes (the line fills and waits), or takes them again.
    void setReading(bool on);
    // The far end hangs up.
    void hangUp();
    // What the history's device column names for the line.
    QString deviceShown() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

// Another program holding the history's database the way `sqlite3` in
// another terminal does with BEGIN EXCLUSIVE, until it is told to let go.
class DatabaseHolder
{
public:
    explicit DatabaseHolder(const QString &database);
    ~DatabaseHolder();
    // Whether it holds the database (waits for it to say so).
    bool held();
    void letGo();

    struct Private;

private:
    std::unique_ptr<Private> d;
};

// Work of the test done by another program at the same time as this one:
// otherProgramTask(task, args) in a process of its own.
class OtherProgram
{
public:
    OtherProgram(const QString &task, const QStringList &args);
    ~OtherProgram();
    // Its exit status once it ended; negative when it did not start or end
    // (on Windows -2: not started, -3: not ended, -4: no status).
    int wait();
    // Called first in main(): runs the task this program was started for
    // as the other program and returns its exit status; -1 when it was not.
    static int runTask(int argc, char **argv);

    struct Private;

private:
    std::unique_ptr<Private> d;
};
// The tasks another program does (the test's own); its exit status.
int otherProgramTask(const QString &task, const QStringList &args);

// Something odd put at one of the history's names for the rows of
// oddOrHeldHistory_neverHoldsUpTheTransfer: `kind` as those rows name it
// (a FIFO, a link to `elsewhere`, a file of another user, a full disk, a
// read-only folder or database, a folder, a file held without sharing).
class OddName
{
public:
    // `name`: the name the thing is put at, what was there kept;
    // `folder`: the history's folder.
    OddName(const QString &kind, const QString &name, const QString &folder, const QString &elsewhere);
    ~OddName();
    OddName(const OddName &) = delete;
    OddName &operator=(const OddName &) = delete;

    // Why this system has no such thing (or this user cannot make it):
    // the row is skipped. Empty when it was made, or refused in `error`.
    QString unavailable;
    // What went wrong making it; empty when made.
    QString error;

    // A full disk is one no longer (before the checks write files of their own).
    void endFullDisk();
    // The name holds the history again, what was there put back (the other
    // program let go); what stood in the way of the reader ends, too.
    // False when it could not be.
    bool putBack();

    struct Private;

private:
    std::unique_ptr<Private> d;
};

namespace HistoryFixture {

// Whether this is Windows, for the rows that ask Unix alone (the XDG
// folders, file modes, names that are bytes).
bool onWindows();
// Whether readCsv() reads with a CSV reader other than the program's
// (Python's csv module where there is one).
bool hasCsvReader();
// The records of the CSV file `path` as that reader reads them (RFC 4180,
// UTF-8); nothing when it cannot be read.
std::optional<QList<QStringList>> readCsv(const QString &path);
// The file column of every row of the history's database, in the order of
// their local ids, read by SQLite with nothing of the program's in between;
// nullopt when it cannot read them.
std::optional<QStringList> filesInDatabase(const QString &database);
// The rows `sql` gives on the database (opened by SQLite with nothing of the
// program's), each its columns joined by a space, NULL as None; nullopt when
// it cannot.
std::optional<QStringList> queryDatabase(const QString &database, const QString &sql);
// Fills the database up to `rows` rows, copies of its first row (which must
// be there) named /fw/N.bin, N from 1, with a message of `message` bytes,
// with nothing of the program's; false when it could not.
bool fillDatabase(const QString &database, int rows, int message);
// The most memory this process has held so far, in KiB.
qint64 peakMemoryKiB();
// The permission bits of `path` (stat()); -1 when it cannot be looked at.
int fileMode(const QString &path);
// Sets the file mode creation mask; returns the one before.
int setCreationMask(int mask);

}  // namespace HistoryFixture
