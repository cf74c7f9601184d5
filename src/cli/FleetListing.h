#pragma once
// The fleet on the command line: the fleet's last rows with their station
// (--history --fleet), what of this computer's record still waits to go
// there (a line of --history, a "fleet" event with --json), and the sender
// that ships the rows while the program runs.

#include "cli/Output.h"

namespace Cli {

struct Options;

// The fleet database's last `count` rows (those of --image only), as
// aligned text, JSON Lines or CSV. Returns the exit status.
int printFleet(const Options &options, int count, Output &out, Output &err);
// When a fleet database is named: how many rows of this computer wait to
// go there, and since when. Nothing when none is named.
void printFleetBacklog(const Options &options, Output &out);

}  // namespace Cli
