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
#include <QTimer>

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

// The events by which the holder says that it holds the database and is
// told to let go: named by the test program's process and a count.
std::wstring eventName(const QString &tag, const QString &what)
{
    return QStringLiteral("Local\\flash-history-test-%1-%2").arg(tag, what).toStdWString();
}

// The other program's task "hold TAG DATABASE": BEGIN EXCLUSIVE on
// `database`, the event "held" set, until the event "go" is.
int holdDatabase(const QString &tag, const QString &database)
{
    const HANDLE held = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName(tag, QStringLiteral("held")).c_str());
    const HANDLE go = ::OpenEventW(SYNCHRONIZE, FALSE, eventName(tag, QStringLiteral("go")).c_str());
    if (!held || !go)
        return 2;
    Database holding(database, SQLITE_OPEN_READWRITE);
    if (!holding.db || sqlite3_exec(holding.db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    ::SetEvent(held);
    ::WaitForSingleObject(go, 120000);
    return sqlite3_exec(holding.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1;
}

const char *const OtherProgramOption = "-other-program";

// `argument` quoted for a command line as the C runtime splits it.
std::wstring quoted(const QString &argument)
{
    std::wstring text = L"\"";
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        text.append(size_t(c == QLatin1Char('"') ? backslashes * 2 + 1 : backslashes), L'\\');
        backslashes = 0;
        text += wchar_t(c.unicode());
    }
    text.append(size_t(backslashes * 2), L'\\');
    return text + L'"';
}

// This test program started again as the other program with `args`
// (CreateProcess: Qt's QProcess waits on a thread pool of its own, which
// Qt 6.4 may call into after the process object went).
HANDLE startOtherProgram(const QStringList &args)
{
    std::wstring line = quoted(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    line += L' ';
    line += quoted(QLatin1String(OtherProgramOption));
    for (const QString &arg : args)
        line += L' ' + quoted(arg);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return nullptr;
    ::CloseHandle(info.hThread);
    return info.hProcess;
}

// The exit status of `process` once it ended within `ms`; -2 with no
// process, -3 when it did not end, -4 when it told no status.
int exitStatusOf(HANDLE process, DWORD ms)
{
    DWORD status = 0;
    if (!process)
        return -2;
    if (::WaitForSingleObject(process, ms) != WAIT_OBJECT_0)
        return -3;
    if (!::GetExitCodeProcess(process, &status))
        return -4;
    return int(status);
}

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
    HANDLE process = nullptr;
    HANDLE held = nullptr;
    HANDLE go = nullptr;
};

DatabaseHolder::DatabaseHolder(const QString &database) : d(std::make_unique<Private>())
{
    static int count = 0;
    const QString tag = QStringLiteral("%1-%2").arg(::GetCurrentProcessId()).arg(++count);
    d->held = ::CreateEventW(nullptr, TRUE, FALSE, eventName(tag, QStringLiteral("held")).c_str());
    d->go = ::CreateEventW(nullptr, TRUE, FALSE, eventName(tag, QStringLiteral("go")).c_str());
    if (d->held && d->go)
        d->process = startOtherProgram({QStringLiteral("hold"), tag, database});
}

DatabaseHolder::~DatabaseHolder()
{
    letGo();
    for (HANDLE handle : {d->process, d->held, d->go})
        if (handle)
            ::CloseHandle(handle);
}

bool DatabaseHolder::held()
{
    if (!d->process)
        return false;
    const HANDLE either[] = {d->held, d->process};
    return ::WaitForMultipleObjects(2, either, FALSE, 10000) == WAIT_OBJECT_0;
}

void DatabaseHolder::letGo()
{
    if (d->go)
        ::SetEvent(d->go);
    exitStatusOf(d->process, 10000);
}

struct OtherProgram::Private
{
    HANDLE process = nullptr;
    bool waited = false;
};

OtherProgram::OtherProgram(const QString &task, const QStringList &args) : d(std::make_unique<Private>())
{
    d->process = startOtherProgram(QStringList{task} + args);
}

OtherProgram::~OtherProgram()
{
    wait();
    if (d->process)
        ::CloseHandle(d->process);
}

int OtherProgram::wait()
{
    if (d->waited)
        return -1;
    d->waited = true;
    const int status = exitStatusOf(d->process, 120000);
    if (status == -3)
        ::TerminateProcess(d->process, 255);
    return status;
}

int OtherProgram::runTask(int argc, char **argv)
{
    if (argc < 3 || std::strcmp(argv[1], OtherProgramOption) != 0)
        return -1;
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(2);
    const QString task = args.value(0);
    if (task == QLatin1String("hold"))
        return holdDatabase(args.value(1), args.value(2));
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
    // One statement that makes every row from a count.
    constexpr const char *Copies =
        "INSERT INTO flashes (station, host, started, program, size, sha256, port, device, ending, bytes, seconds, "
        "file, message) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1 - 1) "
        "SELECT f.station, f.host, f.started, f.program, f.size, f.sha256, f.port, f.device, f.ending, f.bytes, "
        "f.seconds, '/fw/' || n.i || '.bin', ?2 FROM n, (SELECT * FROM flashes ORDER BY local_id LIMIT 1) AS f";
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(fill.db, Copies, -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    const QByteArray text(message, 'm');
    sqlite3_bind_int(stmt, 1, rows);
    sqlite3_bind_text(stmt, 2, text.constData(), int(text.size()), SQLITE_STATIC);
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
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
