#include "Startup.h"

#include "common/BusProbe.h"
#include "common/Buses.h"

#include <QtGlobal>

#include <csignal>
#include <cstring>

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

bool graphicalSessionMissing(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return false;
    }
    return true;
}

QString hideSessionBusThatDoesNotAnswerQt(int limitMs)
{
    // The program's own desktop services still try that bus, in the
    // background.
    const QString address = Bus::addressOf(Bus::Kind::Session);
    if (address.isEmpty() || BusProbe::answersQtWithin(address, limitMs))
        return {};
    Bus::keepSessionAddress(address);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    return address;
}

void exitNowIfBusesConnecting(int status)
{
    Bus::exitNowIfConnecting(status);
}

}  // namespace Startup
