#pragma once
// The times a file's status (stat, fstat) records, to the nanosecond.
// POSIX names them st_mtim and st_ctim, and Linux does so
// (FileTimes_linux.cpp); macOS names them st_mtimespec and st_ctimespec.

#include <ctime>

struct stat;

namespace FileTimes {

// When the contents last changed.
timespec modified(const struct stat &status);
// When the contents or the file's own record (its names, its mode, its
// owner) last changed.
timespec changed(const struct stat &status);

}  // namespace FileTimes
