// Windows has no signals for a lost terminal or reader (a failed write says
// it), always has a display for a window, and no D-Bus: accessibility goes
// through UI Automation, which asks no bus. Its arguments come from the wide
// command line; a window program has no console of its own and borrows the
// one it was started from only to answer what was asked there.

#include "Startup.h"

#include <QString>

#include <utility>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace {

// An output descriptor of the C runtime that leads somewhere: a console, a
// pipe or a file. A program without a console starts with none.
bool usable(int fd)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && handle != reinterpret_cast<HANDLE>(-2)
        && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Points the descriptor `fd` (and the standard handle `which`) at the
// console this process is attached to.
void toConsole(int fd, DWORD which)
{
    const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return;
    const int opened = ::_open_osfhandle(reinterpret_cast<intptr_t>(console), _O_BINARY);
    if (opened < 0) {
        ::CloseHandle(console);
        return;
    }
    if (opened != fd) {
        ::_dup2(opened, fd);
        ::_close(opened);
    }
    ::SetStdHandle(which, reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
}

}  // namespace

namespace Startup {

QByteArrayList arguments(int argc, char *argv[])
{
    QByteArrayList given;
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide) {
        for (int i = 0; i < count; ++i)
            given << QString::fromWCharArray(wide[i]).toUtf8();
        ::LocalFree(wide);
        return given;
    }
    // Windows could not split its own command line (no memory): argv is
    // all there is.
    for (int i = 0; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]).toUtf8();
    return given;
}

void leaveConsoleAlone()
{
    for (const auto &[fd, which] : {std::pair<int, DWORD>{1, STD_OUTPUT_HANDLE}, {2, STD_ERROR_HANDLE}}) {
        DWORD mode = 0;
        if (!usable(fd) || !::GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), &mode))
            continue;
        ::_close(fd);
        ::SetStdHandle(which, nullptr);
    }
}

bool reachStartingConsole()
{
    // Outputs given by whoever started the program (a pipe, a file) stay as
    // they are; those missing lead to the starting console, if any.
    static const bool reached = [] {
        if (!usable(1) || !usable(2)) {
            if (::GetConsoleWindow() != nullptr || ::AttachConsole(ATTACH_PARENT_PROCESS)) {
                if (!usable(1))
                    toConsole(1, STD_OUTPUT_HANDLE);
                if (!usable(2))
                    toConsole(2, STD_ERROR_HANDLE);
            }
        }
        return usable(1) || usable(2);
    }();
    return reached;
}

void ignoreLostOutput() {}

void surviveTheTerminal() {}

bool graphicalSessionMissing(int, char *[])
{
    return false;
}

QString hideSessionBusThatDoesNotAnswerQt(int)
{
    return {};
}

void whenSessionBusAnswers(const QString &, int, QObject *, std::function<void()>) {}

void exitNowIfBusesConnecting(int) {}

}  // namespace Startup
