#include "UsbCalls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The driver's thread rings the loop with this event. Qt deletes a posted
// event once it has been delivered, or when its receiver goes; its memory
// then goes back to a list here and carries the next ring, so that ringing
// allocates nothing once the first rings have been made.
class Ring : public QEvent
{
public:
    Ring()
        : QEvent(type())
    {
    }
    static QEvent::Type type()
    {
        static const QEvent::Type registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    static void *operator new(std::size_t size);
    static void operator delete(void *memory);
};

struct FreeRings
{
    std::mutex mutex;
    void *first = nullptr;  // each free block holds the next one's address
};

FreeRings &freeRings()
{
    // Never freed: a ring may be deleted as the program ends.
    static FreeRings *rings = new FreeRings;
    return *rings;
}

void *Ring::operator new(std::size_t size)
{
    FreeRings &rings = freeRings();
    {
        std::lock_guard<std::mutex> lock(rings.mutex);
        if (void *memory = rings.first) {
            rings.first = *static_cast<void **>(memory);
            return memory;
        }
    }
    return ::operator new(std::max(size, sizeof(void *)));
}

void Ring::operator delete(void *memory)
{
    if (!memory)
        return;
    FreeRings &rings = freeRings();
    std::lock_guard<std::mutex> lock(rings.mutex);
    *static_cast<void **>(memory) = rings.first;
    rings.first = memory;
}

}  // namespace

struct UsbCalls::Shared
{
    struct Call
    {
        std::function<void()> call;
        std::function<void()> report;
        quint64 number = 0;  // its place among the calls handed over
    };
    struct Repeated
    {
        std::function<void()> call;
        std::function<void()> report;
    };
    // A call that has run, whose report is still to be told.
    struct Ran
    {
        std::function<void()> report;
        std::shared_ptr<Repeated> repeated;  // or the repeated call's
    };

    std::mutex mutex;
    std::condition_variable wake;  // a call was handed over, or the end came
    std::condition_variable done;  // a call has run
    std::deque<Call> calls;
    std::shared_ptr<Repeated> repeated;         // what repeat() hands over
    std::shared_ptr<Repeated> repeatedWaiting;  // handed over, not yet taken
    std::atomic<bool> repeatedHandedOver{false};  // the same, looked at without the lock
    quint64 repeatedNumber = 0;
    std::vector<Ran> reports;  // in the order the calls ran
    bool rung = false;         // the loop has been rung for the reports there
    bool running = false;      // a call runs now
    quint64 handedOver = 0;    // calls handed over so far
    quint64 taken = 0;         // calls the thread has taken, the one running included
    quint64 givenUp = 0;       // the calls up to this one are not waited for at the end
    bool ending = false;
    QObject *doorbell = nullptr;  // null once the owner is gone
    std::thread thread;

    bool idle() const { return calls.empty() && !repeatedWaiting && !running; }
    // Nothing left to wait for at the end: idle, or in a call given up.
    bool settled() const { return idle() || (running && taken <= givenUp); }

    void startThread(const std::shared_ptr<Shared> &self)
    {
        // The thread starts with the first call: an engine that only ever
        // uses a serial port has none.
        if (!thread.joinable())
            thread = std::thread([self] { self->serve(); });
    }

    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return ending || !calls.empty() || repeatedWaiting; });
            std::function<void()> call;
            std::function<void()> report;
            std::shared_ptr<Repeated> repeat;
            if (repeatedWaiting && (calls.empty() || repeatedNumber < calls.front().number)) {
                repeat = std::move(repeatedWaiting);
                repeatedWaiting.reset();
                repeatedHandedOver.store(false, std::memory_order_relaxed);
            } else if (!calls.empty()) {
                call = std::move(calls.front().call);
                report = std::move(calls.front().report);
                calls.pop_front();
            } else {
                return;  // ending, with nothing left to do
            }
            running = true;
            ++taken;
            lock.unlock();
            if (repeat)
                repeat->call();
            else
                call();
            lock.lock();
            running = false;
            const bool wasRepeated = bool(repeat);
            // Rung under the lock: the owner forgets the doorbell under the
            // same lock before the doorbell goes away.
            if (doorbell && (repeat ? bool(repeat->report) : bool(report))) {
                reports.push_back(Ran{std::move(report), std::move(repeat)});
                if (!rung) {
                    rung = true;
                    QCoreApplication::postEvent(doorbell, new Ring);
                }
            }
            done.notify_all();
            if (wasRepeated && !ending) {
                lock.unlock();
                lookForTheNextRepeat();
                lock.lock();
            }
        }
    }

    // The loop hands the next chunk over some 10 to 20 microseconds after
    // its report: looking for it that long spares this thread a sleep and
    // the loop a wake-up of it per chunk. Past the limit (Stop, the last
    // chunk, a loop busy elsewhere or waiting for a processor) the thread
    // sleeps until it is woken. Short, and without giving the processor
    // away between looks: on a busy machine a longer look that yields took
    // processor time from the loop and slowed other machines down.
    void lookForTheNextRepeat() const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(RepeatLookUs);
        while (!repeatedHandedOver.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until) {
        }
    }
    static constexpr int RepeatLookUs = 50;
};

// Tells the reports of the calls that have run, on the receiver's thread.
class UsbCalls::Doorbell : public QObject
{
public:
    explicit Doorbell(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }

    bool event(QEvent *e) override
    {
        if (e->type() != Ring::type())
            return QObject::event(e);
        const QPointer<Doorbell> alive(this);
        // Only the reports there now: what the driver's thread told the
        // loop by other events (a step of the chip, such as "closed") comes
        // before the reports of its later calls, so a report that comes
        // while these are told waits for a ring of its own, behind those
        // events.
        std::size_t there = 0;
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            there = m_shared->reports.size();
        }
        for (; there > 0; --there) {
            Shared::Ran next;
            {
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                if (m_shared->reports.empty())
                    return true;  // told meanwhile, in a dialog's own loop
                next = std::move(m_shared->reports.front());
                m_shared->reports.erase(m_shared->reports.begin());
                // A report may wait in a dialog's own loop: what runs
                // meanwhile rings again.
                if (m_shared->reports.empty())
                    m_shared->rung = false;
                else if (there == 1)
                    QCoreApplication::postEvent(this, new Ring);  // for those that came meanwhile
            }
            if (next.repeated)
                next.repeated->report();
            else
                next.report();
            if (!alive)
                return true;  // the report ended the owner
        }
        return true;
    }

private:
    std::shared_ptr<Shared> m_shared;
};

UsbCalls::UsbCalls(QObject *receiver)
    : m_shared(std::make_shared<Shared>())
    , m_doorbell(std::make_unique<Doorbell>(m_shared))
{
    if (receiver && receiver->thread() != m_doorbell->thread())
        m_doorbell->moveToThread(receiver->thread());
    m_shared->reports.reserve(4);
    m_shared->doorbell = m_doorbell.get();
}

UsbCalls::~UsbCalls()
{
    Shared &shared = *m_shared;
    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.doorbell = nullptr;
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
    m_shared->calls.push_back({std::move(call), std::move(report), ++m_shared->handedOver});
    m_shared->startThread(m_shared);
    m_shared->wake.notify_one();
}

void UsbCalls::setRepeated(std::function<void()> call, std::function<void()> report)
{
    auto repeated = std::make_shared<Shared::Repeated>(Shared::Repeated{std::move(call), std::move(report)});
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->repeated = std::move(repeated);
}

void UsbCalls::repeat()
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    Q_ASSERT(m_shared->repeated && !m_shared->repeatedWaiting);
    m_shared->repeatedWaiting = m_shared->repeated;
    m_shared->repeatedNumber = ++m_shared->handedOver;
    m_shared->repeatedHandedOver.store(true, std::memory_order_release);
    m_shared->startThread(m_shared);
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
