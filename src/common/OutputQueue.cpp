// The queues, the same on every system: what waits for which output, what
// is left out when a reader lags, and the end of the program. The calls
// that reach an output are each system's own (OutputQueue_posix.cpp,
// OutputQueue_win.cpp).

#include "OutputQueue.h"

#include <cstdlib>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Every queue, by the file it reaches. Made once and never deleted: Qt may
// still report a warning while the program's static objects go away.
struct Registry
{
    std::mutex mutex;
    std::map<std::pair<quint64, quint64>, OutputQueue *> queues;
    std::vector<OutputQueue *> all;
};

Registry &registry()
{
    static auto *const r = new Registry;
    return *r;
}

}  // namespace

OutputQueue &OutputQueue::of(int fd)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    FileKey key;
    if (!identify(fd, key)) {
        // No such output (it was closed before the program started).
        static auto *const closed = [] {
            auto *q = new OutputQueue;
            q->m_open = false;
            return q;
        }();
        return *closed;
    }
    OutputQueue *&queue = r.queues[key];
    if (!queue) {
        queue = new OutputQueue;
        r.all.push_back(queue);
        std::thread(&OutputQueue::run, queue).detach();
    }
    return *queue;
}

bool OutputQueue::put(int fd, QByteArray bytes, Kind kind, int instead, Form form)
{
    std::lock_guard lock(m_mutex);
    if (!m_open)
        return false;
    if (kind == Kind::Redraw && !m_items.empty() && m_items.back().kind == Kind::Redraw && m_items.back().fd == fd) {
        // The redraw still waiting was never seen: only the newest counts.
        m_waitingBytes += bytes.size() - m_items.back().bytes.size();
        m_items.back().bytes = std::move(bytes);
        return true;
    }
    if (kind == Kind::Progress && m_waitingBytes >= LagBytes)
        return false;
    if (m_waitingBytes + bytes.size() > MostBytes)
        return false;
    m_waitingBytes += bytes.size();
    m_items.push_back({fd, std::move(bytes), kind, instead, form});
    m_wake.notify_one();
    return true;
}

bool OutputQueue::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

void OutputQueue::close()
{
    std::lock_guard lock(m_mutex);
    m_open = false;
    m_items.clear();
    m_waitingBytes = 0;
    if (drained())
        m_drained.notify_all();
}

void OutputQueue::run()
{
    // Signals belong to the main thread, whose loop acts on them.
    keepSignalsAway();

    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_items.empty(); });
        Item item = std::move(m_items.front());
        m_items.pop_front();
        m_waitingBytes -= item.bytes.size();
        m_writing = true;
        lock.unlock();
        const bool written = writeAll(item.fd, item.bytes, item.form);
        lock.lock();
        if (!written) {
            // The output is gone: messages that have another output go
            // there (still counted as being written, so that a flush waits
            // for them to arrive in their new queue).
            m_open = false;
            std::deque<Item> lost;
            lost.swap(m_items);
            lost.push_front(std::move(item));
            m_waitingBytes = 0;
            lock.unlock();
            for (Item &message : lost) {
                if (message.kind != Kind::Message || message.instead < 0)
                    continue;
                OutputQueue &other = of(message.instead);
                if (&other != this)
                    other.put(message.instead, std::move(message.bytes), Kind::Message, -1, message.form);
            }
            lock.lock();
        }
        m_writing = false;
        if (drained())
            m_drained.notify_all();
    }
}

bool OutputQueue::flushAll(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A queue whose output went away hands its messages to another one
    // (which may be new), so the round is repeated until no queue had to
    // be waited for.
    for (bool waited = true; waited;) {
        waited = false;
        std::vector<OutputQueue *> queues;
        {
            Registry &r = registry();
            std::lock_guard lock(r.mutex);
            queues = r.all;
        }
        for (OutputQueue *queue : queues) {
            std::unique_lock lock(queue->m_mutex);
            if (queue->drained())
                continue;
            waited = true;
            if (!queue->m_drained.wait_until(lock, deadline, [queue] { return queue->drained(); }))
                return false;
        }
    }
    return true;
}

void OutputQueue::print(int fd, const QString &text)
{
    of(fd).put(fd, encoded(text), Kind::Message);
    flushAll(std::chrono::seconds(2));
}

void OutputQueue::finishOrExit(int status)
{
    if (flushAll(std::chrono::seconds(2)))
        return;
    // A writer still waits for its reader: end here, without the exit
    // handlers that could wait on that output too. (On Windows too the
    // process ends at once: its threads go, a writer's WriteFile() with
    // them.)
    std::_Exit(status);
}

void OutputQueue::takeQtMessages()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        QByteArray line = encoded(qFormatLogMessage(type, context, text)) + '\n';
        constexpr int standardError = 2;
        OutputQueue::of(standardError).put(standardError, std::move(line), Kind::Message);
        // Qt ends the program after a fatal message: say it first, if the
        // reader takes it in time.
        if (type == QtFatalMsg)
            flushAll(std::chrono::seconds(2));
    });
}
