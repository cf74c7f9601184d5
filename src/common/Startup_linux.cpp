// The desktop on Linux: X11 or Wayland, and the D-Bus session bus that
// Qt's accessibility bridge asks (BusProbe, Bus). A Mac always has its
// display and reaches its screen reader without a bus, so it hides none
// (as Startup_win.cpp answers).

#include "Startup.h"

#include "common/BusProbe.h"
#include "common/Buses.h"

#include <QtGlobal>

#include <cstring>

namespace Startup {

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

void whenSessionBusAnswers(const QString &address, int limitMs, QObject *context, std::function<void()> answered)
{
    // The probe never waits on the loop; it goes once it has its answer.
    auto *probe = new BusProbe(context);
    QObject::connect(probe, &BusProbe::answered, context, [probe, answered = std::move(answered)] {
        probe->deleteLater();
        answered();
    });
    QObject::connect(probe, &BusProbe::failed, probe, &QObject::deleteLater);
    probe->start(address, limitMs);
}

void exitNowIfBusesConnecting(int status)
{
    Bus::exitNowIfConnecting(status);
}

}  // namespace Startup
