// A terminal on Unix: isatty(), its TERM, and its width from TIOCGWINSZ.

#include "Output.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace Cli {

bool Output::reachesTerminal(int fd)
{
    return ::isatty(fd) == 1;
}

bool Output::takesEscapes(int)
{
    return !qEnvironmentVariableIsEmpty("TERM") && qEnvironmentVariable("TERM") != QLatin1String("dumb");
}

void Output::readWidth()
{
    if (!m_terminal)
        return;
    struct winsize size {};
    if (::ioctl(m_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        m_columns = size.ws_col;
}

}  // namespace Cli
