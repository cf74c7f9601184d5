#pragma once
// The flash history as a table to read: newest first, one transfer a row,
// the columns an operator reads first at the left. Text as recorded is
// plain text; the SHA-256 is shortened on screen and whole in its tooltip
// and in CopyRole.

#include "history/FlashHistory.h"

#include <QAbstractTableModel>
#include <QList>

class HistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { When, Ending, Port, Machine, File, Bytes, Seconds, Sha256, Program, Device, Message, ColumnCount };
    enum Role {
        SortRole = Qt::UserRole,  // numbers for the number columns
        CopyRole,                 // the whole value, as Copy takes it
        FilterRole,               // on column 0: the words a filter looks in
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Rows oldest first, as the file holds them.
    void setRows(QList<HistoryRow> rows);
    // A newly recorded transfer, shown at the top.
    void add(const HistoryRow &row);
    const HistoryRow &row(int index) const { return m_rows.at(m_rows.size() - 1 - index); }
    const QList<HistoryRow> &rowsOldestFirst() const { return m_rows; }

    // The machine's serial number as the device description names it.
    static QString machineOf(const HistoryRow &row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<HistoryRow> m_rows;
};
