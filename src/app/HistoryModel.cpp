/*
 * A table model of the flash history that keeps a worker thread of its own, where a Worker's
 * context object runs the database lookups queued to it. query() builds a request from the filter
 * words and the sort, cancels the lookup before it, bumps the generation and queues a lookup of
 * the matching ids; the answer is queued back to the model and dropped when a newer generation has
 * started. data() asks record() for a row, and a row not yet held makes fetch() queue a lookup of
 * its whole page, answered by dataChanged. cell() is static, so the fleet's table shows its rows
 * the same way.
 */
#include "HistoryModel.h"

#include "common/OutsideText.h"
#include "widgets/WindowTexts.h"

#include <QApplication>
#include <QMetaObject>
#include <QStyle>
#include <QThread>

#include <array>

namespace {

// The SHA-256 as shown: enough to tell images apart at a glance.
constexpr int ShortSha256 = 12;

QString endingWord(const QString &ending)
{
    // A word the ending kinds know becomes its translated word; an unknown word, or one mapping to
    // NotOpened, is returned as recorded.
    switch (Endings::fromHistoryWord(ending).value_or(EndingKind::NotOpened)) {
    case EndingKind::Finished:
        return WindowTexts::HistoryFinished;
    case EndingKind::Stopped:
        return WindowTexts::HistoryStopped;
    case EndingKind::Failed:
        return WindowTexts::HistoryFailed;
    case EndingKind::NotOpened:
        break;  // a word of another program's version, shown as it is
    }
    return ending;
}

QIcon endingIcon(const QString &ending)
{
    QStyle *style = QApplication::style();
    switch (Endings::fromHistoryWord(ending).value_or(EndingKind::NotOpened)) {
    case EndingKind::Finished:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case EndingKind::Stopped:
        return style->standardIcon(QStyle::SP_MediaStop);
    case EndingKind::Failed:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case EndingKind::NotOpened:
        break;
    }
    // An unknown ending gets a null icon, so its cell has no decoration.
    return {};
}

// "2026-03-02T09:00:00+01:00" as "2026-03-02 09:00:00"; the offset is in the tooltip.
QString whenShown(const QString &started)
{
    // A value shorter than 19 characters is shown unchanged; a longer one keeps its date and time
    // and loses the offset.
    return started.size() >= 19 ? started.left(19).replace(QLatin1Char('T'), QLatin1Char(' ')) : started;
}

// A message the program wrote, on one line.
QString oneLine(QString text)
{
    // Line feeds become spaces and carriage returns go, so "a\r\nb" becomes "a b".
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
}

}  // namespace

// The model's thread and what it works with there: the query, and the flag
// that stops a query a newer one has made useless.
struct HistoryModel::Worker
{
    explicit Worker(const QString &folder) : folder(folder), query(folder) {}
    QString folder;
    HistoryQuery query;
    QObject context;  // lives in the thread: what is run there is queued to it
    // Each query replaces this flag with a new one; a lookup already queued keeps the flag it was
    // handed, so only the superseded lookup sees it set.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

HistoryModel::HistoryModel(const QString &folder, QObject *parent)
    : QAbstractTableModel(parent), m_worker(std::make_shared<Worker>(folder))
{
    // The thread has no parent; the destructor stops it and deletes it.
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("history window"));
    m_worker->context.moveToThread(m_thread);
    m_thread->start();
    // The first query starts at once, so read() comes without any call from the window.
    query();
}

HistoryModel::~HistoryModel()
{
    // Setting the current flag lets a running lookup stop early, so that wait() does not sit
    // through a whole query of a large history.
    m_worker->cancelled->store(true);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void HistoryModel::setWords(const QString &words)
{
    // The same words start no new query, which would throw away rows already fetched and the
    // current answer.
    if (words == m_words)
        return;
    m_words = words;
    query();
}

void HistoryModel::sort(int column, Qt::SortOrder order)
{
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    query();
}

void HistoryModel::reload()
{
    query();
}

void HistoryModel::query()
{
    HistoryQuery::Request request;
    request.words = HistoryQuery::folded(m_words.toUtf8());
    // Maps each recorded ending word to the word the table shows, so the filter can match either.
    for (const EndingKind kind : {EndingKind::Finished, EndingKind::Stopped, EndingKind::Failed}) {
        const QString word = Endings::historyWord(kind);
        request.shownEndings.insert(word.toUtf8(), endingWord(word));
    }
    static constexpr std::array<HistoryQuery::Key, ColumnCount> keys{
        HistoryQuery::Started, HistoryQuery::Ending,  HistoryQuery::Port,    HistoryQuery::Machine,
        HistoryQuery::File,    HistoryQuery::Bytes,   HistoryQuery::Seconds, HistoryQuery::Sha256,
        HistoryQuery::Program, HistoryQuery::Device,  HistoryQuery::Message};
    request.key = m_sortColumn >= 0 && m_sortColumn < ColumnCount ? keys[size_t(m_sortColumn)] : HistoryQuery::Recorded;
    request.ascending = m_sortColumn >= 0 && m_sortOrder == Qt::AscendingOrder;
    // The query before this one is of no use any more.
    m_worker->cancelled->store(true);
    m_worker->cancelled = std::make_shared<std::atomic<bool>>(false);
    const quint64 generation = ++m_generation;
    m_reading = true;
    // Copies are captured so the lambda keeps the worker and its own flag alive even after
    // m_worker->cancelled is replaced by a later query.
    std::shared_ptr<Worker> worker = m_worker;
    std::shared_ptr<std::atomic<bool>> cancelled = m_worker->cancelled;
    QMetaObject::invokeMethod(&worker->context, [this, worker, cancelled, request, generation] {
        // Checked before and after the lookup: a job superseded while queued does no work, and one
        // superseded while running sends no reply.
        if (cancelled->load())
            return;
        QList<qint64> ids;
        const HistoryOutcome outcome = worker->query.ids(request, ids, cancelled.get());
        if (cancelled->load())
            return;
        const QString error = outcome.ok() ? QString() : FlashHistory(worker->folder).describe(outcome);
        QMetaObject::invokeMethod(this, [this, ids = std::move(ids), error, generation]() mutable {
            // The generation check catches a reply that was already queued back before a newer
            // query cancelled it.
            if (generation != m_generation)
                return;
            beginResetModel();
            m_ids = std::move(ids);
            m_error = error;
            // Pages on their way belong to the old generation and their replies will be dropped,
            // so they must be asked for again.
            m_pending.clear();
            // Rows already fetched stay cached by id and can serve the new order; the cache is
            // only cleared once it holds more than 20 pages (4000 rows).
            if (m_rows.size() > 20 * PageRows)
                m_rows.clear();
            m_reading = false;
            endResetModel();
            emit read();
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void HistoryModel::fetch(int page) const
{
    // A page is asked for once until its reply arrives, however often data() touches its rows.
    if (m_pending.contains(page))
        return;
    m_pending.insert(page);
    // Page 3 covers rows 600 to 799; mid() clips the last page at the end of the ids.
    const qsizetype from = qsizetype(page) * PageRows;
    const QList<qint64> ids = m_ids.mid(from, PageRows);
    const quint64 generation = m_generation;
    std::shared_ptr<Worker> worker = m_worker;
    // fetch() is const because data() reaches it through record(); it changes only mutable members
    // and, later, emits through this pointer.
    auto *self = const_cast<HistoryModel *>(this);
    QMetaObject::invokeMethod(&worker->context, [self, worker, ids, page, generation] {
        QHash<qint64, HistoryRecord> records;
        worker->query.records(ids, records);
        QMetaObject::invokeMethod(self, [self, records = std::move(records), page, generation]() mutable {
            // Page lookups have no cancel flag; a page from an older query is dropped here by its
            // generation.
            if (generation != self->m_generation)
                return;
            if (self->m_rows.size() > 20 * PageRows)
                self->m_rows.clear();
            self->m_rows.insert(records);
            self->m_pending.remove(page);
            const int first = page * PageRows;
            // With 450 ids, page 2 gives first 400 and last min(600, 450) - 1 = 449; the views
            // then ask for those cells again.
            const int last = std::min<int>(first + PageRows, int(self->m_ids.size())) - 1;
            if (last >= first)
                emit self->dataChanged(self->index(first, 0), self->index(last, ColumnCount - 1));
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

const HistoryRecord *HistoryModel::record(int index) const
{
    if (index < 0 || index >= m_ids.size())
        return nullptr;
    const auto at = m_rows.constFind(m_ids.at(index));
    if (at != m_rows.cend())
        return &*at;
    // A missing row asks for its page and shows empty for now; row 450 asks for page 2.
    fetch(index / PageRows);
    return nullptr;
}

QString HistoryModel::machineOf(const HistoryRecord &row)
{
    return QString::fromUtf8(HistoryQuery::machineIn(row.field(HistoryRecord::Device)));
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int column = index.column();
    // Alignment is answered before the row is looked up, so a number column is aligned even while
    // its page is on its way.
    if (role == Qt::TextAlignmentRole && (column == Bytes || column == Seconds))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    const HistoryRecord *fetched = record(index.row());
    if (!fetched)
        return {};
    return cell(*fetched, column, role);
}

QVariant HistoryModel::cell(const HistoryRecord &r, int column, int role)
{
    if (role == Qt::TextAlignmentRole && (column == Bytes || column == Seconds))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && column == Ending)
        return endingIcon(r.text(HistoryRecord::Ending));
    // CopyRole and the tooltip take the value whole: without escapes and without shortening.
    const bool whole = role == CopyRole || role == Qt::ToolTipRole;
    if (role != Qt::DisplayRole && !whole)
        return {};
    // Text as the row holds it, whole, or as shown: control characters as escapes.
    auto text = [&r, whole](HistoryRecord::Column field) {
        const QString value = r.text(field);
        return whole ? value : OutsideText::shown(value);
    };
    switch (column) {
    case When:
        return whole ? r.text(HistoryRecord::Started) : whenShown(text(HistoryRecord::Started));
    case Ending:
        // The ending is escaped in every role, the whole ones included.
        return OutsideText::shown(endingWord(r.text(HistoryRecord::Ending)));
    case Port:
        return text(HistoryRecord::Port);
    case Machine:
        return whole ? machineOf(r) : OutsideText::shown(machineOf(r));
    case File:
        return text(HistoryRecord::File);
    case Bytes:
        // Only the tooltip gets the sentence with the size; CopyRole gets the bare byte count.
        return whole && role == Qt::ToolTipRole ? WindowTexts::historyBytesOf(r.bytes(), r.size())
                                                : QString::number(r.bytes());
    case Seconds:
        // One decimal in every role: 12.345 seconds shows as "12.3".
        return QString::number(r.seconds(), 'f', 1);
    case Sha256: {
        const QString sha256 = text(HistoryRecord::Sha256);
        // A 64-character hash shows its first 12 characters and an ellipsis; one of 12 or fewer is
        // shown whole.
        return whole || sha256.size() <= ShortSha256 ? sha256 : sha256.left(ShortSha256) + QChar(0x2026);
    }
    case Program:
        return text(HistoryRecord::Program);
    case Device:
        return text(HistoryRecord::Device);
    case Message:
        // The tooltip and CopyRole keep the message's line breaks; the cell shows it on one line.
        return whole ? r.text(HistoryRecord::Message) : OutsideText::shown(oneLine(r.text(HistoryRecord::Message)));
    }
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Other roles and the vertical header are left to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= ColumnCount)
        return {};
    return header(section);
}

QString HistoryModel::header(int section)
{
    // Translated as they are asked for, in the language of the moment.
    static constexpr std::array<Texts::Text, ColumnCount> headers{
        WindowTexts::HistoryColumnWhen,    WindowTexts::HistoryColumnEnding, WindowTexts::HistoryColumnPort,
        WindowTexts::HistoryColumnMachine, WindowTexts::HistoryColumnFile,   WindowTexts::HistoryColumnBytes,
        WindowTexts::HistoryColumnSeconds, WindowTexts::HistoryColumnSha256, WindowTexts::HistoryColumnProgram,
        WindowTexts::HistoryColumnDevice,  WindowTexts::HistoryColumnMessage};
    if (section < 0 || section >= ColumnCount)
        return {};
    // toString() runs on each call, so a change of language shows at the next repaint of the
    // header.
    return headers[std::size_t(section)].toString();
}


QString HistoryModel::endingShown(const QString &recorded)
{
    // endingWord() is local to this file; this makes the same mapping available outside the model.
    return endingWord(recorded);
}
