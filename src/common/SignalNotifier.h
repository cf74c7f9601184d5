#pragma once
// Signals (Ctrl+C, SIGTERM, a closed terminal) as events of the event loop.
// A signal handler may do next to nothing: it writes the signal's number
// into a pipe, and a socket notifier reads it on the loop, where the
// program can stop a transfer, write its history row and release its port.
// One notifier at a time; while it lives, its signals no longer end the
// program by themselves, and each restart an interrupted system call.

#include <QObject>
#include <QSocketNotifier>

#include <initializer_list>
#include <memory>
#include <vector>

class SignalNotifier : public QObject
{
    Q_OBJECT
public:
    explicit SignalNotifier(std::initializer_list<int> numbers, QObject *parent = nullptr);
    // Puts back what the signals did before.
    ~SignalNotifier() override;
    SignalNotifier(const SignalNotifier &) = delete;
    SignalNotifier &operator=(const SignalNotifier &) = delete;

    // False when the pipe could not be made: then no signal is handled.
    bool listening() const { return m_notifier != nullptr; }

signals:
    void received(int number);

private:
    void readPipe();

    struct Previous;
    std::vector<std::unique_ptr<Previous>> m_previous;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
