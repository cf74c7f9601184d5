// The flash history itself: where it is, the writer thread that takes rows
// off the caller's event loop (and keeps those the database does not take
// now waiting), the reading for the command line, and the words for what
// went wrong. The database is HistoryStore; the columns and their CSV form
// are in HistoryColumns, the outside text's guard and escape in
// OutsideFields.

#include "FlashHistory.h"

#include "HistoryColumns.h"
#include "HistoryStore.h"
#include "StateFiles.h"
#include "common/Texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using Outcome = HistoryOutcome;

QString FlashHistory::filePath() const
{
    return QDir::toNativeSeparators(m_folder + QStringLiteral("/history.sqlite"));
}

struct FlashHistory::Writer
{
    QString folder;
    std::mutex mutex;
    std::condition_variable wake;  // a row to write, or the history is gone
    std::condition_variable idle;  // the rows posted so far are done
    std::deque<std::pair<quint64, HistoryRow>> rows;
    bool busy = false;
    bool closed = false;   // the history is gone: nothing more is written or said
    bool waiting = true;   // rows may wait in the folder (tried at the start)
    std::atomic<bool> givenUp{false};
    // Called with the mutex held: the tickets of one batch and their outcome.
    std::function<void(const QList<quint64> &, const Outcome &, bool kept)> report;
    std::thread thread;

    // The thread holds the writer itself, so that a thread left behind in a
    // slow disk at the end of the program still has what it works on.
    static void run(std::shared_ptr<Writer> writer)
    {
        HistoryStore store(writer->folder);
        std::unique_lock<std::mutex> lock(writer->mutex);
        for (;;) {
            const auto due = [&] { return writer->closed || !writer->rows.empty(); };
            if (writer->waiting)
                writer->wake.wait_for(lock, std::chrono::milliseconds(RetryMs), due);
            else
                writer->wake.wait(lock, due);
            if (writer->closed)
                return;
            if (writer->rows.empty() && !writer->waiting)
                continue;
            // Every row posted so far, in one transaction, after those that wait.
            QList<quint64> tickets;
            QList<HistoryRow> batch;
            while (!writer->rows.empty()) {
                tickets << writer->rows.front().first;
                batch << std::move(writer->rows.front().second);
                writer->rows.pop_front();
            }
            writer->busy = true;
            lock.unlock();
            Outcome outcome;
            if (writer->givenUp)
                outcome.problem = Outcome::Problem::GivenUp;
            else
                outcome = store.insert(batch);
            bool kept = false;
            if (!outcome.ok()) {
                // The database did not take them: they wait, when they can.
                store.close();
                const Outcome keeping = batch.isEmpty() ? Outcome() : store.keepWaiting(batch);
                kept = keeping.ok();
                if (!kept && outcome.passing())
                    outcome = keeping;
            }
            const bool waiting = store.waitingRows() > 0;
            lock.lock();
            writer->waiting = waiting;
            writer->busy = false;
            if (writer->report && !tickets.isEmpty())
                writer->report(tickets, outcome, kept);
            writer->idle.notify_all();
        }
    }
};

FlashHistory::FlashHistory(const QString &folder) : m_folder(folder) {}

FlashHistory::~FlashHistory()
{
    if (!m_writer)
        return;
    finish(ExitWaitMs);
    std::unique_lock<std::mutex> lock(m_writer->mutex);
    m_writer->closed = true;
    m_writer->givenUp = true;
    m_writer->report = nullptr;
    const bool stuck = m_writer->busy;
    lock.unlock();
    m_writer->wake.notify_all();
    // A writer stuck in the system (a disk that does not answer) is left
    // behind; it holds only its own share of the writer and ends when the
    // call returns, or with the program.
    if (stuck)
        m_writer->thread.detach();
    else
        m_writer->thread.join();
}

void FlashHistory::post(const HistoryRow &row, std::function<void(const HistoryAnswer &)> done)
{
    if (!m_writer) {
        m_writer = std::make_shared<Writer>();
        m_writer->folder = m_folder;
        m_writer->report = [this](const QList<quint64> &tickets, const Outcome &outcome, bool kept) {
            HistoryAnswer answer;
            if (!outcome.ok()) {
                answer.state = kept ? HistoryAnswer::Waiting : HistoryAnswer::Lost;
                answer.why = describe(outcome);
            }
            QMetaObject::invokeMethod(
                this,
                [this, tickets, answer] {
                    for (const quint64 ticket : tickets)
                        delivered(ticket, answer);
                },
                Qt::QueuedConnection);
        };
        m_writer->thread = std::thread(&Writer::run, m_writer);
    }
    const quint64 ticket = ++m_lastTicket;
    m_waiting.insert(ticket, std::move(done));
    {
        std::lock_guard<std::mutex> lock(m_writer->mutex);
        m_writer->rows.emplace_back(ticket, row);
    }
    m_writer->wake.notify_one();
}

void FlashHistory::delivered(quint64 ticket, const HistoryAnswer &answer)
{
    const std::function<void(const HistoryAnswer &)> done = m_waiting.take(ticket);
    if (done)
        done(answer);
}

bool FlashHistory::finish(int msecs)
{
    if (!m_writer)
        return true;
    if (m_gaveUp)
        return false;
    std::unique_lock<std::mutex> lock(m_writer->mutex);
    const bool done = m_writer->idle.wait_for(lock, std::chrono::milliseconds(msecs),
                                              [this] { return m_writer->rows.empty() && !m_writer->busy; });
    if (!done) {
        m_gaveUp = true;
        m_givenUpReason = Texts::historyTooSlow(msecs / 1000);
        m_writer->givenUp = true;
    }
    lock.unlock();
    // What the writer answered is told now: the loop may not run again.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return done;
}

bool FlashHistory::append(const HistoryRow &row, QString *error) const
{
    HistoryStore store(m_folder);
    const Outcome outcome = store.insert({row});
    if (!outcome.ok() && error)
        *error = describe(outcome);
    return outcome.ok();
}

int FlashHistory::waitingRows() const
{
    return HistoryStore(m_folder).waitingRows();
}

QList<HistoryRow> FlashHistory::rows(QString *error) const
{
    return lastRows(std::numeric_limits<int>::max(), error);
}

QList<HistoryRow> FlashHistory::lastRows(int count, QString *error, bool *more) const
{
    QList<HistoryRow> rows;
    const HistorySpan span = lastRowsSpan(count, error);
    if (more)
        *more = span.more;
    readSpan(span, [&rows](const HistoryRecord &record) { rows << record.row(); }, error);
    return rows;
}

HistorySpan FlashHistory::lastRowsSpan(int count, QString *error) const
{
    HistoryStore store(m_folder);
    // Rows that wait go in first, where they can; reading goes on anyway.
    if (store.waitingRows() > 0)
        store.insert({});
    HistorySpan span;
    const Outcome outcome = store.lastRowsSpan(count, span);
    if (!outcome.ok() && error)
        *error = describe(outcome);
    return span;
}

bool FlashHistory::readSpan(const HistorySpan &span, const std::function<void(const HistoryRecord &)> &take,
                            QString *error) const
{
    HistoryStore store(m_folder);
    const Outcome outcome = store.readSpan(span, take);
    if (!outcome.ok() && error)
        *error = describe(outcome);
    return outcome.ok();
}

QByteArray FlashHistory::csvOf(const HistoryRecord &record)
{
    return HistoryColumns::recordOf(record.row());
}

QString FlashHistory::describe(const Outcome &outcome) const
{
    QString why;
    switch (outcome.problem) {
    case Outcome::Problem::None:
        return {};
    case Outcome::Problem::Folder:
        return Texts::historyFolderNotMade(QDir::toNativeSeparators(m_folder), StateFiles::systemError(outcome.error));
    case Outcome::Problem::File:
        why = StateFiles::systemError(outcome.error);
        break;
    case Outcome::Problem::Link:
        why = Texts::HistoryIsLink;
        break;
    case Outcome::Problem::NotRegular:
        why = Texts::HistoryNotRegularFile;
        break;
    case Outcome::Problem::OtherOwner:
        why = Texts::historyOfAnotherUser(outcome.owner);
        break;
    case Outcome::Problem::Locked:
        why = Texts::HistoryHeld;
        break;
    case Outcome::Problem::Full:
        why = Texts::HistoryDiskFull;
        break;
    case Outcome::Problem::ReadOnly:
        why = Texts::HistoryReadOnly;
        break;
    case Outcome::Problem::Database:
        why = outcome.detail;
        break;
    case Outcome::Problem::GivenUp:
        why = Texts::historyTooSlow(ExitWaitMs / 1000);
        break;
    }
    return outcome.file.isEmpty() ? why : QStringLiteral("%1: %2").arg(outcome.file, why);
}
