#include "UsbCalls.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct UsbCalls::Shared
{
    struct Call
    {
        std::function<void()> call;
        std::function<void()> report;
    };

    std::mutex mutex;
    std::condition_variable wake;  // a call was handed over, or the end came
    std::condition_variable done;  // a call has run
    std::deque<Call> calls;
    bool running = false;  // a call runs now
    quint64 handedOver = 0;  // calls handed over so far
    quint64 taken = 0;       // calls the thread has taken, the one running included
    quint64 givenUp = 0;     // the calls up to this one are not waited for at the end
    bool ending = false;
    QObject *receiver = nullptr;  // null once the owner is gone
    std::thread thread;

    bool idle() const { return calls.empty() && !running; }
    // Nothing left to wait for at the end: idle, or in a call given up.
    bool settled() const { return idle() || (running && taken <= givenUp); }

    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return ending || !calls.empty(); });
            if (calls.empty())
                return;  // ending, with nothing left to do
            Call next = std::move(calls.front());
            calls.pop_front();
            running = true;
            ++taken;
            lock.unlock();
            next.call();
            lock.lock();
            running = false;
            // Posted under the lock: the owner forgets the receiver under
            // the same lock before the receiver goes away.
            if (receiver && next.report)
                QMetaObject::invokeMethod(receiver, std::move(next.report), Qt::QueuedConnection);
            done.notify_all();
        }
    }
};

UsbCalls::UsbCalls(QObject *receiver)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = receiver;
}

UsbCalls::~UsbCalls()
{
    Shared &shared = *m_shared;
    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.receiver = nullptr;
    shared.ending = true;
    shared.wake.notify_all();
    if (!shared.thread.joinable())
        return;
    if (shared.done.wait_for(lock, std::chrono::milliseconds(EndWaitMs), [&] { return shared.settled(); })
        && shared.idle()) {
        lock.unlock();
        shared.thread.join();
        return;
    }
    // Stuck inside the driver: the thread is left to return from it in its
    // own time and run what waits behind it (a close), without reports.
    // It keeps what it shares; the calls hold what they touch.
    shared.thread.detach();
}

void UsbCalls::run(std::function<void()> call, std::function<void()> report)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->calls.push_back({std::move(call), std::move(report)});
    ++m_shared->handedOver;
    if (!m_shared->thread.joinable()) {
        // The thread starts with the first call: an engine that only ever
        // uses a serial port has none.
        std::shared_ptr<Shared> shared = m_shared;
        m_shared->thread = std::thread([shared] { shared->serve(); });
    }
    m_shared->wake.notify_one();
}

bool UsbCalls::busy() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return !m_shared->idle();
}

void UsbCalls::giveUp()
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->givenUp = m_shared->handedOver;
}
