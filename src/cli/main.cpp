// flash-firmware-cli: the firmware flasher without a window.

#include "cli/FlashCommand.h"
#include "desktop/Buses.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

int run(Cli::FlashCommand &command, const Cli::Options &options)
{
    if (options.listPorts)
        return command.listPorts();
    if (options.history > 0)
        return command.printHistory(options.history);

    // Ctrl+C and SIGTERM reach the event loop through a pipe and stop the
    // transfer there.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("flash-firmware-cli: pipe");
        return Cli::TransferFailed;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &command, [&] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        command.interrupt();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    QObject::connect(&command, &Cli::FlashCommand::done, QCoreApplication::instance(),
                     [](int s) { QCoreApplication::exit(s); });
    int status = Cli::Finished;
    if (!command.start(status))
        return status;
    return QCoreApplication::exec();
}
}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("flash-firmware-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FLASH_FIRMWARE_VERSION));

    Cli::Options options;
    int status = Cli::Finished;
    if (!Cli::parseArguments(QCoreApplication::arguments(), options, status))
        return status;

    // In a scope of its own, so that the port and its lock are let go
    // before a bus that never answered makes the program end at once.
    {
        Cli::FlashCommand command(options);
        status = run(command, options);
    }
    Bus::exitNowIfConnecting(status);
    return status;
}
