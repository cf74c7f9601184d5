#include "Output.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace Cli {

Output::Output(int fd)
    : m_fd(fd)
    , m_terminal(::isatty(fd) == 1)
    , m_capable(!qEnvironmentVariableIsEmpty("TERM") && qEnvironmentVariable("TERM") != QLatin1String("dumb"))
    , m_queue(OutputQueue::of(fd))
{
    readWidth();
}

void Output::readWidth()
{
    if (!m_terminal)
        return;
    struct winsize size {};
    if (::ioctl(m_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        m_columns = size.ws_col;
}

bool Output::write(const QString &text, Kind kind)
{
    return writeBytes(text.toLocal8Bit(), kind);
}

bool Output::writeBytes(const QByteArray &bytes, Kind kind)
{
    const bool queued = m_queue.put(m_fd, bytes, kind);
    while (m_waits && !OutputQueue::flushAll(std::chrono::seconds(1))) {
    }
    return queued && isOpen();
}

void Output::writeOr(Output &instead, const QString &text)
{
    if (!m_queue.put(m_fd, text.toLocal8Bit(), Kind::Message, instead.m_fd))
        instead.write(text);
}

}  // namespace Cli
