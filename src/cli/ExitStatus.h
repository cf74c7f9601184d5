#pragma once
// The command line's exit status: what each ending makes of it, for one
// machine, several at once and a station.

#include "transfer/Machine.h"

#include <QList>

namespace Cli {

enum ExitStatus {
    Finished = 0,
    UsageError = 2,
    FileRefused = 3,
    NotOpened = 4,     // the port, the USB device or its driver library
    TransferFailed = 5,
    Stopped = 6,       // Ctrl+C or SIGTERM
};
// A closed output or a hung-up terminal changes none of these: the transfer
// goes on and the program ends with its ending's status.

// The status of one machine's ending.
int statusOf(Machine::Ending::Kind kind);
// The status of a run that flashed one machine or several: 0 when every one
// finished; otherwise 5 when any transfer failed, else 4 when any port could
// not be opened, else 6.
int combinedStatus(const QList<Machine::Ending::Kind> &endings);
// A station's status: 0 when no machine failed, else 5; 6 when none failed
// but one was stopped.
int stationStatus(int failed, int stopped);

}  // namespace Cli
