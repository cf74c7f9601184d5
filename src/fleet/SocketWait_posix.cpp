/*
 * Waits on one socket with poll(); a signal interrupting the wait returns 0, as if time passed.
 */
#include "fleet/SocketWait.h"

#include <cerrno>
#include <poll.h>

int SocketWait::wait(int socket, For what, int msecs)
{
    pollfd p{};
    p.fd = socket;
    p.events = what == For::Reading ? POLLIN : POLLOUT;
    const int result = ::poll(&p, 1, msecs);
    if (result < 0)
        return errno == EINTR ? 0 : -1;
    return result > 0 ? 1 : 0;
}
