#pragma once
// The flash history's database: history.sqlite in the state folder, one
// connection to it (SQLite's C API). Opening makes the folder (0700), the
// file (0600, a regular file of the user's own, looked at as itself before
// SQLite is given its name, and its -wal and -shm files likewise), the
// table, and imports an old history.csv once, in the transaction that
// makes the table. Rows that could not go in wait as files of their own in
// the folder history-waiting and go in, oldest first, before the next rows
// a store writes. A store is used by one thread at a time; each thread
// that reads or writes has its own.

#include "FlashHistory.h"
#include "StateFiles.h"

#include <QList>
#include <QString>

#include <functional>

struct sqlite3;

class HistoryStore
{
public:
    // How long SQLite itself waits for another connection's lock before
    // the caller hears that the database is locked.
    static constexpr int BusyMs = 250;
    // The table and its indexes, made in the transaction that creates the
    // record (also by tests and the benchmark that fill a record of their own).
    static const char *const Schema;

    explicit HistoryStore(const QString &folder);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    QString databasePath() const;
    QString waitingFolder() const;

    // Opens the database as said above, once (again after a failure).
    HistoryOutcome open();
    void close();
    sqlite3 *handle() const { return m_db; }

    // Writes the rows waiting in the folder, then `rows`, in one
    // transaction, each with the station's identity.
    HistoryOutcome insert(const QList<HistoryRow> &rows);
    // Puts `rows` in the folder of waiting rows, each whole in a file of
    // its own.
    HistoryOutcome keepWaiting(const QList<HistoryRow> &rows);
    // How many rows wait in the folder.
    int waitingRows() const;

    // Where the last `count` rows are (oldest first).
    HistoryOutcome lastRowsSpan(int count, HistorySpan &span);
    // The rows of `span`, oldest first.
    HistoryOutcome readSpan(const HistorySpan &span, const std::function<void(const HistoryRecord &)> &take);

    // `outcome` of a SQLite call's `code`, with its words.
    HistoryOutcome failure(int code) const;

private:
    HistoryOutcome checkFiles();
    HistoryOutcome prepare();
    HistoryOutcome importOldHistory(bool *found);
    HistoryOutcome exec(const char *sql);

    QString m_folder;
    sqlite3 *m_db = nullptr;
    QString m_station;
    QString m_host;
    StateFiles::FileKey m_key;
    quint64 m_waitingSerial = 0;
};
