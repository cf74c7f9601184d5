// Windows has no signals for a lost terminal or reader (a failed write says
// it), always has a display for a window, and no D-Bus: accessibility goes
// through UI Automation, which asks no bus.

#include "Startup.h"

namespace Startup {

void ignoreLostOutput() {}

void surviveTheTerminal() {}

bool graphicalSessionMissing(int, char *[])
{
    return false;
}

QString hideSessionBusThatDoesNotAnswerQt(int)
{
    return {};
}

void exitNowIfBusesConnecting(int) {}

}  // namespace Startup
