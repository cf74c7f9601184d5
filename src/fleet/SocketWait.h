#pragma once
// Waits for libpq's socket (PQsocket) for a while, as poll() on Unix and
// WSAPoll() on Windows: the sender waits in short slices, so that it sees
// in between that it is asked to stop.

namespace SocketWait {

enum class For { Reading, Writing };
// 1 when the socket is ready (or has an error libpq will read), 0 when
// `msecs` passed, -1 when the wait itself failed.
int wait(int socket, For what, int msecs);

}  // namespace SocketWait
