// The console's control events as signals: Ctrl+C and Ctrl+Break as SIGINT;
// the console window closed, the user logging off and the computer shutting
// down as SIGTERM. Windows calls the handler in a thread of its own and
// ends the program once it returns from one of the last three, so for those
// it waits, a few seconds at most, until the program has stopped its
// transfers and let this notifier go.

#include "SignalNotifier.h"

#include <QMetaObject>
#include <QPointer>

#include <csignal>
#include <windows.h>

namespace {

// The notifier that hears the events; only touched under `guard`.
CRITICAL_SECTION guard;
bool guardMade = false;
QPointer<SignalNotifier> listener;
HANDLE programEnded = nullptr;  // set when the notifier goes

// Windows ends the program this long after a close, a log-off or a shutdown
// event at the latest; the handler gives the program nearly all of it.
constexpr DWORD EndingWaitMs = 4500;

BOOL WINAPI onControl(DWORD event)
{
    const bool ending = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    const int number = ending ? SIGTERM : SIGINT;
    ::EnterCriticalSection(&guard);
    SignalNotifier *target = listener.data();
    if (target)
        QMetaObject::invokeMethod(target, [target, number] { emit target->received(number); }, Qt::QueuedConnection);
    ::LeaveCriticalSection(&guard);
    if (!target)
        return FALSE;  // nobody listens: the default handling ends the program
    if (ending)
        ::WaitForSingleObject(programEnded, EndingWaitMs);
    return TRUE;
}

}  // namespace

const int SignalNotifier::Interrupt = SIGINT;
const int SignalNotifier::Terminate = SIGTERM;
const int SignalNotifier::HangUp = -1;
const int SignalNotifier::Resize = -2;

struct SignalNotifier::Platform
{
    bool installed = false;
};

SignalNotifier::SignalNotifier(std::initializer_list<int>, QObject *parent)
    : QObject(parent)
    , m_platform(std::make_unique<Platform>())
{
    if (!guardMade) {
        ::InitializeCriticalSection(&guard);
        guardMade = true;
    }
    if (!programEnded)
        programEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::EnterCriticalSection(&guard);
    listener = this;
    ::ResetEvent(programEnded);
    ::LeaveCriticalSection(&guard);
    m_platform->installed = programEnded && ::SetConsoleCtrlHandler(onControl, TRUE);
}

SignalNotifier::~SignalNotifier()
{
    if (m_platform->installed)
        ::SetConsoleCtrlHandler(onControl, FALSE);
    ::EnterCriticalSection(&guard);
    listener = nullptr;
    ::LeaveCriticalSection(&guard);
    if (programEnded)
        ::SetEvent(programEnded);
}

bool SignalNotifier::listening() const
{
    return m_platform->installed;
}
