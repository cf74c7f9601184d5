// Outputs on Unix: a file descriptor, known by the device and inode it
// reaches, written with write() (and poll() when someone else made it
// non-blocking), in the locale's encoding.

#include "OutputQueue.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

bool OutputQueue::identify(int fd, FileKey &key)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return false;
    key = {quint64(file.st_dev), quint64(file.st_ino)};
    return true;
}

// Text and exact bytes alike: the locale's encoding is the output's.
bool OutputQueue::writeAll(int fd, const QByteArray &bytes, Form)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone else made the output non-blocking: wait here for room.
            struct pollfd room {fd, POLLOUT, 0};
            ::poll(&room, 1, 1000);
        } else {
            return false;  // EPIPE, EIO after a hang-up, a full disk, a closed descriptor
        }
    }
    return true;
}

void OutputQueue::keepSignalsAway()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

QByteArray OutputQueue::encoded(const QString &text)
{
    return text.toLocal8Bit();
}
