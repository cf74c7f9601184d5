/*
 * Returns the Linux stat fields st_mtim and st_ctim as they are.
 */
#include "FileTimes.h"

#include <sys/stat.h>

namespace FileTimes {

timespec modified(const struct stat &status)
{
    return status.st_mtim;
}

timespec changed(const struct stat &status)
{
    return status.st_ctim;
}

}  // namespace FileTimes
