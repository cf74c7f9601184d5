// The flash history test's fixture on Windows: the line is one in memory
// (the history's rows, not the serial port, are under test: the serial
// line's own tests run against Windows' ports); the other program is this
// test program started again (-other-program TASK ARGS...); odd names are
// made with CreateDirectory(), CreateSymbolicLink(), file attributes and a
// CreateFile() without sharing; SQLite's own C API reads and fills the
// database with nothing of the program's in between. Windows has no FIFO,
// no owner by a user id, no per-process file size limit and no folder that
// its read-only attribute keeps files out of: those rows are skipped.

#include "HistoryFixture.h"

#include "ports/ChosenPort.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <windows.h>
#include <psapi.h>

namespace {

// COM3 as a line in memory: what is handed over arrives at once while the
// far end reads, and waits while it does not.
class MemoryLine : public ChosenPort
{
public:
    QByteArray received;
    QByteArray pending;  // handed over, not taken
    bool reading = true;

    void setPortOpen(bool open) override
    {
        if (open) {
            if (m_open)
                throw CommError(name().toStdString() + " is open already");
            if (m_commPort != 3)
                throw CommError(QStringLiteral("%1 is not there").arg(name()).toStdString(), CommError::Kind::Missing);
            m_open = true;
            m_failure.clear();
            pending.clear();
            return;
        }
        m_open = false;
    }
    bool portOpen() const override { return m_open; }
    void output(const QByteArray &bytes) override
    {
        if (!m_open || !m_failure.isEmpty())
            return;
        pending += bytes;
        moveOn();
    }
    qint64 bytesWaiting() const override { return pending.size(); }
    bool hasRoomFor(int nextBytes) const override { return pending.size() + nextBytes <= 4096; }
    int lineMilliseconds(int bytes) const override { return m_line.milliseconds(bytes); }
    void setActivityHandler(std::function<void()> handler) override { m_activity = std::move(handler); }
    bool drainLine() override { return m_failure.isEmpty(); }
    void discardOutput() override { pending.clear(); }
    QString failure() const override { return m_failure; }
    SerialPlaces places() const override { return {}; }

    void moveOn()
    {
        if (reading && m_failure.isEmpty()) {
            received += pending;
            pending.clear();
        }
    }
    void fail(const QString &why)
    {
        m_failure = why;
        notify();
    }
    // The activity handler, from the event loop.
    void notify()
    {
        QTimer::singleShot(0, [this] {
            if (m_activity)
                m_activity();
        });
    }

private:
    bool m_open = false;
    QString m_failure;
    std::function<void()> m_activity;
};

std::wstring nativeName(const QString &name)
{
    return QDir::toNativeSeparators(name).toStdWString();
}

// A database of SQLite's own, closed when it goes.
struct Database
{
    sqlite3 *db = nullptr;
    Database(const QString &path, int flags)
    {
        if (sqlite3_open_v2(QDir::toNativeSeparators(path).toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        }
        if (db)
            sqlite3_busy_timeout(db, 5000);
    }
    ~Database() { sqlite3_close(db); }
};

// The other program's task "hold": BEGIN EXCLUSIVE on `database`, "held"
// said, until a line comes in.
int holdDatabase(const QString &database)
{
    Database held(database, SQLITE_OPEN_READWRITE);
    if (!held.db || sqlite3_exec(held.db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    char line[16];
    std::fgets(line, sizeof line, stdin);
    return sqlite3_exec(held.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1;
}

const char *const OtherProgramOption = "-other-program";

}  // namespace

struct FixtureLine::Private
{
    MemoryLine line;
};

FixtureLine::FixtureLine() : d(std::make_unique<Private>()) {}
FixtureLine::~FixtureLine() = default;

SerialControl &FixtureLine::control()
{
    return d->line;
}

QByteArray FixtureLine::received()
{
    return d->line.received;
}

void FixtureLine::setReading(bool on)
{
    d->line.reading = on;
    d->line.moveOn();
    d->line.notify();
}

void FixtureLine::hangUp()
{
    d->line.fail(QStringLiteral("COM3: the far end hung up"));
}

QString FixtureLine::deviceShown() const
{
    return QStringLiteral("COM3");
}

struct DatabaseHolder::Private
{
    QProcess process;
};

DatabaseHolder::DatabaseHolder(const QString &database) : d(std::make_unique<Private>())
{
    d->process.start(QCoreApplication::applicationFilePath(),
                     {QLatin1String(OtherProgramOption), QStringLiteral("hold"), database});
}

DatabaseHolder::~DatabaseHolder()
{
    if (d->process.state() != QProcess::NotRunning)
        letGo();
}

bool DatabaseHolder::held()
{
    return d->process.waitForReadyRead(10000) && d->process.readAll().startsWith("held");
}

void DatabaseHolder::letGo()
{
    d->process.write("\n");
    d->process.closeWriteChannel();
    d->process.waitForFinished(10000);
}

struct OtherProgram::Private
{
    QProcess process;
    bool waited = false;
};

OtherProgram::OtherProgram(const QString &task, const QStringList &args) : d(std::make_unique<Private>())
{
    d->process.setProcessChannelMode(QProcess::ForwardedChannels);
    d->process.start(QCoreApplication::applicationFilePath(),
                     QStringList{QLatin1String(OtherProgramOption), task} + args);
}

OtherProgram::~OtherProgram()
{
    wait();
}

int OtherProgram::wait()
{
    if (d->waited)
        return -1;
    d->waited = true;
    if (!d->process.waitForFinished(120000)) {
        d->process.kill();
        d->process.waitForFinished(10000);
        return -1;
    }
    return d->process.exitStatus() == QProcess::NormalExit ? d->process.exitCode() : -1;
}

int OtherProgram::runTask(int argc, char **argv)
{
    if (argc < 3 || std::strcmp(argv[1], OtherProgramOption) != 0)
        return -1;
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(2);
    const QString task = args.value(0);
    if (task == QLatin1String("hold"))
        return holdDatabase(args.value(1));
    return otherProgramTask(task, args.mid(1));
}

struct OddName::Private
{
    QString kind;
    QString name;
    QByteArray saved;  // what was at the name
    HANDLE held = INVALID_HANDLE_VALUE;
    bool readOnly = false;
};

namespace {

bool writeBack(const QString &name, const QByteArray &bytes)
{
    QFile back(name);
    return back.open(QIODevice::WriteOnly) && back.write(bytes) == bytes.size();
}

}  // namespace

OddName::OddName(const QString &kind, const QString &name, const QString &, const QString &elsewhere)
    : d(std::make_unique<Private>())
{
    d->kind = kind;
    d->name = name;
    {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly))
            d->saved = file.readAll();
    }
    const std::wstring at = nativeName(name);
    if (kind == QLatin1String("locked")) {
        // The test's DatabaseHolder holds it.
    } else if (kind == QLatin1String("other owner")) {
        unavailable = QStringLiteral("Windows files have no owner by a user id, which the history checks on Unix");
    } else if (kind.endsWith(QLatin1String("fifo"))) {
        unavailable = QStringLiteral("Windows has no FIFO to put at a file's name");
    } else if (kind == QLatin1String("disk full")) {
        unavailable = QStringLiteral("Windows has no limit on the size of a process's files to stand in for a full disk");
    } else if (kind == QLatin1String("read-only")) {
        unavailable = QStringLiteral("a Windows folder's read-only attribute does not keep new files out of it");
    } else if (kind.endsWith(QLatin1String("link"))) {
        if (!writeBack(elsewhere, d->saved)) {
            error = QStringLiteral("the link's target could not be written");
            return;
        }
        ::DeleteFileW(at.c_str());
        const std::wstring target = nativeName(elsewhere);
        const bool made = ::CreateSymbolicLinkW(at.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
        const DWORD code = made ? 0 : ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(at.c_str());
        if (made && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return;
        // No link: what was there goes back.
        ::DeleteFileW(at.c_str());
        if ((!d->saved.isEmpty() || kind.startsWith(QLatin1String("station"))) && !writeBack(name, d->saved))
            error = QStringLiteral("what was at the name could not be put back");
        unavailable = made ? QStringLiteral("the system makes symbolic links that are no reparse points (Wine)")
                           : QStringLiteral("the system made no symbolic link (error %1)").arg(code);
    } else if (kind == QLatin1String("read-only database")) {
        d->readOnly = ::SetFileAttributesW(at.c_str(), FILE_ATTRIBUTE_READONLY);
        if (!d->readOnly)
            error = QStringLiteral("SetFileAttributes() failed (error %1)").arg(::GetLastError());
    } else if (kind == QLatin1String("folder")) {
        ::DeleteFileW(at.c_str());  // a side file may not be there
        if (!::CreateDirectoryW(at.c_str(), nullptr))
            error = QStringLiteral("no folder could be made at the name (error %1)").arg(::GetLastError());
    } else if (kind == QLatin1String("held without sharing")) {
        d->held = ::CreateFileW(at.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (d->held == INVALID_HANDLE_VALUE)
            error = QStringLiteral("CreateFile() failed (error %1)").arg(::GetLastError());
    } else {
        error = QStringLiteral("no such kind: ") + kind;
    }
}

OddName::~OddName()
{
    if (d->held != INVALID_HANDLE_VALUE)
        ::CloseHandle(d->held);
    if (d->readOnly)
        ::SetFileAttributesW(nativeName(d->name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

void OddName::endFullDisk() {}

bool OddName::putBack()
{
    const std::wstring at = nativeName(d->name);
    if (d->held != INVALID_HANDLE_VALUE) {
        ::CloseHandle(d->held);
        d->held = INVALID_HANDLE_VALUE;
        return true;
    }
    if (d->readOnly) {
        d->readOnly = false;
        return ::SetFileAttributesW(at.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    if (d->kind == QLatin1String("locked"))
        return true;
    if (!(d->kind == QLatin1String("folder") ? ::RemoveDirectoryW(at.c_str()) : ::DeleteFileW(at.c_str())))
        return false;
    if (d->saved.isEmpty() && !d->kind.startsWith(QLatin1String("station")))
        return true;
    return writeBack(d->name, d->saved);
}

namespace HistoryFixture {

bool onWindows()
{
    return true;
}

bool hasCsvReader()
{
    return false;
}

std::optional<QList<QStringList>> readCsv(const QString &)
{
    return std::nullopt;
}

std::optional<QStringList> filesInDatabase(const QString &database)
{
    Database read(database, SQLITE_OPEN_READONLY);
    if (!read.db)
        return std::nullopt;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(read.db, "SELECT file FROM flashes ORDER BY local_id", -1, &stmt, nullptr) != SQLITE_OK)
        return std::nullopt;
    QStringList files;
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW)
        files << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                                   sqlite3_column_bytes(stmt, 0));
    sqlite3_finalize(stmt);
    if (step != SQLITE_DONE)
        return std::nullopt;
    return files;
}

std::optional<QStringList> queryDatabase(const QString &database, const QString &sql)
{
    Database query(database, SQLITE_OPEN_READWRITE);
    if (!query.db)
        return std::nullopt;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(query.db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return std::nullopt;
    QStringList rows;
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList columns;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            columns << (sqlite3_column_type(stmt, i) == SQLITE_NULL
                            ? QStringLiteral("None")
                            : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                                sqlite3_column_bytes(stmt, i)));
        rows << columns.join(QLatin1Char(' '));
    }
    sqlite3_finalize(stmt);
    if (step != SQLITE_DONE)
        return std::nullopt;
    return rows;
}

bool fillDatabase(const QString &database, int rows, int message)
{
    Database fill(database, SQLITE_OPEN_READWRITE);
    if (!fill.db)
        return false;
    constexpr const char *Copy =
        "INSERT INTO flashes (station, host, started, program, size, sha256, port, device, ending, bytes, seconds, "
        "file, message) SELECT station, host, started, program, size, sha256, port, device, ending, bytes, seconds, "
        "?, ? FROM flashes ORDER BY local_id LIMIT 1";
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_exec(fill.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(fill.db, Copy, -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    const QByteArray text(message, 'm');
    bool ok = true;
    for (int i = 1; ok && i < rows; ++i) {
        const QByteArray file = "/fw/" + QByteArray::number(i) + ".bin";
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, text.constData(), int(text.size()), SQLITE_STATIC);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    return sqlite3_exec(fill.db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

qint64 peakMemoryKiB()
{
    PROCESS_MEMORY_COUNTERS counters;
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return qint64(counters.PeakWorkingSetSize / 1024);
}

int fileMode(const QString &)
{
    return -1;  // Windows files have no permission bits
}

int setCreationMask(int)
{
    return 0;
}

}  // namespace HistoryFixture
