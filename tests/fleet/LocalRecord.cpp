/*
 * Creates the station's history database in the given folder and writes rows into it the way the
 * program's history writer would, so tests have a local backlog to work with. The constructor
 * opens or creates history.sqlite, switches it to write-ahead logging, and applies the program's
 * own schema. Any failure leaves the handle null and the reason in the error. Every method locks
 * one mutex, so calls from several threads take turns on the single connection. Rows carry fixed
 * device and file values, and only the station, start time, image hash and port vary.
 */
#include "LocalRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include "history/HistoryStore.h"

LocalRecord::LocalRecord(const QString &folder)
{
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("history.sqlite")));
    // FULLMUTEX lets the connection be used from several threads, in addition to the class's own
    // lock.
    if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr)
        != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even on failure. It is read for the message and then
        // closed so that nothing is left open.
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return;
    }
    // A reader or writer in another process holding the file makes calls wait up to 5 seconds
    // instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 5000);
    // The program's own table, so the fixture cannot drift from it.
    char *message = nullptr;
    // WAL is set first, so the schema's tables are created in the same journal mode that the
    // history writer uses.
    if (sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, &message) != SQLITE_OK
        || sqlite3_exec(m_db, HistoryStore::Schema, nullptr, nullptr, &message) != SQLITE_OK) {
        m_error = QString::fromUtf8(message);
        sqlite3_free(message);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

LocalRecord::~LocalRecord()
{
    // sqlite3_close_v2 on a null handle does nothing, so a failed open needs no special case here.
    sqlite3_close_v2(m_db);
}

qint64 LocalRecord::write(const QString &station, const QString &port, const QString &sha256, const QString &started)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    sqlite3_stmt *s = nullptr;
    // The doubled quote inside the SQL literal stores a file name that itself contains quotes.
    // Only the four numbered parameters change between calls.
    sqlite3_prepare_v2(m_db,
                       "INSERT INTO flashes (station, host, started, program, file, size, sha256, port, device, ending, "
                       "bytes, seconds, message) VALUES (?1, 'bench-7', ?2, 'cli', '/srv/images/plotter ''7''.bin', "
                       "262404, ?3, ?4, '/dev/ttyUSB0, serial number A1', 'finished', 262404, 162.25, '')",
                       -1, &s, nullptr);
    const QByteArray a = station.toUtf8(), b = started.toUtf8(), c = sha256.toUtf8(), d = port.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy each value, so the byte arrays may go away before the
    // step.
    sqlite3_bind_text(s, 1, a.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, b.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, c.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 4, d.constData(), -1, SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
    // The new row's local_id, or -1 if the insert did not complete.
    return ok ? sqlite3_last_insert_rowid(m_db) : -1;
}

bool LocalRecord::writeMany(const QString &station, const QString &port, int count, const QDateTime &first)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A single transaction makes the whole backlog appear at once to any reader.
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(m_db,
                       "INSERT INTO flashes (station, host, started, program, file, size, sha256, port, device, ending, "
                       "bytes, seconds, message) VALUES (?1, 'bench-7', ?2, 'window', '/srv/images/plotter-v1.01.bin', "
                       "262404, ?3, ?4, '/dev/ttyUSB0, serial number A1B2C3', 'finished', 262404, 171.35, '')",
                       -1, &s, nullptr);
    const QByteArray a = station.toUtf8(), d = port.toUtf8();
    QByteArrayList images;
    for (int i = 0; i < 4; ++i)
        images << QCryptographicHash::hash("image " + QByteArray::number(i), QCryptographicHash::Sha256).toHex();
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        // Row i starts i minutes after first. For count 6, the hashes go 0, 1, 2, 3, 0, 1.
        const QByteArray started = first.addSecs(i * 60LL).toString(Qt::ISODateWithMs).toUtf8();
        // The statement is reset before rebinding, so it can be stepped again for the next row.
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, a.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, started.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, images.at(i % 4).constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, d.constData(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(s) == SQLITE_DONE;
    }
    sqlite3_finalize(s);
    // Any failed insert stops the loop and rolls back, so either every row is kept or none.
    // Success needs both the inserts and the COMMIT.
    return sqlite3_exec(m_db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

qint64 LocalRecord::unshipped()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(m_db, "SELECT count(*) FROM flashes WHERE shipped_at IS NULL", -1, &s, nullptr);
    // -1 means the count could not be read.
    const qint64 count = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    return count;
}

QStringList LocalRecord::rows()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList rows;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(m_db,
                       "SELECT local_id, station, host, started, program, file, size, sha256, port, device, ending, "
                       "bytes, seconds, message FROM flashes ORDER BY local_id",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        QStringList fields;
        // 14 columns in the order of the SELECT. A NULL column becomes an empty field between the
        // bars.
        for (int c = 0; c < 14; ++c)
            fields << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)));
        rows << fields.join(QLatin1Char('|'));
    }
    sqlite3_finalize(s);
    return rows;
}
