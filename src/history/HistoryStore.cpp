// The flash history's database through SQLite's C API (see HistoryStore.h).

#include "HistoryStore.h"

#include "HistoryColumns.h"
#include "StationIdentity.h"
#include "fleet/FleetSender.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSysInfo>

#include <sqlite3.h>

namespace {

using Outcome = HistoryOutcome;

const char *const SchemaSql = R"(
CREATE TABLE IF NOT EXISTS flashes (
  local_id   INTEGER PRIMARY KEY AUTOINCREMENT,
  station    TEXT NOT NULL,
  host       TEXT NOT NULL,
  started    TEXT NOT NULL,
  program    TEXT NOT NULL,
  file       TEXT NOT NULL,
  size       INTEGER NOT NULL,
  sha256     TEXT NOT NULL,
  port       TEXT NOT NULL,
  device     TEXT NOT NULL,
  ending     TEXT NOT NULL,
  bytes      INTEGER NOT NULL,
  seconds    REAL NOT NULL,
  message    TEXT NOT NULL,
  shipped_at TEXT
);
CREATE INDEX IF NOT EXISTS flashes_started ON flashes(started);
CREATE INDEX IF NOT EXISTS flashes_port ON flashes(port);
CREATE INDEX IF NOT EXISTS flashes_device ON flashes(device);
CREATE INDEX IF NOT EXISTS flashes_file ON flashes(file);
CREATE INDEX IF NOT EXISTS flashes_sha256 ON flashes(sha256);
CREATE INDEX IF NOT EXISTS flashes_unshipped ON flashes(local_id) WHERE shipped_at IS NULL;
PRAGMA user_version = 1;
)";

constexpr const char *Columns =
    "started, program, file, size, sha256, port, device, ending, bytes, seconds, message";

Outcome problem(Outcome::Problem what, const QString &file = {}, int error = 0)
{
    Outcome outcome;
    outcome.problem = what;
    outcome.file = file;
    outcome.error = error;
    return outcome;
}

// A statement, finalized when it goes.
struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    int code = SQLITE_OK;
    Statement(sqlite3 *db, const char *sql) { code = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    void text(int i, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
};

QByteArrayView columnText(sqlite3_stmt *stmt, int i)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
    return QByteArrayView(text ? text : "", sqlite3_column_bytes(stmt, i));
}

// The row at `stmt` (its columns in the order of Columns) as a record.
HistoryRecord recordAt(sqlite3_stmt *stmt)
{
    std::array<QByteArray, HistoryRecord::ColumnCount> fields;
    for (int i = 0; i < HistoryRecord::ColumnCount; ++i)
        fields[size_t(i)] = i == HistoryRecord::Seconds
            ? QByteArray::number(sqlite3_column_double(stmt, i), 'f', 1)
            : columnText(stmt, i).toByteArray();
    return HistoryRecord::fromFields(fields);
}

constexpr const char *Insert =
    "INSERT INTO flashes (station, host, started, program, file, size, sha256, port, device, ending, bytes, "
    "seconds, message) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";

// Inserts `row` with the prepared Insert; SQLITE_DONE, or why not. The
// seconds as the history has always kept them: to a tenth.
int insertRow(Statement &add, const QString &station, const QString &host, const HistoryRow &row)
{
    sqlite3_reset(add.stmt);
    add.text(1, station);
    add.text(2, host);
    add.text(3, row.started);
    add.text(4, row.program);
    add.text(5, row.file);
    sqlite3_bind_int64(add.stmt, 6, row.size);
    add.text(7, row.sha256);
    add.text(8, row.port);
    add.text(9, row.device);
    add.text(10, row.ending);
    sqlite3_bind_int64(add.stmt, 11, row.bytes);
    sqlite3_bind_double(add.stmt, 12, QString::number(row.seconds, 'f', 1).toDouble());
    add.text(13, row.message);
    return sqlite3_step(add.stmt);
}

// The names of the rows waiting in `waiting` (*.csv), with `filters`, in
// `sort` order. No name filter of QDir's: QDir makes it a
// QRegularExpression, whose JIT stack Qt keeps in a thread_local, and
// MinGW-w64 destroys that after the thread's own storage is gone (see
// docs/WINDOWS.md): this runs on the history's writer thread, which ends.
QStringList waitingNames(const QDir &waiting, QDir::Filters filters, QDir::SortFlags sort = QDir::NoSort)
{
    if (!waiting.exists())
        return {};
    QStringList names = waiting.entryList(filters, sort);
    names.removeIf([](const QString &name) { return !name.endsWith(QLatin1String(".csv")); });
    return names;
}

}  // namespace

const char *const HistoryStore::Schema = SchemaSql;

HistoryStore::HistoryStore(const QString &folder) : m_folder(folder) {}

HistoryStore::~HistoryStore()
{
    close();
}

QString HistoryStore::databasePath() const
{
    return m_folder + QStringLiteral("/history.sqlite");
}

QString HistoryStore::waitingFolder() const
{
    return m_folder + QStringLiteral("/history-waiting");
}

void HistoryStore::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Outcome HistoryStore::failure(int code) const
{
    Outcome outcome;
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        outcome.problem = Outcome::Problem::Locked;
        break;
    case SQLITE_FULL:
        outcome.problem = Outcome::Problem::Full;
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        outcome.problem = Outcome::Problem::ReadOnly;
        break;
    default:
        outcome.problem = Outcome::Problem::Database;
        if (m_db && sqlite3_errcode(m_db) == code)
            outcome.detail = QString::fromUtf8(sqlite3_errmsg(m_db));
        else
            outcome.detail = QString::fromUtf8(sqlite3_errstr(code));
        break;
    }
    if (m_db)
        outcome.error = sqlite3_system_errno(m_db);
    if (outcome.problem == Outcome::Problem::Database && StateFiles::isFullError(outcome.error))
        outcome.problem = Outcome::Problem::Full;
    else if (outcome.problem == Outcome::Problem::Database && StateFiles::isReadOnlyError(outcome.error))
        outcome.problem = Outcome::Problem::ReadOnly;
    return outcome;
}

Outcome HistoryStore::exec(const char *sql)
{
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    return code == SQLITE_OK ? Outcome() : failure(code);
}

// The database and its side files are looked at as themselves: anything
// but a regular file of the user's own at one of their names is refused
// before SQLite opens (and would follow or wait on) it; so is one the user
// may not write (see StateFiles::checkWritable).
Outcome HistoryStore::checkFiles()
{
    const QString database = databasePath();
    Outcome outcome = StateFiles::checkOwnFile(database, &m_key);
    if (StateFiles::isMissing(outcome)) {
        outcome = StateFiles::createOwnFile(database);
        if (!outcome.ok())
            return StateFiles::isReadOnlyError(outcome.error) ? problem(Outcome::Problem::ReadOnly, {}, outcome.error)
                                                              : outcome;
        outcome = StateFiles::checkOwnFile(database, &m_key);
    }
    if (outcome.ok())
        outcome = StateFiles::checkWritable(database);
    if (!outcome.ok())
        return outcome;
    for (const char *side : {"-wal", "-shm", "-journal"}) {
        const QString name = database + QLatin1String(side);
        Outcome sideOutcome = StateFiles::checkOwnFile(name);
        if (sideOutcome.ok())
            sideOutcome = StateFiles::checkWritable(name);
        if (!sideOutcome.ok() && !StateFiles::isMissing(sideOutcome)) {
            sideOutcome.file = QDir::toNativeSeparators(name);
            return sideOutcome;
        }
    }
    return {};
}

Outcome HistoryStore::open()
{
    if (m_db)
        return {};
    Outcome outcome = StateFiles::makeFolder(m_folder);
    if (!outcome.ok())
        return outcome;
    outcome = checkFiles();
    if (!outcome.ok())
        return outcome;
    const QByteArray name = QDir::toNativeSeparators(databasePath()).toUtf8();
    const int code = sqlite3_open_v2(name.constData(), &m_db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        outcome = failure(code);
        close();
        return outcome;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, BusyMs);
    // The file SQLite opened is the one looked at: nothing came in between.
    StateFiles::FileKey now;
    if (!StateFiles::checkOwnFile(databasePath(), &now).ok() || !(now == m_key)) {
        close();
        return problem(Outcome::Problem::NotRegular);
    }
    outcome = prepare();
    if (!outcome.ok())
        close();
    return outcome;
}

// WAL, the table, and the old history once: in one transaction, so that
// two programs starting at once import it once.
Outcome HistoryStore::prepare()
{
    Outcome outcome = StationIdentity::load(m_folder, m_station);
    if (!outcome.ok())
        return outcome;
    m_host = QSysInfo::machineHostName();
    {
        Statement wal(m_db, "PRAGMA journal_mode=WAL");
        if (wal.code != SQLITE_OK)
            return failure(wal.code);
        const int step = sqlite3_step(wal.stmt);
        // A database another program holds keeps its journal for now; a
        // database that may not be written only reads.
        if (step != SQLITE_ROW && (step & 0xff) != SQLITE_BUSY && (step & 0xff) != SQLITE_READONLY)
            return failure(step);
    }
    int version = 0;
    {
        Statement v(m_db, "PRAGMA user_version");
        if (v.code != SQLITE_OK)
            return failure(v.code);
        const int step = sqlite3_step(v.stmt);
        if (step != SQLITE_ROW)
            return failure(step);
        version = sqlite3_column_int(v.stmt, 0);
    }
    if (version >= 1)
        return {};
    outcome = exec("BEGIN IMMEDIATE");
    if (!outcome.ok())
        return outcome;
    {
        Statement v(m_db, "PRAGMA user_version");
        version = v.code == SQLITE_OK && sqlite3_step(v.stmt) == SQLITE_ROW ? sqlite3_column_int(v.stmt, 0) : 0;
    }
    if (version < 1) {
        outcome = exec(HistoryStore::Schema);
        bool imported = false;
        if (outcome.ok())
            outcome = importOldHistory(&imported);
        if (outcome.ok())
            outcome = exec("COMMIT");
        if (!outcome.ok()) {
            exec("ROLLBACK");
            return outcome;
        }
        // Imported once: the old file stays, under a name of its own.
        const QString old = m_folder + QStringLiteral("/history.csv");
        if (imported && StateFiles::checkOwnFile(old).ok())
            StateFiles::rename(old, old + QStringLiteral(".imported"));
        return {};
    }
    return exec("COMMIT");
}

// The rows of an old history.csv (RFC 4180, read forward: a line end ends
// a record only outside quotes), every row that makes one, in order; the
// header, a row cut by a crash and lines edited into something else are
// left out. A file that is not a regular one of the user's own is not read.
Outcome HistoryStore::importOldHistory(bool *found)
{
    QByteArray csv;
    if (!StateFiles::readOwnFile(m_folder + QStringLiteral("/history.csv"), csv).ok())
        return {};
    QList<HistoryRow> rows;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= csv.size(); ++i) {
        const bool end = i == csv.size();
        if (!end && csv.at(i) == '"')
            quoted = !quoted;
        if (end || (!quoted && csv.at(i) == '\n')) {
            HistoryRecord record;
            if (i > start && HistoryRecord::fromCsv(QByteArrayView(csv).sliced(start, i - start), record))
                rows << record.row();
            start = i + 1;
        }
    }
    *found = true;
    Statement add(m_db, Insert);
    if (add.code != SQLITE_OK)
        return failure(add.code);
    for (const HistoryRow &row : std::as_const(rows)) {
        const int code = insertRow(add, m_station, m_host, row);
        if (code != SQLITE_DONE)
            return failure(code);
    }
    return {};
}

Outcome HistoryStore::insert(const QList<HistoryRow> &rows)
{
    Outcome outcome = open();
    if (!outcome.ok())
        return outcome;
    outcome = exec("BEGIN IMMEDIATE");
    if (!outcome.ok())
        return outcome;
    // The rows that waited, each taken by renaming it (so that no other
    // program takes it too), oldest first.
    const QDir waiting(waitingFolder());
    const QStringList names = waitingNames(waiting, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    QStringList taken;
    QList<HistoryRow> all;
    for (const QString &name : names) {
        const QString path = waiting.filePath(name);
        if (!StateFiles::rename(path, path + QStringLiteral(".taken")).ok())
            continue;
        taken << path;
        QByteArray csv;
        HistoryRecord record;
        if (StateFiles::readOwnFile(path + QStringLiteral(".taken"), csv).ok() && HistoryRecord::fromCsv(csv, record))
            all << record.row();
    }
    all << rows;
    {
        Statement add(m_db, Insert);
        if (add.code != SQLITE_OK)
            outcome = failure(add.code);
        for (qsizetype i = 0; outcome.ok() && i < all.size(); ++i) {
            const int code = insertRow(add, m_station, m_host, all.at(i));
            if (code != SQLITE_DONE)
                outcome = failure(code);
        }
    }
    if (outcome.ok())
        outcome = exec("COMMIT");
    if (!outcome.ok()) {
        exec("ROLLBACK");
        for (const QString &path : std::as_const(taken))
            StateFiles::rename(path + QStringLiteral(".taken"), path);
        return outcome;
    }
    for (const QString &path : std::as_const(taken))
        QFile::remove(path + QStringLiteral(".taken"));
    // A fleet database, when one is named, gets the new rows at once.
    FleetSender::wakeAll();
    return {};
}

Outcome HistoryStore::keepWaiting(const QList<HistoryRow> &rows)
{
    Outcome outcome = StateFiles::makeFolder(m_folder);
    if (outcome.ok())
        outcome = StateFiles::makeFolder(waitingFolder());
    if (!outcome.ok())
        return StateFiles::isReadOnlyError(outcome.error) ? problem(Outcome::Problem::ReadOnly, {}, outcome.error)
                                                          : outcome;
    for (const HistoryRow &row : rows) {
        // Named by the time it was kept, the program and a count: the names'
        // order is the rows' order.
        for (;;) {
            const QString name = QStringLiteral("%1-%2-%3.csv")
                                     .arg(QDateTime::currentMSecsSinceEpoch(), 15, 10, QLatin1Char('0'))
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(++m_waitingSerial, 6, 10, QLatin1Char('0'));
            outcome = StateFiles::writeNewFile(waitingFolder() + QLatin1Char('/') + name, HistoryColumns::recordOf(row));
            if (outcome.ok() || !StateFiles::isExistsError(outcome.error))
                break;
        }
        if (!outcome.ok()) {
            if (StateFiles::isFullError(outcome.error))
                outcome.problem = Outcome::Problem::Full;
            else if (StateFiles::isReadOnlyError(outcome.error))
                outcome.problem = Outcome::Problem::ReadOnly;
            return outcome;
        }
    }
    return {};
}

int HistoryStore::waitingRows() const
{
    const QDir waiting(waitingFolder());
    return int(waitingNames(waiting, QDir::Files | QDir::System).size());
}

Outcome HistoryStore::lastRowsSpan(int count, HistorySpan &span)
{
    span = {};
    Outcome outcome = open();
    if (!outcome.ok())
        return outcome;
    Statement last(m_db, "SELECT min(local_id), max(local_id), count(*) FROM "
                         "(SELECT local_id FROM flashes ORDER BY local_id DESC LIMIT ?)");
    if (last.code != SQLITE_OK)
        return failure(last.code);
    sqlite3_bind_int64(last.stmt, 1, count);
    const int step = sqlite3_step(last.stmt);
    if (step != SQLITE_ROW)
        return failure(step);
    span.from = sqlite3_column_int64(last.stmt, 0);
    span.to = sqlite3_column_int64(last.stmt, 1);
    span.rows = sqlite3_column_int(last.stmt, 2);
    Statement older(m_db, "SELECT EXISTS (SELECT 1 FROM flashes WHERE local_id < ?)");
    if (older.code != SQLITE_OK)
        return failure(older.code);
    sqlite3_bind_int64(older.stmt, 1, span.from);
    if (span.rows > 0 && sqlite3_step(older.stmt) == SQLITE_ROW)
        span.more = sqlite3_column_int(older.stmt, 0) != 0;
    return {};
}

Outcome HistoryStore::readSpan(const HistorySpan &span, const std::function<void(const HistoryRecord &)> &take)
{
    if (span.rows == 0)
        return {};
    Outcome outcome = open();
    if (!outcome.ok())
        return outcome;
    const QByteArray sql = QByteArrayLiteral("SELECT ") + Columns
        + " FROM flashes WHERE local_id BETWEEN ? AND ? ORDER BY local_id";
    Statement rows(m_db, sql.constData());
    if (rows.code != SQLITE_OK)
        return failure(rows.code);
    sqlite3_bind_int64(rows.stmt, 1, span.from);
    sqlite3_bind_int64(rows.stmt, 2, span.to);
    int step;
    while ((step = sqlite3_step(rows.stmt)) == SQLITE_ROW)
        take(recordAt(rows.stmt));
    return step == SQLITE_DONE ? Outcome() : failure(step);
}
