// The console's control events as signals: Ctrl+C and Ctrl+Break as SIGINT;
// the console window closed, the user logging off and the computer shutting
// down as SIGTERM. Windows calls the handler in a thread of its own and
// ends the program once it returns from one of the last three, so for those
// it hands the event to the event loop and waits, a few seconds at most,
// until the program has stopped its transfers, recorded their endings and
// let this notifier go.
//
// A program that loads user32.dll (Qt does) is told of a log-off or a
// shutdown not by the console handler but by WM_QUERYENDSESSION and
// WM_ENDSESSION, which go to top-level windows only (Qt's own event window
// is a message-only one). So a hidden top-level window, with a thread and
// message loop of its own, hears those and answers WM_ENDSESSION as the
// handler answers a shutdown: Windows ends the program once it returns.

#include "SignalNotifier.h"

#include <QMetaObject>
#include <QPointer>

#include <csignal>
#include <thread>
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

// Hands `number` to the listener's loop; false when nobody listens.
bool handOver(int number)
{
    ::EnterCriticalSection(&guard);
    SignalNotifier *target = listener.data();
    if (target)
        QMetaObject::invokeMethod(target, [target, number] { emit target->received(number); }, Qt::QueuedConnection);
    ::LeaveCriticalSection(&guard);
    return target != nullptr;
}

BOOL WINAPI onControl(DWORD event)
{
    const bool ending = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    if (!handOver(ending ? SIGTERM : SIGINT))
        return FALSE;  // nobody listens: the default handling ends the program
    if (ending)
        ::WaitForSingleObject(programEnded, EndingWaitMs);
    return TRUE;
}

constexpr wchar_t SessionWindowClass[] = L"FlashFirmwareSessionEnd";

LRESULT CALLBACK sessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE;  // the session may end: the transfer is stopped then
    case WM_ENDSESSION:
        if (wParam && handOver(SIGTERM))
            ::WaitForSingleObject(programEnded, EndingWaitMs);
        return 0;
    case WM_CLOSE:
        ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

const int SignalNotifier::Interrupt = SIGINT;
const int SignalNotifier::Terminate = SIGTERM;
const int SignalNotifier::HangUp = -1;
const int SignalNotifier::Resize = -2;

struct SignalNotifier::Platform
{
    bool installed = false;
    std::thread sessionThread;
    HWND sessionWindow = nullptr;  // written by sessionThread before `windowMade` is set
    HANDLE windowMade = nullptr;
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

    m_platform->windowMade = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_platform->windowMade)
        return;
    Platform *platform = m_platform.get();
    m_platform->sessionThread = std::thread([platform] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = sessionWindowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = SessionWindowClass;
        ::RegisterClassW(&windowClass);  // fails harmlessly when registered before
        // Top-level (not message-only) and never shown.
        platform->sessionWindow = ::CreateWindowExW(0, SessionWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                                    nullptr, windowClass.hInstance, nullptr);
        ::SetEvent(platform->windowMade);
        if (!platform->sessionWindow)
            return;
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    });
    ::WaitForSingleObject(m_platform->windowMade, INFINITE);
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
    if (m_platform->sessionThread.joinable()) {
        if (m_platform->sessionWindow)
            ::PostMessageW(m_platform->sessionWindow, WM_CLOSE, 0, 0);
        m_platform->sessionThread.join();
    }
    if (m_platform->windowMade)
        ::CloseHandle(m_platform->windowMade);
}

bool SignalNotifier::listening() const
{
    return m_platform->installed;
}
