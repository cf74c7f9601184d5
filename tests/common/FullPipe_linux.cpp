// A pipe of descriptors made a page small (F_SETPIPE_SZ, Linux's own) and
// filled while its writer's end does not block.

#include "FullPipe.h"

#include <fcntl.h>
#include <unistd.h>

FullPipe::FullPipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    m_reader = fds[0];
    write = fds[1];
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(write, F_SETPIPE_SZ, 4096);
    ::fcntl(write, F_SETFL, O_NONBLOCK);
    const QByteArray filler(4096, '.');
    ssize_t n = 0;
    while ((n = ::write(write, filler.constData(), static_cast<size_t>(filler.size()))) > 0)
        filled += n;
    ::fcntl(write, F_SETFL, 0);  // the writer's end blocks, as a shell gives it
}

FullPipe::~FullPipe()
{
    closeReader();
    if (write >= 0)
        ::close(write);
}

QByteArray FullPipe::readNow()
{
    QByteArray bytes;
    char buffer[4096];
    ssize_t n = 0;
    while (m_reader >= 0 && (n = ::read(int(m_reader), buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    return bytes;
}

void FullPipe::closeReader()
{
    if (m_reader >= 0)
        ::close(int(m_reader));
    m_reader = -1;
}

StandardErrorInto::StandardErrorInto(int fd) : m_saved(::dup(STDERR_FILENO))
{
    ::dup2(fd, STDERR_FILENO);
}

StandardErrorInto::~StandardErrorInto()
{
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
}
