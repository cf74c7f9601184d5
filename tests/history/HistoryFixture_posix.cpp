// The flash history test's fixture on Linux: the line is a pseudo-terminal
// behind COM3 in a device folder of the test's own; the other program is a
// fork(); odd names are made with mkfifo(), symlink(), chown(), chmod() and
// setrlimit(); Python's csv and sqlite3 modules read what the program wrote.

#include "HistoryFixture.h"

#include "TestSupport.h"
#include "ports/QtSerialControl.h"

#include <QFile>
#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Members are built in the order they are declared, so `devices` must stay above `peer` and
// `serial`: both are set up from it in the constructor.
struct FixtureLine::Private
{
    DeviceFolder devices;
    PtyPeer *peer = nullptr;
    QtSerialControl serial;
    // Port 3 is added to the device folder before `serial` is given that folder's path, so the
    // control finds COM3 there when it looks.
    Private() : peer(&devices.addPort(3)), serial(devices.path()) {}
};

FixtureLine::FixtureLine() : d(std::make_unique<Private>()) {}
FixtureLine::~FixtureLine() = default;

SerialControl &FixtureLine::control()
{
    return d->serial;
}

// The peer is drained before `received` is read, so each call reports what it has collected up to
// that moment.
QByteArray FixtureLine::received()
{
    d->peer->drain();
    return d->peer->received;
}

void FixtureLine::setReading(bool on)
{
    d->peer->setReading(on);
}

void FixtureLine::hangUp()
{
    d->peer->hangUp();
}

// Only the folder of pseudo-terminals is named, with no number after it, since the number a
// pseudo-terminal gets is not fixed.
QString FixtureLine::deviceShown() const
{
    return QStringLiteral("/dev/pts/");
}

struct DatabaseHolder::Private
{
    SqliteHolder holder;
    explicit Private(const QString &database) : holder(database) {}
};

DatabaseHolder::DatabaseHolder(const QString &database) : d(std::make_unique<Private>(database)) {}
DatabaseHolder::~DatabaseHolder() = default;

bool DatabaseHolder::held()
{
    return d->holder.held();
}

void DatabaseHolder::letGo()
{
    d->holder.letGo();
}

struct OtherProgram::Private
{
    pid_t pid = -1;
};

// The child runs the task and leaves with _exit(), so it never returns into the test's code or
// runs the copied process's exit handlers. The parent keeps the child's pid, or -1 when fork()
// failed.
OtherProgram::OtherProgram(const QString &task, const QStringList &args) : d(std::make_unique<Private>())
{
    d->pid = ::fork();
    if (d->pid == 0)
        ::_exit(otherProgramTask(task, args));
}

// Waiting here means the child has ended before the object goes, even when the test never called
// wait().
OtherProgram::~OtherProgram()
{
    wait();
}

// `pid` is set to -1 after the first wait, so a later call, or one after a failed fork(), returns
// -1. Only a normal exit gives a status: a child that ended by _exit(3) gives 3, one killed by a
// signal gives -1.
int OtherProgram::wait()
{
    if (d->pid <= 0)
        return -1;
    int status = -1;
    const pid_t ended = ::waitpid(d->pid, &status, 0);
    d->pid = -1;
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// fork() copies this process, so there is never a separate start to recognise, and main() goes on
// as the test.
int OtherProgram::runTask(int, char **)
{
    return -1;  // the other program is a fork() of this one
}

// The flags record what the constructor changed, so the destructor and putBack() undo those things
// alone.
struct OddName::Private
{
    QString kind;
    QByteArray name;
    QByteArray folder;
    QByteArray saved;   // what was at the name
    int held = -1;      // what the test keeps open at the name
    bool owned = false;  // given to another user
    bool folderLocked = false;
    bool databaseLocked = false;
    bool limited = false;
    struct rlimit limit;  // the largest file this process may write, as it was
};

// The name's bytes are kept before anything is changed, so putBack() can write them back. A name
// with nothing readable leaves `saved` empty.
OddName::OddName(const QString &kind, const QString &name, const QString &folder, const QString &elsewhere)
    : d(std::make_unique<Private>())
{
    d->kind = kind;
    d->name = QFile::encodeName(name);
    d->folder = QFile::encodeName(folder);
    {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly))
            d->saved = file.readAll();
    }
    const char *at = d->name.constData();
    if (kind == QLatin1String("locked")) {
        // The test's DatabaseHolder holds it.
    } else if (kind == QLatin1String("other owner")) {
        if (::geteuid() != 0)
            unavailable = QStringLiteral("only root can give a file to another user");
        else if (::chown(at, 65534, 65534) != 0)
            error = QStringLiteral("chown() failed");
        // `owned` is true only when chown() went through, so putBack() gives the file back only
        // then.
        d->owned = error.isEmpty() && unavailable.isEmpty();
    } else if (kind.endsWith(QLatin1String("fifo"))) {
        ::unlink(at);
        // The FIFO is opened read-write and non-blocking so the open does not wait for another
        // end. `held` keeps it open until putBack() or the destructor closes it.
        if (::mkfifo(at, 0600) != 0 || (d->held = ::open(at, O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0) {
            error = QStringLiteral("no FIFO could be made");
        } else if (kind == QLatin1String("full fifo")) {
            const QByteArray filler(4096, 'x');
            // Blocks of 4096 bytes are written until write() stops taking them, which leaves the
            // FIFO full so any later writer has to wait.
            while (::write(d->held, filler.constData(), size_t(filler.size())) > 0) {
            }
        }
    } else if (kind.endsWith(QLatin1String("link"))) {
        QFile target(elsewhere);
        // The target gets the name's old bytes first. The link replaces the name only when that
        // write succeeded.
        if (!target.open(QIODevice::WriteOnly) || target.write(d->saved) != d->saved.size())
            error = QStringLiteral("the link's target could not be written");
        target.close();
        ::unlink(at);
        if (error.isEmpty() && ::symlink(QFile::encodeName(elsewhere).constData(), at) != 0)
            error = QStringLiteral("symlink() failed");
    } else if (kind == QLatin1String("disk full")) {
        // No file of this process may grow past 4 KiB: the database and its
        // side files meet a full disk, a lock file or a row kept to wait
        // still fits.
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &d->limit);
        // SIGXFSZ is ignored above, so a write past the limit fails with an error instead of
        // ending the process. The old limit stays in d->limit for endFullDisk().
        struct rlimit small = d->limit;
        small.rlim_cur = 4096;
        d->limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        if (!d->limited)
            error = QStringLiteral("setrlimit() failed");
    } else if (kind == QLatin1String("read-only")) {
        // root writes despite the folder's mode, so the row could prove nothing and is skipped.
        if (::geteuid() == 0)
            unavailable = QStringLiteral("root writes into a read-only folder");
        else if (::chmod(d->folder.constData(), 0500) != 0)
            error = QStringLiteral("chmod() failed");
        d->folderLocked = error.isEmpty() && unavailable.isEmpty();
    } else if (kind == QLatin1String("read-only database")) {
        if (::geteuid() == 0)
            unavailable = QStringLiteral("root writes into a read-only file");
        else if (::chmod(at, 0400) != 0)
            error = QStringLiteral("chmod() failed");
        d->databaseLocked = error.isEmpty() && unavailable.isEmpty();
    } else if (kind == QLatin1String("folder")) {
        ::unlink(at);
        if (::mkdir(at, 0700) != 0)
            error = QStringLiteral("mkdir() failed");
    } else if (kind == QLatin1String("held without sharing")) {
        unavailable = QStringLiteral("POSIX files have no share modes: another program cannot keep this one out");
    } else {
        // An unknown kind is reported as an error, so it is not skipped silently.
        error = QStringLiteral("no such kind: ") + kind;
    }
}

// Only the size limit, the held descriptor and the folder's mode are undone here. The other
// changes are undone by putBack().
OddName::~OddName()
{
    endFullDisk();
    if (d->held >= 0)
        ::close(d->held);
    if (d->folderLocked)
        ::chmod(d->folder.constData(), 0700);
}

// `limited` is cleared, so later calls (from putBack() or the destructor) restore nothing twice.
void OddName::endFullDisk()
{
    if (d->limited)
        ::setrlimit(RLIMIT_FSIZE, &d->limit);
    d->limited = false;
}

// The first case that matches returns. For a "fifo" kind, the descriptor is closed, the FIFO
// unlinked, and the saved bytes written back with mode 0600. "disk full" and "locked" put nothing
// at the name, so there is nothing to replace.
bool OddName::putBack()
{
    endFullDisk();
    if (d->held >= 0)
        ::close(d->held);
    d->held = -1;
    if (d->folderLocked) {
        d->folderLocked = false;
        return ::chmod(d->folder.constData(), 0700) == 0;
    }
    if (d->databaseLocked)
        return ::chmod(d->name.constData(), 0600) == 0;
    if (d->owned)
        return ::chown(d->name.constData(), ::geteuid(), ::getegid()) == 0;
    if (d->kind == QLatin1String("disk full") || d->kind == QLatin1String("locked"))
        return true;
    if ((d->kind == QLatin1String("folder") ? ::rmdir(d->name.constData()) : ::unlink(d->name.constData())) != 0)
        return false;
    // An empty saved file is left absent, except for "station" kinds, which get the file made
    // again even when it is empty.
    if (d->saved.isEmpty() && !d->kind.startsWith(QLatin1String("station")))
        return true;
    QFile back(QFile::decodeName(d->name));
    if (!back.open(QIODevice::WriteOnly) || back.write(d->saved) != d->saved.size())
        return false;
    back.close();
    return ::chmod(d->name.constData(), 0600) == 0;
}

namespace HistoryFixture {

bool onWindows()
{
    return false;
}

bool hasCsvReader()
{
    return true;
}

std::optional<QList<QStringList>> readCsv(const QString &path)
{
    return readCsvWithPython(path);
}

std::optional<QStringList> filesInDatabase(const QString &database)
{
    return ::filesInDatabase(database);
}

std::optional<QStringList> queryDatabase(const QString &database, const QString &sql)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys\n"
                                 "db = sqlite3.connect(sys.argv[1])\n"
                                 "for r in db.execute(sys.argv[2]):\n"
                                 "    print(*r)\n"),
                  database, sql});
    // The process gets up to 30 seconds. A failing query makes Python exit non-zero, which gives
    // nullopt.
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return std::nullopt;
    const QString out = QString::fromUtf8(python.readAllStandardOutput());
    // print(*r) joins the columns with spaces and shows NULL as None. The final newline is chopped
    // before splitting, so "1 a\n2 None\n" gives ["1 a", "2 None"]. Empty output gives an empty
    // list, not [""].
    return out.isEmpty() ? QStringList() : out.chopped(1).split(QLatin1Char('\n'));
}

bool fillDatabase(const QString &database, int rows, int message)
{
    return fillDatabaseWithPython(database, rows, message);
}

qint64 peakMemoryKiB()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // KiB on Linux
}

int fileMode(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. A
    // regular file with mode 0100644 gives 0644.
    return int(info.st_mode & 07777);
}

int setCreationMask(int mask)
{
    // umask() always succeeds and returns the mask it replaced, so the caller can restore that
    // mask later.
    return int(::umask(mode_t(mask)));
}

}  // namespace HistoryFixture
