#pragma once
// The station's own record as the fleet's sender sees it: the history's
// SQLite database (history.sqlite in the history's folder), through a
// connection of the sender's own. It reads the rows the fleet database has
// not acknowledged, oldest first, and marks rows shipped after the fleet
// database committed them; it never adds, changes or removes anything else.
// A database that is not there yet (no transfer has been recorded) has
// nothing waiting; it is never made here.
//
// Everything here waits for the disk: the sender's thread only.

#include <QList>
#include <QString>

struct sqlite3;

// One row of the record as the fleet database takes it (its values as text).
struct OutboxRow
{
    qint64 localId = 0;
    QString station;
    QString host;
    QString started;
    QString program;
    QString file;
    qint64 size = 0;
    QString sha256;
    QString port;
    QString device;
    QString ending;
    qint64 bytes = 0;
    double seconds = 0;
    QString message;
};

struct OutboxBacklog
{
    qint64 rows = 0;
    QString oldestStarted;  // of the oldest row waiting; empty when none waits
};

class Outbox
{
public:
    // The database's name in the history's folder.
    static constexpr char FileName[] = "history.sqlite";
    // How long a statement waits for a writer's lock before it is tried again
    // on the next round.
    static constexpr int BusyMs = 250;

    explicit Outbox(const QString &folder);
    ~Outbox();
    Outbox(const Outbox &) = delete;
    Outbox &operator=(const Outbox &) = delete;

    QString path() const { return m_path; }

    // Opens the database when it is there. False with `error` empty when it
    // is not there yet; with `error` set when it cannot be opened.
    bool open(QString &error);
    bool isOpen() const { return m_db != nullptr; }
    void close();

    // Up to `limit` rows not yet shipped, oldest (lowest local_id) first.
    bool pending(int limit, QList<OutboxRow> &rows, QString &error);
    // How many rows wait, and since when.
    bool backlog(OutboxBacklog &backlog, QString &error);
    // Marks `ids` shipped at `when` (ISO 8601, UTC), in one transaction.
    bool markShipped(const QList<qint64> &ids, const QString &when, QString &error);

private:
    QString lastError() const;

    QString m_path;
    sqlite3 *m_db = nullptr;
};
