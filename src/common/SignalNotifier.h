#pragma once
// Signals (Ctrl+C, SIGTERM, a closed terminal) as events of the event loop,
// where the program can stop a transfer, write its history row and release
// its port. On Unix a signal handler writes the signal's number into a
// pipe that a socket notifier reads (SignalNotifier_posix.cpp); on Windows
// the console's control events arrive as SIGINT and SIGTERM
// (SignalNotifier_win.cpp). One notifier at a time; while it lives, its
// signals no longer end the program by themselves.

#include <QObject>

#include <initializer_list>
#include <memory>

class SignalNotifier : public QObject
{
    Q_OBJECT
public:
    explicit SignalNotifier(std::initializer_list<int> numbers, QObject *parent = nullptr);
    // Puts back what the signals did before.
    ~SignalNotifier() override;
    SignalNotifier(const SignalNotifier &) = delete;
    SignalNotifier &operator=(const SignalNotifier &) = delete;

    // The signals by what they mean, as this system numbers them. Where
    // the system has no such signal (Windows: a closed terminal, a resized
    // one) the number is one that never arrives.
    static const int Interrupt;  // Ctrl+C
    static const int Terminate;  // asked to end
    static const int HangUp;     // the terminal was closed
    static const int Resize;     // the terminal changed its size

    // False when the notifier could not be set up: then no signal is handled.
    bool listening() const;

signals:
    void received(int number);

private:
    struct Platform;
    std::unique_ptr<Platform> m_platform;
};
