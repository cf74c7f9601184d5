// An output's text and its queue, the same on every system; what a terminal
// is and how wide is each system's own (Output_posix.cpp, Output_win.cpp).

#include "Output.h"

namespace Cli {

Output::Output(int fd)
    : m_fd(fd)
    , m_terminal(reachesTerminal(fd))
    , m_capable(m_terminal && takesEscapes(fd))
    , m_queue(OutputQueue::of(fd))
{
    readWidth();
}

bool Output::write(const QString &text, Kind kind)
{
    return queue(OutputQueue::encoded(text), kind, OutputQueue::Form::Text);
}

bool Output::writeBytes(const QByteArray &bytes, Kind kind)
{
    return queue(bytes, kind, OutputQueue::Form::Exact);
}

bool Output::queue(const QByteArray &bytes, Kind kind, OutputQueue::Form form)
{
    const bool queued = m_queue.put(m_fd, bytes, kind, -1, form);
    while (m_waits && !OutputQueue::flushAll(std::chrono::seconds(1))) {
    }
    return queued && isOpen();
}

void Output::writeOr(Output &instead, const QString &text)
{
    if (!m_queue.put(m_fd, OutputQueue::encoded(text), Kind::Message, instead.m_fd))
        instead.write(text);
}

}  // namespace Cli
