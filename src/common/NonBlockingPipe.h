#pragma once
// A pipe whose two ends neither block nor pass to programs the process
// starts, made in one step where the system can (NonBlockingPipe_linux.cpp:
// pipe2). A system without pipe2 (macOS) makes the pipe with pipe() and
// sets both flags on each end with fcntl() at once after.

// Fills `ends` (read end, write end); false with errno set when it fails.
bool openNonBlockingPipe(int ends[2]);
