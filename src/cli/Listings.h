#pragma once
// What the command line lists without flashing: the ports (--list-ports) and
// the last transfers of the flash history (--history). No transfer runs
// beside them, so each waits for its reader and leaves nothing out.

#include "cli/Output.h"

namespace Cli {

struct Options;

// The COM ports that can be opened now, serial devices with a stable path
// and the USB chips. Returns the exit status.
int listPorts(const Options &options, Output &out, Output &err);
// The last `count` rows of the flash history, as aligned text or JSON Lines.
int printHistory(const Options &options, int count, Output &out, Output &err);

}  // namespace Cli
