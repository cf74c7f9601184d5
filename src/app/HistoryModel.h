#pragma once
// The flash history as a table to read: newest first, one transfer a row,
// the columns an operator reads first at the left. Text as recorded is
// plain text, with the control characters of every field shown as escapes
// (names from outside, files, devices, serial numbers, hold any); the
// SHA-256 is shortened on screen; each value is whole in its tooltip and in
// CopyRole.
//
// A history can hold a million rows, so the model holds only their local
// ids in the order asked for, and the rows in sight: the database filters
// and sorts (HistoryQuery, on a thread of the model's own, so that the
// window and the transfers never wait for it), and rows are fetched a page
// at a time as they come into view; until a page is in, its cells are
// empty.

#include "history/FlashHistory.h"
#include "history/HistoryQuery.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <atomic>
#include <memory>

class QThread;

class HistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { When, Ending, Port, Machine, File, Bytes, Seconds, Sha256, Program, Device, Message, ColumnCount };
    enum Role {
        CopyRole = Qt::UserRole,  // the whole value, as Copy takes it
    };
    // Rows fetched at a time.
    static constexpr int PageRows = 200;

    explicit HistoryModel(const QString &folder, QObject *parent = nullptr);
    ~HistoryModel() override;

    // Shows the rows whose file name, port, ending (as recorded and as
    // shown) or device (which names the machine's serial number) holds
    // `words`, in any case; all rows for none.
    void setWords(const QString &words);
    QString words() const { return m_words; }
    // Sorts by `column` (-1: newest first, as recorded); equal values newest first.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Asks the database again (after a transfer was recorded).
    void reload();

    // Whether a query or a page is still on its way.
    bool isReading() const { return m_reading; }
    bool isSettled() const { return !m_reading && m_pending.isEmpty(); }
    // Why the history could not be read; empty when it was.
    QString error() const { return m_error; }

    // The row at `index`, when it is in; null while it is fetched.
    const HistoryRecord *record(int index) const;

    // The machine's serial number as the device description names it.
    static QString machineOf(const HistoryRecord &row);
    // What the cell of `column` shows of `row` in `role` (also for the fleet's rows).
    static QVariant cell(const HistoryRecord &row, int column, int role);
    // The ending as the table shows it (a word of another version as it is).
    static QString endingShown(const QString &recorded);
    // The header of `column`, in the language of the moment.
    static QString header(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A query's rows are in (rowCount() tells how many).
    void read();

private:
    struct Worker;

    void query();
    void fetch(int page) const;

    std::shared_ptr<Worker> m_worker;
    QThread *m_thread = nullptr;
    QString m_words;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    quint64 m_generation = 0;
    bool m_reading = false;
    QString m_error;
    QList<qint64> m_ids;  // the rows shown, top to bottom
    mutable QHash<qint64, HistoryRecord> m_rows;  // the rows fetched so far, by local id
    mutable QSet<int> m_pending;  // pages on their way
};
