#include "Arguments.h"

#include "cli/CliTexts.h"
#include "common/OutsideText.h"
#include "common/Texts.h"
#include "firmware/Fingerprint.h"
#include "ports/DeviceFolderOption.h"
#include "ports/PortSpec.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace Cli {

namespace {

using Texts::Text;

constexpr int HelpWidth = 80;
constexpr int DescriptionColumn = 22;

// How an option shows in the help, and what it does.
struct HelpLine
{
    QString shownAs;
    Texts::Text description;
};

// An option and its lines in the help (--port has one for each kind of port).
struct DescribedOption
{
    QCommandLineOption option;
    QList<HelpLine> help;
};

QCommandLineOption flag(const QStringList &names)
{
    return QCommandLineOption(names);
}

QCommandLineOption valued(const QStringList &names, const QString &valueName)
{
    return QCommandLineOption(names, QString(), valueName);
}

QCommandLineOption valued(const QString &name, const QString &valueName)
{
    return valued(QStringList{name}, valueName);
}

// Every option, in the order of the help.
const QList<DescribedOption> &describedOptions()
{
    static const QList<DescribedOption> options{
        {valued({QStringLiteral("p"), QStringLiteral("port")}, QStringLiteral("port")),
         {{QStringLiteral("-p, --port usb|COMn"),
           Text{QT_TRANSLATE_NOOP("Texts", "where the machine is attached; repeat it to flash the image into several machines at once "
                          "(default: the ports in FLASH_FIRMWARE_PORT, separated by commas, else usb)")}},
          {QStringLiteral("--port usb:SERIAL"),
           Text{QT_TRANSLATE_NOOP("Texts", "the FTDI USB chip with that serial number, needed when several are attached (--list-ports "
                          "shows them)")}},
          {QStringLiteral("--port usb@PATH"),
           Text{QT_TRANSLATE_NOOP("Texts", "the FTDI USB chip plugged in at that USB path, as usb@1-1.2: for chips whose serial number "
                          "is missing or shared (--list-ports names them so)")}},
          {QStringLiteral("--port PATH"),
           Text{QT_TRANSLATE_NOOP("Texts", "the serial device at PATH, as /dev/ttyUSB0 or a stable /dev/serial/by-id/... link "
                          "(--list-ports shows them); a path that is not a character device is a usage error")}}}},
        {flag({QStringLiteral("wait")}),
         {{QStringLiteral("--wait"),
           Text{QT_TRANSLATE_NOOP("Texts", "station mode: wait for a machine on each port, flash it, wait until it is unplugged, and "
                          "start over; Ctrl+C ends with a tally")}}}},
        {valued(QStringLiteral("settle"), QStringLiteral("seconds")),
         {{QStringLiteral("--settle SECONDS"),
           Text{QT_TRANSLATE_NOOP("Texts", "station mode: a machine is flashed once its port has been there and unchanged this long, "
                          "and the next one comes after a removal this long (default: 1)")}}}},
        {flag({QStringLiteral("json")}),
         {{QStringLiteral("--json"),
           Text{QT_TRANSLATE_NOOP("Texts", "JSON Lines on standard output, one object per event (see the manual page); messages on "
                          "standard error")}}}},
        {flag({QStringLiteral("q"), QStringLiteral("quiet")}),
         {{QStringLiteral("-q, --quiet"),
           Text{QT_TRANSLATE_NOOP("Texts", "print only failures and endings (and the table of several ports): no progress, no "
                          "fingerprint, nothing while waiting")}}}},
        {flag({QStringLiteral("verbose")}),
         {{QStringLiteral("--verbose"),
           Text{QT_TRANSLATE_NOOP("Texts", "print each step too, after the seconds since the start: the port's lock taken and "
                          "released, opened, line settings applied, drained, closed, and every USB library call "
                          "that fails with its status")}}}},
        {flag({QStringLiteral("yes")}),
         {{QStringLiteral("--yes"), Text{QT_TRANSLATE_NOOP("Texts", "send a file of another size without asking")}}}},
        {flag({QStringLiteral("dry-run")}),
         {{QStringLiteral("--dry-run"),
           Text{QT_TRANSLATE_NOOP("Texts", "check everything up to the first byte (the file, its checksums, each port opened and "
                          "closed, the USB chip), say what would be sent where, and send nothing; the exit status is "
                          "the one a real run would have by then")}}}},
        {valued(QStringLiteral("expect-sha256"), QStringLiteral("hex")),
         {{QStringLiteral("--expect-sha256 HEX"),
           Text{QT_TRANSLATE_NOOP("Texts", "send FILE only if its SHA-256 is HEX (as its maker published it)")}}}},
        {flag({QStringLiteral("list-ports")}),
         {{QStringLiteral("--list-ports"),
           Text{QT_TRANSLATE_NOOP("Texts", "list the serial ports (with their stable paths) and the USB chips")}}}},
        {flag({QStringLiteral("names-only")}),
         {{QStringLiteral("--names-only"),
           Text{QT_TRANSLATE_NOOP("Texts", "with --list-ports: only the names --port takes, one a line, found without "
                          "opening any port (with --json, each port's details without \"opens\")")}}}},
        {flag({QStringLiteral("history")}),
         {{QStringLiteral("--history [N]"), Text{QT_TRANSLATE_NOOP("Texts", "print the last N transfers of the flash history (20)")}}}},
        {DeviceFolderOption::option(),
         {{QStringLiteral("--device-dir DIR"),
           Text{QT_TRANSLATE_NOOP("Texts", "look for serial devices in DIR instead of /dev (also the environment variable "
                          "FLASH_FIRMWARE_DEVICE_DIR), for example a folder of links to pseudo-terminals")}}}},
        {flag({QStringLiteral("h"), QStringLiteral("help")}), {{QStringLiteral("-h, --help"), Text{QT_TRANSLATE_NOOP("Texts", "show this help")}}}},
        {flag({QStringLiteral("V"), QStringLiteral("v"), QStringLiteral("version")}),
         {{QStringLiteral("-V, -v, --version"), Text{QT_TRANSLATE_NOOP("Texts", "show the program's name and version")}}}},
    };
    return options;
}

const QCommandLineOption &optionNamed(const QString &name)
{
    for (const DescribedOption &described : describedOptions())
        if (described.option.names().contains(name))
            return described.option;
    Q_UNREACHABLE();
}

// Breaks `text` into lines of at most `width` characters, each after `indent`
// spaces but the first, which follows `start`.
QString wrapped(const QString &text, int width = HelpWidth, const QString &start = QString(), int indent = 0)
{
    QString out = start;
    int lineLength = static_cast<int>(start.size());
    bool lineEmpty = true;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lineEmpty && lineLength + 1 + word.size() > width) {
            out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            lineLength = indent;
            lineEmpty = true;
        } else if (!lineEmpty) {
            out += QLatin1Char(' ');
            ++lineLength;
        }
        out += word;
        lineLength += static_cast<int>(word.size());
        lineEmpty = false;
    }
    return out;
}

QString optionsHelp()
{
    QString text;
    for (const DescribedOption &described : describedOptions()) {
        for (const HelpLine &line : described.help) {
            QString start = QStringLiteral("  ") + line.shownAs;
            start = start.size() < DescriptionColumn ? start.leftJustified(DescriptionColumn)
                                                     : start + QLatin1Char('\n') + QString(DescriptionColumn, QLatin1Char(' '));
            text += wrapped(line.description, HelpWidth, start, DescriptionColumn) + QLatin1Char('\n');
        }
    }
    return text;
}

// Why a device path given to --port names no serial device; empty when it
// may: a character device, or nothing yet (an adapter not plugged in is
// told when the port is opened, or waited for by a station).
QString devicePathProblem(const QString &path, const QStringList &earlierPorts)
{
    const QString shown = OutsideText::shown(path);
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    if (!S_ISCHR(st.st_mode))
        return CliTexts::notASerialDevice(shown, S_ISDIR(st.st_mode));
    // Two names of one device (a link and its device) are one machine.
    const QString device = QFileInfo(path).canonicalFilePath();
    for (const QString &earlier : earlierPorts)
        if (earlier.contains(QLatin1Char('/')) && QFileInfo(earlier).canonicalFilePath() == device)
            return CliTexts::sameDeviceTwice(OutsideText::shown(earlier), shown, OutsideText::shown(device));
    return QString();
}

}  // namespace

QString helpText()
{
    return Texts::Tr::tr(
               "Usage: flash-firmware-cli [--port PORT]... [--wait [--settle S]] [--json]\n"
               "                          [--yes] [--dry-run] [--expect-sha256 HEX]\n"
               "                          [-q|--verbose] [--device-dir DIR] FILE\n"
               "       flash-firmware-cli --list-ports [--json] [--device-dir DIR]\n"
               "       flash-firmware-cli --history [N] [--json]\n"
               "\n"
               "Writes the firmware image FILE (262404 bytes) into the plotter's flash memory,\n"
               "over its USB chip (the default) or a serial port at 19200 baud 8N2, then waits\n"
               "21 seconds while the machine programs its flash. Do not turn the machine off\n"
               "until the program says \"Finished\".\n"
               "\n"
               "Options:\n")
        + optionsHelp()
        + Texts::Tr::tr(
               "\n"
               "%1\n"
               "\n"
               "The SHA-256 of FILE is printed before it is sent. A file FILE.sha256 beside it\n"
               "(as sha256sum writes it) is checked too: a file that differs, or a checksum\n"
               "file that cannot be read, is refused. Every transfer that opens a port or the\n"
               "USB device is recorded in $XDG_STATE_HOME/flash-firmware/history.csv\n"
               "(~/.local/state/flash-firmware/history.csv by default).\n"
               "\n"
               "Ctrl+C (or SIGTERM) stops a transfer: the chunk under way is finished, the\n"
               "port is released and the number of bytes that went out is said. A closed\n"
               "terminal (SIGHUP) or a reader of the output that quits does not stop it: the\n"
               "transfer goes on to its end, the ending is written to standard error when\n"
               "standard output is gone, and the exit status is the ending's.\n"
               "\n"
               "Exit status: 0 finished, 2 usage error, 3 file refused (missing, unreadable,\n"
               "of another size without --yes, or not the SHA-256 expected), 4 port, USB\n"
               "device or driver library could not be opened, or the USB chip named is not\n"
               "the only one that name fits, 5 failure during the transfer, 6 stopped. With\n"
               "several ports: 0 when every machine finished, else 5 when any transfer\n"
               "failed, else 4 when any port could not be opened, else 6. With --wait: 0 when\n"
               "no machine failed, else 5; 6 when none failed but one was stopped.\n")
              .arg(wrapped(Texts::ComNamingRule));
}

bool parseArguments(const QStringList &arguments, Options &options, int &exitStatus)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const DescribedOption &described : describedOptions())
        parser.addOption(described.option);
    const auto isSet = [&](const char *name) { return parser.isSet(optionNamed(QLatin1String(name))); };
    const auto value = [&](const char *name) { return parser.value(optionNamed(QLatin1String(name))); };

    auto usage = [&](QString why) {
        // An argument that is not text shows as one that was never given.
        static const QRegularExpression mark(QStringLiteral("\uFDD0[0-9]+\uFDD1"));
        why.replace(mark, QStringLiteral("\uFFFD"));
        // It may quote what the operator gave, control characters and all.
        why = OutsideText::shown(why);
        std::fprintf(stderr, "flash-firmware-cli: %s\n%s\n", qPrintable(why), qPrintable(CliTexts::TryHelp.toString()));
        exitStatus = UsageError;
        return false;
    };
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (isSet("help")) {
        std::fputs(qPrintable(helpText()), stdout);
        exitStatus = Finished;
        return false;
    }
    if (isSet("version")) {
        std::printf("%s\n", qPrintable(Texts::versionLine(QCoreApplication::applicationName(),
                                                          QCoreApplication::applicationVersion())));
        exitStatus = Finished;
        return false;
    }
    options.listPorts = isSet("list-ports");
    options.namesOnly = isSet("names-only");
    if (options.namesOnly && !options.listPorts)
        return usage(CliTexts::NamesOnlyWithList);
    options.yes = isSet("yes");
    options.wait = isSet("wait");
    options.json = isSet("json");
    options.dryRun = isSet("dry-run");
    options.quiet = isSet("quiet");
    options.verbose = isSet("verbose");
    if (options.quiet && options.verbose)
        return usage(CliTexts::QuietOrVerbose);
    if (options.dryRun && (options.wait || options.listPorts || isSet("history")))
        return usage(CliTexts::DryRunAlone);
    if (isSet("settle")) {
        if (!options.wait)
            return usage(CliTexts::SettleWithWait);
        bool ok = false;
        const double seconds = value("settle").toDouble(&ok);
        if (!ok || !(seconds >= 0 && seconds <= 60))
            return usage(CliTexts::settleNotSeconds(value("settle")));
        options.settleMs = qRound(seconds * 1000);
    }
    const DeviceFolderOption::Choice devices = DeviceFolderOption::choose(parser);
    if (!devices.error.isEmpty())
        return usage(devices.error);
    options.deviceFolder = devices.folder;
    // The ports come from --port, else from the environment; where they came
    // from is named when one of them is wrong.
    QStringList givenPorts = parser.values(optionNamed(QStringLiteral("port")));
    QString portsFrom;
    const bool portsNeeded = !options.listPorts && !isSet("history");
    if (givenPorts.isEmpty() && portsNeeded && !qEnvironmentVariableIsEmpty(PortVariable)) {
        givenPorts = qEnvironmentVariable(PortVariable).split(QLatin1Char(','));
        portsFrom = CliTexts::portsFromVariable(QLatin1String(PortVariable), qEnvironmentVariable(PortVariable));
    }
    const auto portUsage = [&](const QString &why) { return usage(portsFrom + why); };
    if (!givenPorts.isEmpty()) {
        options.ports.clear();
        for (const QString &given : givenPorts) {
            QString why;
            const PortSpec named = PortSpec::parse(given, &why);
            if (!named.isValid())
                return portUsage(why);
            const QString chosen = named.text();
            if (options.ports.contains(chosen))
                return portUsage(CliTexts::portNamedTwice(chosen));
            if (!named.devicePath().isEmpty()) {
                const QString problem = devicePathProblem(chosen, options.ports);
                if (!problem.isEmpty())
                    return portUsage(problem);
            }
            options.ports << chosen;
        }
        // Plain usb means "the only chip": beside a chip named by its serial
        // number it could be the same chip or another one.
        if (options.ports.contains(QStringLiteral("usb"))
            && std::count_if(options.ports.cbegin(), options.ports.cend(),
                             [](const QString &p) { return PortSpec::parse(p).overUsb(); }) > 1)
            return portUsage(CliTexts::PlainUsbBesideAnother);
    }
    if (options.listPorts && options.wait)
        return usage(CliTexts::ListWithoutWait);
    if (isSet("expect-sha256")) {
        options.expectSha256 = normalizedSha256(value("expect-sha256"));
        if (options.expectSha256.isEmpty())
            return usage(CliTexts::expectNotSha256(value("expect-sha256")));
    }
    const QStringList files = parser.positionalArguments();
    if (isSet("history")) {
        options.history = 20;
        if (files.size() > 1 || options.listPorts || options.wait)
            return usage(CliTexts::HistoryOneNumber);
        if (files.size() == 1) {
            bool ok = false;
            options.history = files.constFirst().toInt(&ok);
            if (!ok || options.history < 1)
                return usage(CliTexts::historyNotACount(files.constFirst()));
        }
        return true;
    }
    if (options.listPorts) {
        if (!files.isEmpty())
            return usage(CliTexts::ListTakesNoFile);
        return true;
    }
    if (files.size() != 1)
        return usage(files.isEmpty() ? CliTexts::NoFile : CliTexts::OneFile);
    options.file = NativePath(files.constFirst());
    return true;
}

bool parseArguments(const QByteArrayList &arguments, Options &options, int &exitStatus)
{
    // An argument that is not valid text stands in the parser as a mark of
    // its own, so that the file name among them can be taken as bytes.
    QStringList texts;
    QHash<QString, QByteArray> marked;
    for (const QByteArray &raw : arguments) {
        const QString text = QString::fromLocal8Bit(raw);
        if (text.toLocal8Bit() == raw) {
            texts << text;
        } else {
            const QString mark = QStringLiteral("\uFDD0%1\uFDD1").arg(marked.size());
            marked.insert(mark, raw);
            texts << mark;
        }
    }
    if (!parseArguments(texts, options, exitStatus))
        return false;
    const QString file = options.file.text();
    if (marked.contains(file))
        options.file = NativePath::fromBytes(marked.value(file));
    for (auto it = marked.cbegin(); it != marked.cend(); ++it)
        options.deviceFolder.replace(it.key(), QString::fromLocal8Bit(it.value()));
    return true;
}

}  // namespace Cli
