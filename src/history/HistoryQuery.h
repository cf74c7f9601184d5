#pragma once
// The history as a table to look through, for a window: which rows hold
// some words and in which order (the database filters and sorts, by its
// indexes where it has them), then the rows themselves a page at a time as
// they come into sight. One query has its own connection and is used on
// one thread (never the loop's: a long history takes a while).

#include "FlashHistory.h"
#include "HistoryStore.h"

#include <QByteArrayMatcher>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>

class HistoryQuery
{
public:
    // What the rows are ordered by: the time (newest first when none is
    // chosen, as recorded), or a column of the window's.
    enum Key { Recorded, Started, Ending, Port, Machine, File, Bytes, Seconds, Sha256, Program, Device, Message };

    struct Request
    {
        QByteArray words;  // case-folded UTF-8; empty: every row
        // How each ending word the history records is shown (the filter
        // finds those words too, and the Ending column sorts by them).
        QHash<QByteArray, QString> shownEndings;
        Key key = Recorded;
        bool ascending = false;
        QByteArrayMatcher matcher;  // of the words, made by ids()
    };

    explicit HistoryQuery(const QString &folder);

    // The local ids of the rows `request` asks for, in its order (equal
    // values newest first). Stops early, false in `ids`' place, when
    // `cancelled` becomes true.
    HistoryOutcome ids(const Request &request, QList<qint64> &ids, const std::atomic<bool> *cancelled = nullptr);
    // The rows of `ids`, by local id.
    HistoryOutcome records(const QList<qint64> &ids, QHash<qint64, HistoryRecord> &records);

    // The machine's serial number as a device description names it (what
    // follows "serial number " up to a comma).
    static QByteArrayView machineIn(QByteArrayView device);
    // Text folded as the filter compares it (QString::toCaseFolded(), as UTF-8).
    static QByteArray folded(QByteArrayView text);

private:
    HistoryOutcome prepare();

    HistoryStore m_store;
    bool m_functions = false;
    Request m_request;  // what the SQL functions of the running query look at
};
