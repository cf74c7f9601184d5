// pipe2() sets both flags as it makes the pipe: no other thread's program
// start can take an end in between.

#include "NonBlockingPipe.h"

#include <fcntl.h>
#include <unistd.h>

bool openNonBlockingPipe(int ends[2])
{
    return ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0;
}
