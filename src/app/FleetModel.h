#pragma once
// Every station's flashes as a table to read, from the fleet database: the
// history window's "All stations". The columns are those of this computer's
// table with the station (its host name) after the time. The database
// filters and sorts (FleetSearch) and the model holds the first rows in
// that order.
//
// Reading is on a thread of each query's own, never on the event loop, with
// a time limit for connecting and for the answer: a server that is down,
// or takes the connection and never answers, ends in error() naming the
// database and the reason, and the window stays usable. A newer query
// cancels the one before; a thread that cannot leave a host name lookup
// ends by itself later, holding nothing of the model.

#include "fleet/FleetReader.h"
#include "fleet/FleetTarget.h"
#include "history/FlashHistory.h"

#include <QAbstractTableModel>
#include <QList>
#include <QTimer>

#include <atomic>
#include <memory>

class FleetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { When, Station, Ending, Port, Machine, File, Bytes, Seconds, Sha256, Program, Device, Message, ColumnCount };
    // The rows shown at most: the first ones in the chosen order.
    static constexpr int RowsShown = 1000;
    // How long a query's answer may take once connected.
    static constexpr int AnswerSeconds = 20;
    // Typing in the filter asks the server once the typing pauses this long.
    static constexpr int WordsPauseMs = 300;

    // Nothing is read before the first reload().
    explicit FleetModel(const FleetTarget &target, QObject *parent = nullptr);
    ~FleetModel() override;

    void setWords(const QString &words);
    QString words() const { return m_words; }
    // Sorts by `column` (-1: newest first); equal values newest first.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Asks the database again.
    void reload();

    bool isReading() const { return m_reading || m_wordsPause.isActive(); }
    // Why the fleet could not be read; empty when it was.
    QString error() const { return m_error; }
    // More rows match than are shown.
    bool more() const { return m_more; }
    // The database as messages name it.
    QString database() const { return m_target.shown; }

    const FleetRow *fleetRow(int index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A query's answer (rows or error()) is in.
    void read();

private:
    struct Link;

    void query();
    void answered(quint64 generation, const QList<FleetRow> &rows, bool more, const QString &error);

    FleetTarget m_target;
    std::shared_ptr<Link> m_link;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    QTimer m_wordsPause;
    QTimer m_limit;  // for a thread that cannot leave a host name lookup
    QString m_words;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    quint64 m_generation = 0;
    bool m_reading = false;
    bool m_more = false;
    QString m_error;
    QList<FleetRow> m_rows;
    QList<HistoryRecord> m_records;  // the same rows, as the local table's cells read them
};
