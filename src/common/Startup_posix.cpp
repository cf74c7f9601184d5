// The process on Unix: argv's own bytes, and signals of a lost terminal
// or reader that never end a flash.

#include "Startup.h"

#include <QtGlobal>

#include <csignal>

namespace {
void notice(int) {}
}  // namespace

namespace Startup {

QByteArrayList arguments(int argc, char *argv[])
{
    QByteArrayList given;
    for (int i = 0; i < argc; ++i)
        given << QByteArray(argv[i]);
    return given;
}

void leaveConsoleAlone() {}

bool reachStartingConsole()
{
    return true;
}

void ignoreLostOutput()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void surviveTheTerminal()
{
    // A handler that does nothing, rather than ignoring them, so that
    // programs started from here get the usual behaviour.
    struct sigaction action {};
    action.sa_handler = notice;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace Startup
