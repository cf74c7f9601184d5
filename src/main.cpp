#include "app/MainWindow.h"
#include "app/Platform.h"
#include "common/OutputQueue.h"
#include "common/Texts.h"
#include "widgets/WindowTexts.h"
#include "common/Translations.h"
#include "common/BusProbe.h"
#include "common/SignalNotifier.h"
#include "common/Buses.h"
#include "desktop/DesktopSession.h"
#include "ports/DeviceFolderOption.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// Standard error is written by a thread of its own (a terminal stopped
// with Ctrl+S or a pipe nobody reads must not freeze the window or a
// transfer); the program's end waits at most two seconds for it.
void tell(const QString &message)
{
    OutputQueue::of(STDERR_FILENO).put(STDERR_FILENO, message.toLocal8Bit() + '\n', OutputQueue::Kind::Message);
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
};

// The program as --help and --version name it, however it was started.
const QString ProgramName = QStringLiteral("flash-firmware");

// Reads the command line. --help and --version, and a command line the
// program does not understand, end the program here.
CommandLine readCommandLine(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(WindowTexts::ProgramDescription);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("V"), QStringLiteral("version")},
                                     WindowTexts::VersionOption);
    parser.addOption(version);
    parser.addOption(DeviceFolderOption::option());
    parser.addPositionalArgument(QStringLiteral("file"), WindowTexts::FileArgument, QStringLiteral("[file]"));
    // Qt says what is wrong with a command line, and lists its own options
    // for --help-all; either ends the program.
    if (!parser.parse(app.arguments()) || parser.isSet(QStringLiteral("help-all")))
        parser.process(app);
    if (parser.isSet(help)) {
        // Qt would name the program by the path it was started with, in
        // the usage line whatever its language ("Usage: ", "Aufruf: ").
        QString text = parser.helpText();
        const QString startedAs = app.arguments().constFirst();
        const qsizetype at = text.indexOf(startedAs);
        if (!startedAs.isEmpty() && at >= 0 && at < text.indexOf(QLatin1Char('\n')))
            text.replace(at, startedAs.size(), ProgramName);
        std::fputs(qPrintable(text), stdout);
        std::exit(0);
    }
    if (parser.isSet(version)) {
        std::printf("%s\n", qPrintable(Texts::versionLine(ProgramName, QCoreApplication::applicationVersion())));
        std::exit(0);
    }
    CommandLine line{DeviceFolderOption::choose(parser), {}};
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        line.devices.error = WindowTexts::OneFileAtATime;
    else if (!files.isEmpty())
        line.file = files.constFirst();
    return line;
}

// True when Qt would find no display to open the window on. Qt then aborts
// with a long message about platform plugins; the program says why in one
// line instead. An explicit platform (QT_QPA_PLATFORM, -platform) is trusted.
bool graphicalSessionMissing(int argc, char *argv[])
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return false;
    }
    return true;
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return false;
#endif
}

// Qt's accessibility bridge asks the session bus its questions as soon as
// the first widget is made, each waiting for the answer without a time
// limit. So the session bus is asked the same first, within a second, and
// one that does not answer all in time (late, silent, garbled, closing) is
// hidden from Qt before the application is made: the window then goes
// without accessibility, never without its start. The program's own
// desktop services still try that bus, in the background.
// Returns the address of the bus it hid; empty: none.
QString hideSessionBusThatDoesNotAnswerQt()
{
    const QString address = Bus::addressOf(Bus::Kind::Session);
    if (address.isEmpty() || BusProbe::answersQtWithin(address, SessionBusStartLimitMs))
        return {};
    tell(WindowTexts::sessionBusIgnored(address));
    Bus::keepSessionAddress(address);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    return address;
}

void notice(int) {}

// The terminal the window was started from may be closed (SIGHUP) and a
// pipe its messages go to may lose its reader (SIGPIPE). Neither ends the
// program, least of all in the middle of a flash: the window stays until it
// is closed. A handler that does nothing, rather than ignoring them, so
// that programs started from here get the usual behaviour.
void surviveTheTerminal()
{
#ifdef Q_OS_UNIX
    struct sigaction action {};
    action.sa_handler = notice;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGPIPE, &action, nullptr);
#endif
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
    OutputQueue::takeQtMessages();
    if (graphicalSessionMissing(argc, argv)) {
        // --help and --version still answer without a display.
        QCoreApplication app(argc, argv);
        Translations::install();
        nameTheProgram();
        readCommandLine(app);
        return failAtStart(WindowTexts::NeedsGraphicalSession);
    }

    surviveTheTerminal();
    const QString hiddenSessionBus = hideSessionBusThatDoesNotAnswerQt();
    QApplication app(argc, argv);
    Translations::install();
    nameTheProgram();
    // The window belongs to its desktop entry (the Wayland app id).
    QGuiApplication::setDesktopFileName(DesktopSession::DesktopEntryId);
    const CommandLine line = readCommandLine(app);
    const DeviceFolderOption::Choice &devices = line.devices;
    if (!devices.error.isEmpty())
        return failAtStart(devices.error);

    // The scan and the serial control both look in this one folder.
    Platform platform;
    platform.serialPlaces.deviceFolder = devices.folder;
    int status = 0;
    {
        frmMicroPrj window(std::move(platform));
        // As if picked in the file dialog; the check still runs at Send.
        if (!line.file.isEmpty())
            window.takeFile(NativePath::fromBytes(QFile::encodeName(line.file)));
        // Ctrl+C and SIGTERM are File > Exit: a transfer is stopped and
        // recorded, its port released, before the program ends.
        SignalNotifier stops({SIGINT, SIGTERM});
        QObject::connect(&stops, &SignalNotifier::received, &window, &frmMicroPrj::endBySignal);
        window.show();
        if (!hiddenSessionBus.isEmpty())
            window.startedWithoutAccessibility(hiddenSessionBus);
        status = QApplication::exec();
    }
    OutputQueue::finishOrExit(status);
    Bus::exitNowIfConnecting(status);
    return status;
}
