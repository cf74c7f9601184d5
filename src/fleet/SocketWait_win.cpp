/*
 * Waits on one socket with WSAPoll(); SOCKET_ERROR gives -1 and a ready socket gives 1.
 */
#include "fleet/SocketWait.h"

#include <winsock2.h>

int SocketWait::wait(int socket, For what, int msecs)
{
    WSAPOLLFD p{};
    p.fd = SOCKET(socket);
    p.events = what == For::Reading ? POLLRDNORM : POLLWRNORM;
    const int result = ::WSAPoll(&p, 1, msecs);
    if (result == SOCKET_ERROR)
        return -1;
    return result > 0 ? 1 : 0;
}
