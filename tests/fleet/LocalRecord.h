#pragma once
// The station's own record as the history writes it: history.sqlite with
// the agreed table, in a folder of the test's own, and rows written into
// it as the history's writer does (then the senders are woken).

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <mutex>

struct sqlite3;

class LocalRecord
{
public:
    explicit LocalRecord(const QString &folder);
    ~LocalRecord();

    bool isOpen() const { return m_db != nullptr; }
    QString error() const { return m_error; }
    // Writes one row of `port` with the image `sha256`; the new local_id.
    qint64 write(const QString &station, const QString &port, const QString &sha256, const QString &started);
    // `count` rows of `port` in one transaction (a backlog), a minute apart
    // from `first`, the images taking turns among four. False on failure.
    bool writeMany(const QString &station, const QString &port, int count, const QDateTime &first);
    // Rows whose shipped_at is still empty.
    qint64 unshipped();
    // Every row as "local_id|station|host|started|program|file|size|sha256|port|device|ending|bytes|seconds|message".
    QStringList rows();

private:
    sqlite3 *m_db = nullptr;
    QString m_error;
    std::mutex m_mutex;
};
