/*
 * Feeds the fleet table: each query() builds a FleetSearchRequest from the sort column, order and
 * filter words and reads it on a detached thread of its own. The thread reaches the model only
 * through the shared Link, whose mutex and pointer let the destructor cut it off, and posts
 * answered() to the model's thread tagged with the query's generation. answered() keeps only the
 * newest generation while reading, resets the model to the rows and their HistoryRecord forms, and
 * emits read(). m_limit ends a query that outlasts its time with an error, and m_wordsPause holds
 * queries back while the filter words change.
 */
#include "FleetModel.h"

#include "app/HistoryModel.h"
#include "common/OutsideText.h"
#include "fleet/FleetSearch.h"
#include "fleet/FleetTexts.h"
#include "history/FlashHistory.h"
#include "common/Ending.h"
#include "widgets/WindowTexts.h"

#include <QMetaObject>

#include <array>
#include <mutex>
#include <thread>

// What a query's thread reaches the model through: null once the model is gone.
struct FleetModel::Link
{
    // Held by the thread while it posts its answer and by the destructor while clearing the
    // pointer, so the model cannot be destroyed halfway through a post.
    std::mutex mutex;
    FleetModel *model = nullptr;
};

namespace {

// The local table's column for each of the fleet's (the station has none).
constexpr std::array<int, FleetModel::ColumnCount> LocalColumn{
    HistoryModel::When,    -1,
    HistoryModel::Ending,  HistoryModel::Port,
    HistoryModel::Machine, HistoryModel::File,
    HistoryModel::Bytes,   HistoryModel::Seconds,
    HistoryModel::Sha256,  HistoryModel::Program,
    HistoryModel::Device,  HistoryModel::Message};

// Copies an outbox row's fields into a HistoryRow so HistoryModel::cell renders fleet rows as it
// renders local ones; host and station are not copied, since the station column is drawn
// separately in data().
HistoryRecord recordOf(const OutboxRow &r)
{
    HistoryRow row;
    row.started = r.started;
    row.program = r.program;
    row.file = r.file;
    row.size = r.size;
    row.sha256 = r.sha256;
    row.port = r.port;
    row.device = r.device;
    row.ending = r.ending;
    row.bytes = r.bytes;
    row.seconds = r.seconds;
    row.message = r.message;
    return HistoryRecord(row);
}

}  // namespace

FleetModel::FleetModel(const FleetTarget &target, QObject *parent)
    : QAbstractTableModel(parent), m_target(target), m_link(std::make_shared<Link>())
{
    // Every thread that is started later captures this Link, so they all see the pointer cleared
    // by the destructor.
    m_link->model = this;
    m_wordsPause.setSingleShot(true);
    m_wordsPause.setInterval(WordsPauseMs);
    connect(&m_wordsPause, &QTimer::timeout, this, &FleetModel::query);
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        // The thread is still inside a host name lookup: it is left to end by itself.
        const int seconds = m_target.connectSeconds + AnswerSeconds;
        // The thread then drops its late result itself.
        m_cancelled->store(true);
        // m_reading is still true, so this answer is taken. With connectSeconds 10 the message
        // names 10 + 20 = 30 seconds, while the timer fired at 32.
        answered(m_generation, {}, false, FleetTexts::noAnswer(m_target.shown, seconds));
    });
}

FleetModel::~FleetModel()
{
    // Null until the first query.
    if (m_cancelled)
        m_cancelled->store(true);
    // Waits for a thread that is posting; afterwards every thread finds a null model and posts
    // nothing.
    std::lock_guard<std::mutex> lock(m_link->mutex);
    m_link->model = nullptr;
}

void FleetModel::setWords(const QString &words)
{
    if (words == m_words)
        return;
    m_words = words;
    // Restarting the single-shot timer on each change means the query runs 300 ms after the last
    // keystroke.
    m_wordsPause.start();
}

void FleetModel::sort(int column, Qt::SortOrder order)
{
    // Repeating the current sort does not query again, which matters when a view re-applies its
    // sort indicator.
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    query();
}

void FleetModel::reload()
{
    query();
}

void FleetModel::query()
{
    // A query started directly by sort() or reload() stops a pending pause, so the same words are
    // not asked twice.
    m_wordsPause.stop();
    FleetSearchRequest request;
    static constexpr std::array<FleetSearchRequest::Key, ColumnCount> keys{
        FleetSearchRequest::Started, FleetSearchRequest::Host,    FleetSearchRequest::Ending,
        FleetSearchRequest::Port,    FleetSearchRequest::Machine, FleetSearchRequest::File,
        FleetSearchRequest::Bytes,   FleetSearchRequest::Seconds, FleetSearchRequest::Sha256,
        FleetSearchRequest::Program, FleetSearchRequest::Device,  FleetSearchRequest::Message};
    // Any column out of range, -1 included, sorts by the start time.
    request.key = m_sortColumn >= 0 && m_sortColumn < ColumnCount ? keys[size_t(m_sortColumn)]
                                                                  : FleetSearchRequest::Started;
    // Column -1 is always descending, newest first, whatever order is passed.
    request.ascending = m_sortColumn >= 0 && m_sortOrder == Qt::AscendingOrder;
    request.words = m_words;
    // The database holds the stored ending words while the table shows other text; endingsFound
    // lists each stored word whose shown form contains the filter, case-insensitively, so typing
    // part of a shown ending finds rows stored under its word.
    for (const EndingKind kind : {EndingKind::Finished, EndingKind::Stopped, EndingKind::Failed}) {
        const QString word = Endings::historyWord(kind);
        const QString shown = HistoryModel::endingShown(word);
        request.endingWords << word;
        request.endingsShown << shown;
        if (!m_words.isEmpty() && shown.contains(m_words, Qt::CaseInsensitive))
            request.endingsFound << word;
    }
    request.count = RowsShown;
    request.answerSeconds = AnswerSeconds;

    // The query before this one is of no use any more.
    if (m_cancelled)
        m_cancelled->store(true);
    // A fresh flag per query: the previous thread keeps its own pointer to the flag set just
    // above.
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    const quint64 generation = ++m_generation;
    m_reading = true;
    // Two seconds beyond the connect and answer limits, so the reading itself normally reports its
    // own timeout first.
    m_limit.start((m_target.connectSeconds + AnswerSeconds + 2) * 1000);
    // Everything is captured by value; the Link's shared_ptr keeps it alive after the model is
    // gone.
    std::thread([link = m_link, cancelled = m_cancelled, target = m_target, request, generation] {
        QList<FleetRow> rows;
        bool more = false;
        QString error;
        FleetSearch::read(target, request, cancelled.get(), rows, more, error);
        if (cancelled->load())
            return;
        std::lock_guard<std::mutex> lock(link->mutex);
        if (FleetModel *model = link->model) {
            // Queued to the model's thread with the model as context, so answered() never runs on
            // the reading thread.
            QMetaObject::invokeMethod(model, [model, generation, rows = std::move(rows), more, error] {
                model->answered(generation, rows, more, error);
            }, Qt::QueuedConnection);
        }
    }).detach();
}

void FleetModel::answered(quint64 generation, const QList<FleetRow> &rows, bool more, const QString &error)
{
    // Drops an older query's answer, and a real answer arriving after the time limit already
    // answered this generation.
    if (generation != m_generation || !m_reading)
        return;
    m_limit.stop();
    beginResetModel();
    m_rows = rows;
    m_records.clear();
    for (const FleetRow &row : rows)
        m_records << recordOf(row.row);
    m_more = more;
    m_error = error;
    m_reading = false;
    endResetModel();
    emit read();
}

const FleetRow *FleetModel::fleetRow(int index) const
{
    // Null for any index out of range.
    return index >= 0 && index < m_rows.size() ? &m_rows.at(index) : nullptr;
}

int FleetModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no row has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FleetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FleetModel::data(const QModelIndex &index, int role) const
{
    const FleetRow *row = index.isValid() ? fleetRow(index.row()) : nullptr;
    if (!row || index.column() < 0 || index.column() >= ColumnCount)
        return {};
    // The station column has no local counterpart (-1 in LocalColumn), so it is answered here.
    if (index.column() == Station) {
        // The host name; the station's identity in its tooltip.
        if (role == Qt::DisplayRole)
            return OutsideText::shown(row->row.host);
        if (role == HistoryModel::CopyRole)
            return row->row.host;
        if (role == Qt::ToolTipRole)
            return QStringLiteral("%1 (%2)").arg(row->row.host, row->row.station);
        return {};
    }
    // m_records matches m_rows index for index, as answered() builds both together.
    return HistoryModel::cell(m_records.at(index.row()), LocalColumn[size_t(index.column())], role);
}

QVariant FleetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles keep the base class's answer.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == Station)
        return WindowTexts::HistoryColumnStation.toString();
    if (section < 0 || section >= ColumnCount)
        return {};
    return HistoryModel::header(LocalColumn[size_t(section)]);
}
