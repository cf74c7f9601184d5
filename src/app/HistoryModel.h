#pragma once
// The flash history as a table to read: newest first, one transfer a row,
// the columns an operator reads first at the left. Text as recorded is
// plain text, with the control characters of every field shown as escapes
// (names from outside, files, devices, serial numbers, hold any; a file
// edited by hand may put them anywhere); the SHA-256 is shortened on
// screen; each value is whole in its tooltip and in CopyRole.
//
// A history can hold a hundred thousand rows, so the filter and the sort
// never go through data(): the filter looks in a search text made with the
// rows (in the background, as they are read), and each column's order is
// worked out once, when it is first sorted by, and then compared as numbers.
// The rows are kept small (HistoryRecord): a field is taken out of its row
// when it is shown or first sorted by.

#include "history/FlashHistory.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSortFilterProxyModel>
#include <QByteArrayMatcher>

#include <array>

class HistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { When, Ending, Port, Machine, File, Bytes, Seconds, Sha256, Program, Device, Message, ColumnCount };
    enum Role {
        CopyRole = Qt::UserRole,  // the whole value, as Copy takes it
    };

    using QAbstractTableModel::QAbstractTableModel;

    // What the filter looks in, for every row: its file name, port, ending
    // (as recorded and as shown) and device (which names the machine's
    // serial number), case-folded, as UTF-8, one row after another, oldest
    // first. Made with addRow(), in any thread.
    struct SearchText
    {
        QByteArray text;
        QList<qsizetype> ends;  // where each row's text ends
        void addRow(const HistoryRecord &row);
    };

    // Rows oldest first, as the file holds them, with their search text
    // (made here when it does not match them).
    void setRows(QList<HistoryRecord> rows, SearchText search = {});
    // A newly recorded transfer, shown at the top.
    void add(const HistoryRow &row);
    const HistoryRecord &row(int index) const { return m_rows.at(m_rows.size() - 1 - index); }

    // The machine's serial number as the device description names it.
    static QString machineOf(const HistoryRecord &row);
    static QByteArrayView machineIn(QByteArrayView device);

    // Whether the search text of the row at `index` holds `words`
    // (case-folded, as UTF-8).
    bool holds(int index, const QByteArrayMatcher &words) const;
    // Whether the row at `left` comes before the one at `right` in `column`:
    // numbers as numbers, text as text, whole values (not as shortened on
    // screen).
    bool lessThan(int left, int right, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const QList<int> &ranksIn(int column) const;

    QList<HistoryRecord> m_rows;
    SearchText m_search;
    // Each row's place (by its place in m_rows) in the order of a column,
    // rows of equal value alike; made when first sorted by, until the rows change.
    mutable std::array<QList<int>, ColumnCount> m_ranks;
};

// What the history window shows of the model: the rows that hold the
// filter's words, in the order of the column sorted by.
class HistoryFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit HistoryFilter(HistoryModel *model, QObject *parent = nullptr);

    // Shows the rows that hold `words` (all rows for none).
    void setWords(const QString &words);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    HistoryModel *m_model;
    QString m_words;
    QByteArrayMatcher m_folded;  // the words as the search text holds them
};
