// The flash history itself: where it is, and the writer thread that takes
// rows off the caller's event loop. The columns and their CSV form are in
// HistoryColumns, the outside text's guard and escape in OutsideFields, the
// file's safe writing in HistoryFile and the reading back in HistoryReader.

#include "FlashHistory.h"

#include "HistoryColumns.h"
#include "HistoryFile.h"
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

namespace {

using Outcome = HistoryOutcome;
using HistoryColumns::recordOf;
using HistoryFile::describe;
using HistoryFile::writeRecord;

}  // namespace

// The default folder is each system's own (HistoryFile_unix.cpp,
// HistoryFile_win.cpp).

QString FlashHistory::filePath() const
{
    return QDir::toNativeSeparators(m_folder + QStringLiteral("/history.csv"));
}

struct FlashHistory::Writer
{
    QString folder;
    QString file;
    QByteArray header;
    std::mutex mutex;
    std::condition_variable wake;  // a row to write, or the history is gone
    std::condition_variable idle;  // the rows posted so far are done
    std::deque<std::pair<quint64, QByteArray>> rows;
    bool busy = false;
    bool closed = false;  // the history is gone: nothing more is written or said
    std::atomic<bool> givenUp{false};
    std::atomic<bool> waitingForLock{false};  // another program holds the file's lock
    std::function<void(quint64, const Outcome &)> report;  // called with the mutex held
    std::thread thread;

    // The thread holds the writer itself, so that a thread left behind in a
    // slow fsync() at the end of the program still has what it works on.
    static void run(std::shared_ptr<Writer> writer)
    {
        std::unique_lock<std::mutex> lock(writer->mutex);
        for (;;) {
            writer->wake.wait(lock, [&] { return writer->closed || !writer->rows.empty(); });
            if (writer->closed)
                return;
            const auto [ticket, record] = std::move(writer->rows.front());
            writer->rows.pop_front();
            writer->busy = true;
            lock.unlock();
            const Outcome outcome = writeRecord(writer->folder, writer->file, writer->header, record, &writer->givenUp,
                                                &writer->waitingForLock);
            lock.lock();
            writer->busy = false;
            if (writer->report)
                writer->report(ticket, outcome);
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

void FlashHistory::post(const HistoryRow &row, std::function<void(bool, const QString &)> done)
{
    if (!m_writer) {
        m_writer = std::make_shared<Writer>();
        m_writer->folder = m_folder;
        m_writer->file = filePath();
        m_writer->header = csvRecord(Columns);
        m_writer->report = [this](quint64 ticket, const Outcome &outcome) {
            QMetaObject::invokeMethod(this, [this, ticket, outcome] { delivered(ticket, outcome); },
                                      Qt::QueuedConnection);
        };
        m_writer->thread = std::thread(&Writer::run, m_writer);
    }
    const quint64 ticket = ++m_lastTicket;
    m_waiting.insert(ticket, std::move(done));
    {
        std::lock_guard<std::mutex> lock(m_writer->mutex);
        m_writer->rows.emplace_back(ticket, recordOf(row));
    }
    m_writer->wake.notify_one();
}

void FlashHistory::delivered(quint64 ticket, const Outcome &outcome)
{
    const std::function<void(bool, const QString &)> done = m_waiting.take(ticket);
    if (done)
        done(outcome.problem == Outcome::Problem::None, describe(outcome, m_folder));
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
        m_givenUpReason = m_writer->waitingForLock ? Texts::historyLocked(msecs / 1000)
                                                   : Texts::historyTooSlow(msecs / 1000);
        m_writer->givenUp = true;
    }
    lock.unlock();
    // What the writer answered is told now: the loop may not run again.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return done;
}

bool FlashHistory::append(const HistoryRow &row, QString *error) const
{
    const Outcome outcome = writeRecord(m_folder, filePath(), csvRecord(Columns), recordOf(row), nullptr);
    if (outcome.problem != Outcome::Problem::None && error)
        *error = describe(outcome, m_folder);
    return outcome.problem == Outcome::Problem::None;
}
