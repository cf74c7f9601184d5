/*
 * Turns machine endings into the exit statuses of ExitStatus.h: a single ending directly, several
 * by keeping the most serious one, and a station from its counts of failed and stopped machines.
 */
#include "ExitStatus.h"

namespace Cli {

int statusOf(Machine::Ending::Kind kind)
{
    switch (kind) {
    case Machine::Ending::Kind::Finished:
        return Finished;
    case Machine::Ending::Kind::Failed:
        return TransferFailed;
    case Machine::Ending::Kind::NotOpened:
        return NotOpened;
    case Machine::Ending::Kind::Stopped:
        break;
    }
    return Stopped;
}

int combinedStatus(const QList<Machine::Ending::Kind> &endings)
{
    // Failed before not opened before stopped.
    const auto rank = [](int status) {
        // Example: Finished, Stopped and NotOpened rank 0, 1 and 2, so the result is NotOpened
        // (4).
        return status == TransferFailed ? 3 : status == NotOpened ? 2 : status == Stopped ? 1 : 0;
    };
    int status = Finished;
    for (const Machine::Ending::Kind kind : endings) {
        const int s = statusOf(kind);
        if (rank(s) > rank(status))
            status = s;
    }
    return status;
}

int stationStatus(int failed, int stopped)
{
    return failed > 0 ? TransferFailed : stopped > 0 ? Stopped : Finished;
}

}  // namespace Cli
