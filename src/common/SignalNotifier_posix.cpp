/*
 * Turns the listed signals into received() emissions on the event loop. Each signal's handler
 * writes its number as one byte into a process-wide pipe. A socket notifier on the read end wakes
 * the loop, and its slot drains the pipe. The constructor saves each signal's previous action, and
 * the destructor restores them.
 */
#include "SignalNotifier.h"

#include "common/NonBlockingPipe.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include <vector>

namespace {
// Made once and never closed, so a later notifier reuses the same pipe.
int signalPipe[2] = {-1, -1};

// Each signal goes into the pipe as its number.
void onSignal(int number)
{
    // write() may change errno under the interrupted code, so it is put back.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}
}  // namespace

const int SignalNotifier::Interrupt = SIGINT;
const int SignalNotifier::Terminate = SIGTERM;
const int SignalNotifier::HangUp = SIGHUP;
const int SignalNotifier::Resize = SIGWINCH;

struct SignalNotifier::Platform
{
    struct Previous
    {
        int number = 0;
        struct sigaction action {};
    };
    std::vector<Previous> previous;
    std::unique_ptr<QSocketNotifier> notifier;
};

SignalNotifier::SignalNotifier(std::initializer_list<int> numbers, QObject *parent)
    : QObject(parent)
    , m_platform(std::make_unique<Platform>())
{
    if (signalPipe[0] < 0 && !openNonBlockingPipe(signalPipe))
        return;
    m_platform->notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(m_platform->notifier.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        ssize_t n = 0;
        // Reads until the pipe is empty, so every signal since the last wake-up is emitted, one
        // per byte.
        while ((n = ::read(signalPipe[0], bytes, sizeof bytes)) > 0)
            for (ssize_t i = 0; i < n; ++i)
                emit received(bytes[i]);
    });
    for (const int number : numbers) {
        Platform::Previous previous;
        previous.number = number;
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // Only actions that were replaced are remembered, so the destructor restores just those.
        if (::sigaction(number, &action, &previous.action) == 0)
            m_platform->previous.push_back(previous);
    }
}

SignalNotifier::~SignalNotifier()
{
    for (const auto &previous : m_platform->previous)
        ::sigaction(previous.number, &previous.action, nullptr);
}

bool SignalNotifier::listening() const
{
    // False only when the pipe could not be made; a signal whose sigaction() failed still leaves
    // this true.
    return m_platform->notifier != nullptr;
}
