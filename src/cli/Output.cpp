#include "Output.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Cli {

Output::Output(int fd)
    : m_fd(fd)
    , m_terminal(::isatty(fd) == 1)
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

bool Output::write(const QString &text)
{
    return writeBytes(text.toLocal8Bit());
}

bool Output::writeBytes(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (m_open && done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone else made the output non-blocking: wait a while for
            // room, and leave this text out rather than hold up the transfer.
            struct pollfd wait {m_fd, POLLOUT, 0};
            if (::poll(&wait, 1, 1000) == 0)
                return false;
        } else {
            // EPIPE, EIO after a hang-up, a full disk: this output is gone.
            m_open = false;
        }
    }
    return m_open;
}

}  // namespace Cli
