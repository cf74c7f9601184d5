#include "app/MainWindow.h"
#include "app/Platform.h"
#include "common/NativePath.h"
#include "common/OutputQueue.h"
#include "common/PlatformTexts.h"
#include "common/Texts.h"
#include "widgets/WindowTexts.h"
#include "common/Translations.h"
#include "common/SignalNotifier.h"
#include "common/Startup.h"
#include "desktop/DesktopSession.h"
#include "ports/DeviceFolderOption.h"

#include <QApplication>
#include <QCommandLineParser>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int StandardOutput = OutputQueue::StandardOutput;
constexpr int StandardError = OutputQueue::StandardError;

// Standard error is written by a thread of its own (a terminal stopped
// with Ctrl+S or a pipe nobody reads must not freeze the window or a
// transfer); the program's end waits at most two seconds for it.
void tell(const QString &message)
{
    OutputQueue::of(StandardError).put(StandardError, OutputQueue::encoded(message + QLatin1Char('\n')),
                                       OutputQueue::Kind::Message);
}

// What the command line asked for before the window (help, the version, a
// command line refused) goes to the terminal or console the program was
// started from. False where there is none (a window program on Windows
// started from its icon or a file dropped on it): the window then opens and
// says it in its message area.
bool toStartingConsole(int fd, const QString &text)
{
    if (!Startup::reachStartingConsole() && qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    OutputQueue::print(fd, text);
    return true;
}

// A working session bus answers in milliseconds.
constexpr int SessionBusStartLimitMs = 1000;

void nameTheProgram()
{
    QCoreApplication::setApplicationName(Texts::AppTitle);
    QCoreApplication::setApplicationVersion(QStringLiteral(FLASH_FIRMWARE_VERSION));
}

struct CommandLine
{
    DeviceFolderOption::Choice devices;
    QString file;  // chosen at the start; empty: none
    QString untold;  // for the message area, where no console took it
};

// The program as --help and --version name it, however it was started.
const QString ProgramName = QStringLiteral("flash-firmware");

// The arguments the application left (Qt's own, as -platform, taken out
// of argv), as the system gave them: `given` from Startup::arguments() and
// `before` argv's entries, both from before the application was made.
QStringList argumentsLeft(const QByteArrayList &given, const std::vector<char *> &before, int argc, char **argv)
{
    if (given.size() != qsizetype(before.size()))
        return QCoreApplication::arguments();
    QStringList left;
    for (int i = 0; i < argc; ++i) {
        const auto at = std::find(before.cbegin(), before.cend(), argv[i]);
        if (at == before.cend())
            return QCoreApplication::arguments();
        left << NativePath::fromBytes(given.at(at - before.cbegin())).text();
    }
    return left;
}

// Reads the command line. --help and --version, and a command line the
// program does not understand, end the program here.
CommandLine readCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(PlatformTexts::windowDescription());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("V"), QStringLiteral("version")},
                                     WindowTexts::VersionOption);
    parser.addOption(version);
    if (DeviceFolderOption::offered())
        parser.addOption(DeviceFolderOption::option());
    parser.addPositionalArgument(QStringLiteral("file"), WindowTexts::FileArgument, QStringLiteral("[file]"));
    if (!parser.parse(arguments)) {
        const QString refusal = QStringLiteral("%1: %2").arg(QCoreApplication::applicationName(), parser.errorText());
        if (!toStartingConsole(StandardError, refusal + QLatin1Char('\n')))
            return {DeviceFolderOption::choose(parser), {}, refusal};
        OutputQueue::finishOrExit(1);
        std::exit(1);
    }
    // Qt lists its own options for --help-all, and ends the program.
    if (parser.isSet(QStringLiteral("help-all"))) {
        Startup::reachStartingConsole();
        parser.process(arguments);
    }
    if (parser.isSet(help)) {
        // Qt would name the program by the path it was started with, in
        // the usage line whatever its language ("Usage: ", "Aufruf: ").
        QString text = parser.helpText();
        const QString startedAs = arguments.isEmpty() ? QString() : arguments.constFirst();
        const qsizetype at = text.indexOf(startedAs);
        if (!startedAs.isEmpty() && at >= 0 && at < text.indexOf(QLatin1Char('\n')))
            text.replace(at, startedAs.size(), ProgramName);
        if (!toStartingConsole(StandardOutput, text))
            return {DeviceFolderOption::choose(parser), {}, text.trimmed()};
        OutputQueue::finishOrExit(0);
        std::exit(0);
    }
    if (parser.isSet(version)) {
        const QString line = Texts::versionLine(ProgramName, QCoreApplication::applicationVersion());
        if (!toStartingConsole(StandardOutput, line + QLatin1Char('\n')))
            return {DeviceFolderOption::choose(parser), {}, line};
        OutputQueue::finishOrExit(0);
        std::exit(0);
    }
    CommandLine line{DeviceFolderOption::choose(parser), {}, {}};
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        line.devices.error = WindowTexts::OneFileAtATime;
    else if (!files.isEmpty())
        line.file = files.constFirst();
    return line;
}

int failAtStart(const QString &message)
{
    tell(message);
    OutputQueue::finishOrExit(1);
    return 1;
}

}  // namespace

int main(int argc, char *argv[])
{
    Startup::leaveConsoleAlone();
    OutputQueue::takeQtMessages();
    // As the system holds them: on Windows not argv, whose ANSI code page
    // may name another file than the one given.
    const QByteArrayList given = Startup::arguments(argc, argv);
    const std::vector<char *> before(argv, argv + argc);
    if (Startup::graphicalSessionMissing(argc, argv)) {
        // --help and --version still answer without a display.
        QCoreApplication app(argc, argv);
        Translations::install();
        nameTheProgram();
        readCommandLine(argumentsLeft(given, before, argc, argv));
        return failAtStart(WindowTexts::NeedsGraphicalSession);
    }

    Startup::surviveTheTerminal();
    // The window goes without accessibility, never without its start.
    const QString hiddenSessionBus = Startup::hideSessionBusThatDoesNotAnswerQt(SessionBusStartLimitMs);
    if (!hiddenSessionBus.isEmpty())
        tell(WindowTexts::sessionBusIgnored(hiddenSessionBus));
    QApplication app(argc, argv);
    Translations::install();
    nameTheProgram();
    // The window belongs to its desktop entry (the Wayland app id).
    QGuiApplication::setDesktopFileName(DesktopSession::DesktopEntryId);
    CommandLine line = readCommandLine(argumentsLeft(given, before, argc, argv));
    const DeviceFolderOption::Choice &devices = line.devices;
    if (!devices.error.isEmpty()) {
        if (Startup::reachStartingConsole())
            return failAtStart(devices.error);
        line.untold = devices.error;
        line.file.clear();
    }

    // The scan and the serial control both look in this one folder.
    Platform platform;
    platform.serialPlaces.deviceFolder = devices.folder.isEmpty() ? DeviceFolderOption::SystemFolder : devices.folder;
    int status = 0;
    {
        frmMicroPrj window(std::move(platform));
        // As if picked in the file dialog; the check still runs at Send.
        if (!line.file.isEmpty())
            window.takeFile(NativePath(line.file));
        // Ctrl+C and SIGTERM are File > Exit: a transfer is stopped and
        // recorded, its port released, before the program ends.
        SignalNotifier stops({SignalNotifier::Interrupt, SignalNotifier::Terminate});
        QObject::connect(&stops, &SignalNotifier::received, &window, &frmMicroPrj::endBySignal);
        window.show();
        if (!hiddenSessionBus.isEmpty())
            window.startedWithoutAccessibility(hiddenSessionBus);
        if (!line.untold.isEmpty())
            window.tellAtStart(line.untold);
        status = QApplication::exec();
    }
    OutputQueue::finishOrExit(status);
    Startup::exitNowIfBusesConnecting(status);
    return status;
}
