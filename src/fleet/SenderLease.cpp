#include "fleet/SenderLease.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

SenderLease::SenderLease(const QString &folder)
    : m_path(QDir(folder).filePath(QLatin1String(FileName)))
{
}

SenderLease::~SenderLease()
{
    release();
}

void SenderLease::release()
{
    if (m_db)
        sqlite3_close_v2(m_db);  // ends the transaction, lets the lock go
    m_db = nullptr;
}

bool SenderLease::take()
{
    if (m_db)
        return true;
    sqlite3 *db = nullptr;
    // Made when missing, in the history's folder (which exists once a row
    // was written; until then there is nothing to ship).
    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, 0);
    if (sqlite3_exec(db, "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    return true;
}
