// flash-firmware-cli: the firmware flasher without a window.

#include "cli/FlashCommand.h"
#include "common/Translations.h"
#include "common/OutputQueue.h"
#include "common/Buses.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

// Each signal goes into the pipe as its number.
void onSignal(int number)
{
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

void handle(int number)
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

int run(Cli::FlashCommand &command, const Cli::Options &options)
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
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("flash-firmware-cli: pipe");
        return Cli::TransferFailed;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &command, [&] {
        char bytes[16];
        ssize_t n = 0;
        while ((n = ::read(signalPipe[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (bytes[i] == SIGHUP)
                    command.terminalLost();
                else if (bytes[i] == SIGWINCH)
                    command.terminalResized();
                else
                    command.interrupt();
            }
        }
    });
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGWINCH})
        handle(number);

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
    // A reader of the output that goes away makes a write fail, never the
    // program end in the middle of a flash.
    std::signal(SIGPIPE, SIG_IGN);
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);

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
    {
        Cli::FlashCommand command(options);
        status = run(command, options);
    }
    OutputQueue::finishOrExit(status);
    Bus::exitNowIfConnecting(status);
    return status;
}
