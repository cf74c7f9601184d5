// flash-firmware-cli: the firmware flasher without a window.

#include "cli/FlashCommand.h"
#include "common/Translations.h"
#include "common/OutputQueue.h"
#include "common/SignalNotifier.h"
#include "common/Startup.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

// `arriving` takes the signals for the rest of the program, to its very end
// (output that waits for its reader included).
int run(Cli::FlashCommand &command, const Cli::Options &options, std::optional<SignalNotifier> &arriving)
{
    if (options.listPorts)
        return command.listPorts();
    if (options.history > 0)
        return command.printHistory(options.history);

    // Signals reach the event loop through a pipe. Ctrl+C and SIGTERM stop
    // the transfer there. SIGHUP (the terminal was closed, a connection
    // dropped) is not a Stop: the transfer goes on to its end and only the
    // terminal is no longer written to. SIGWINCH fits the progress line to
    // the terminal's new width.
    arriving.emplace(std::initializer_list<int>{SignalNotifier::Interrupt, SignalNotifier::Terminate,
                                               SignalNotifier::HangUp, SignalNotifier::Resize});
    if (!arriving->listening()) {
        std::perror("flash-firmware-cli: pipe");
        return Cli::TransferFailed;
    }
    QObject::connect(&*arriving, &SignalNotifier::received, &command, [&](int number) {
        if (number == SignalNotifier::HangUp)
            command.terminalLost();
        else if (number == SignalNotifier::Resize)
            command.terminalResized();
        else
            command.interrupt();
    });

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
    Startup::ignoreLostOutput();
    // As the system holds them: on Windows not argv, whose ANSI code page
    // may name another file than the one given.
    const QByteArrayList arguments = Startup::arguments(argc, argv);

    QCoreApplication app(argc, argv);
    Translations::install();
    QCoreApplication::setApplicationName(QStringLiteral("flash-firmware-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FLASH_FIRMWARE_VERSION));

    Cli::Options options;
    int status = Cli::Finished;
    if (!Cli::parseArguments(arguments, options, status))
        return status;

    OutputQueue::takeQtMessages();
    // In a scope of its own, so that the port and its lock are let go
    // before output that nobody reads, or a bus that never answered, makes
    // the program end at once.
    std::optional<SignalNotifier> arriving;
    {
        Cli::FlashCommand command(options);
        status = run(command, options, arriving);
    }
    OutputQueue::finishOrExit(status);
    Startup::exitNowIfBusesConnecting(status);
    return status;
}
