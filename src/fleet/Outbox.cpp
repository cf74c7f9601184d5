/*
 * Reads and updates the history's SQLite file for the sender. open() must succeed before
 * pending(), backlog() or markShipped(), which all use the open handle. The rows whose shipped_at
 * is NULL are the ones still waiting, taken in local_id order. markShipped() stamps a sent batch
 * in one transaction, so a batch is either wholly marked or left to go again.
 */
#include "fleet/Outbox.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

QString textColumn(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    // A NULL column gives a null QString. The length comes from sqlite3_column_bytes, called after
    // the text, so an embedded NUL does not cut the value short.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// Finalizes a statement at the end of a scope.
struct Statement
{
    sqlite3_stmt *handle = nullptr;
    // Finalizing a null handle does nothing, so a failed prepare still ends cleanly. Each return
    // path releases the statement.
    ~Statement() { sqlite3_finalize(handle); }
};

}  // namespace

Outbox::Outbox(const QString &folder)
    : m_path(QDir(folder).filePath(QLatin1String(FileName)))
{
}

Outbox::~Outbox()
{
    close();
}

void Outbox::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    // Cleared so that the next open() opens the file again rather than reusing a closed handle.
    m_db = nullptr;
}

QString Outbox::lastError() const
{
    // Empty when nothing is open.
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

bool Outbox::open(QString &error)
{
    error.clear();
    if (m_db)
        return true;
    // A missing file returns false with an empty error; the sender reads that as nothing recorded
    // yet, not as a failure.
    if (!QFileInfo::exists(m_path))
        return false;
    sqlite3 *db = nullptr;
    // Read and write (shipped_at), never create: the history makes the file.
    const int result = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        // A failed open can still hand back a handle that carries the message; without one, only
        // the result code's text is left.
        error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(result));
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    // While the history's writer holds the lock, statements wait up to BusyMs before failing as
    // busy.
    sqlite3_busy_timeout(m_db, BusyMs);
    return true;
}

bool Outbox::pending(int limit, QList<OutboxRow> &rows, QString &error)
{
    rows.clear();
    Statement s;
    if (sqlite3_prepare_v2(m_db,
                           "SELECT local_id, station, host, started, program, file, size, sha256, port, device, "
                           "ending, bytes, seconds, message FROM flashes WHERE shipped_at IS NULL "
                           "ORDER BY local_id LIMIT ?1",
                           -1, &s.handle, nullptr)
        != SQLITE_OK) {
        error = lastError();
        return false;
    }
    // With a batch of 500 and 1200 waiting rows, this returns the 500 of lowest local_id.
    sqlite3_bind_int(s.handle, 1, limit);
    int step;
    while ((step = sqlite3_step(s.handle)) == SQLITE_ROW) {
        OutboxRow row;
        row.localId = sqlite3_column_int64(s.handle, 0);
        row.station = textColumn(s.handle, 1);
        row.host = textColumn(s.handle, 2);
        row.started = textColumn(s.handle, 3);
        row.program = textColumn(s.handle, 4);
        row.file = textColumn(s.handle, 5);
        row.size = sqlite3_column_int64(s.handle, 6);
        row.sha256 = textColumn(s.handle, 7);
        row.port = textColumn(s.handle, 8);
        row.device = textColumn(s.handle, 9);
        row.ending = textColumn(s.handle, 10);
        row.bytes = sqlite3_column_int64(s.handle, 11);
        row.seconds = sqlite3_column_double(s.handle, 12);
        row.message = textColumn(s.handle, 13);
        rows << row;
    }
    // An error partway through clears what was read, so a partial batch is never sent.
    if (step != SQLITE_DONE) {
        error = lastError();
        rows.clear();
        return false;
    }
    return true;
}

bool Outbox::backlog(OutboxBacklog &backlog, QString &error)
{
    backlog = {};
    Statement s;
    // The oldest waiting row is the one of the lowest local_id: rows are
    // written in the order they end, which is the order of local_id.
    if (sqlite3_prepare_v2(m_db,
                           "SELECT count(*), (SELECT started FROM flashes WHERE shipped_at IS NULL "
                           "ORDER BY local_id LIMIT 1) FROM flashes WHERE shipped_at IS NULL",
                           -1, &s.handle, nullptr)
            != SQLITE_OK
        || sqlite3_step(s.handle) != SQLITE_ROW) {
        error = lastError();
        return false;
    }
    backlog.rows = sqlite3_column_int64(s.handle, 0);
    backlog.oldestStarted = textColumn(s.handle, 1);
    return true;
}

bool Outbox::markShipped(const QList<qint64> &ids, const QString &when, QString &error)
{
    // IMMEDIATE takes the write lock at the start, before any update runs.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = lastError();
        return false;
    }
    Statement s;
    // The NULL test keeps the first shipped time when an id is marked again.
    bool ok = sqlite3_prepare_v2(m_db, "UPDATE flashes SET shipped_at = ?1 WHERE local_id = ?2 AND shipped_at IS NULL",
                                 -1, &s.handle, nullptr)
        == SQLITE_OK;
    const QByteArray whenText = when.toUtf8();
    for (qsizetype i = 0; ok && i < ids.size(); ++i) {
        // The statement is reset before each id is bound and stepped, and whenText outlives all
        // the steps that read it through SQLITE_STATIC.
        sqlite3_reset(s.handle);
        sqlite3_bind_text(s.handle, 1, whenText.constData(), int(whenText.size()), SQLITE_STATIC);
        sqlite3_bind_int64(s.handle, 2, ids.at(i));
        ok = sqlite3_step(s.handle) == SQLITE_DONE;
    }
    if (ok && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    error = lastError();
    // Any failed update or commit undoes the whole batch, so its rows wait and go again; the
    // server's ON CONFLICT stores them once.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}
