// A terminal on Windows is a console: GetConsoleMode() on the descriptor's
// HANDLE tells one, GetConsoleScreenBufferInfo() its width. A line drawn
// over again in place takes escape sequences, so the console must take
// them (ENABLE_VIRTUAL_TERMINAL_PROCESSING, which older consoles refuse);
// one that does not gets plain lines, as a pipe does.

#include "Output.h"

#include <io.h>
#include <windows.h>

namespace Cli {

namespace {

HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

}  // namespace

bool Output::reachesTerminal(int fd)
{
    DWORD mode = 0;
    return ::GetConsoleMode(handleOf(fd), &mode) != 0;
}

bool Output::takesEscapes(int fd)
{
    const HANDLE console = handleOf(fd);
    DWORD mode = 0;
    if (!::GetConsoleMode(console, &mode))
        return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)
        || ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void Output::readWidth()
{
    if (!m_terminal)
        return;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(handleOf(m_fd), &info) && info.srWindow.Right > info.srWindow.Left)
        m_columns = info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace Cli
