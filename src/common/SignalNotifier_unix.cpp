/*
 * Same pipe-and-notifier scheme, with the pipe made by pipe2(), the draining done in readPipe(),
 * and each previous action kept on the heap.
 */
#include "SignalNotifier.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

// Each signal goes into the pipe as its number.
void onSignal(int number)
{
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}
}  // namespace

struct SignalNotifier::Previous
{
    int number = 0;
    struct sigaction action {};
};

SignalNotifier::SignalNotifier(std::initializer_list<int> numbers, QObject *parent)
    : QObject(parent)
{
    // Close-on-exec keeps the pipe out of started programs; non-blocking lets a full pipe drop a
    // byte instead of hanging the handler.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SignalNotifier::readPipe);
    for (const int number : numbers) {
        auto previous = std::make_unique<Previous>();
        previous->number = number;
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // Remembered only when installed, for the destructor to restore.
        if (::sigaction(number, &action, &previous->action) == 0)
            m_previous.push_back(std::move(previous));
    }
}

SignalNotifier::~SignalNotifier()
{
    for (const auto &previous : m_previous)
        ::sigaction(previous->number, &previous->action, nullptr);
}

void SignalNotifier::readPipe()
{
    char bytes[16];
    ssize_t n = 0;
    // Drains until read() finds the pipe empty, emitting each byte as a signal number.
    while ((n = ::read(signalPipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            emit received(bytes[i]);
}
