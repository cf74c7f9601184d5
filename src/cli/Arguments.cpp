#include "Arguments.h"

#include "cli/CliTexts.h"
#include "common/OutputQueue.h"
#include "common/OutsideText.h"
#include "common/PlatformTexts.h"
#include "common/Texts.h"
#include "fleet/FleetTarget.h"
#include "firmware/Fingerprint.h"
#include "ports/DeviceFolderOption.h"
#include "ports/PortNames.h"
#include "ports/PortSpec.h"

#include <QCommandLineParser>

#include <limits>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <sys/stat.h>

namespace Cli {

namespace {

constexpr int HelpWidth = 80;
constexpr int DescriptionColumn = 22;

// How an option shows in the help, and what it does.
struct HelpLine
{
    QString shownAs;
    Texts::Text description;
    // A text of the system's (common/PlatformTexts.h) instead.
    QString (*platformText)() = nullptr;
    QString text() const { return platformText ? platformText() : description.toString(); }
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

// The --port lines of the help: a device path where the system names
// ports by one.
QList<HelpLine> portHelp()
{
    QList<HelpLine> lines{{QStringLiteral("-p, --port usb|COMn"), CliTexts::PortHelp},
                          {QStringLiteral("--port usb:SERIAL"), CliTexts::PortUsbSerialHelp},
                          {QStringLiteral("--port usb@PATH"), CliTexts::PortUsbPathHelp}};
    if (!PlatformTexts::portPathHelp().isEmpty())
        lines << HelpLine{QStringLiteral("--port PATH"), Texts::Text(""), PlatformTexts::portPathHelp};
    return lines;
}

QCommandLineOption hidden(QCommandLineOption option)
{
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

// Whether an argument after --fleet names the database (a connection
// string has a '=', a URI its scheme) rather than being a count or a file.
bool namesDatabase(const QString &argument)
{
    return argument.contains(QLatin1Char('=')) || argument.startsWith(QLatin1String("postgresql://"))
        || argument.startsWith(QLatin1String("postgres://"));
}

// --fleet CONNINFO and --fleet=CONNINFO as --fleet with the hidden
// --fleet-conninfo, so that --fleet alone stays a flag (--history --fleet 5).
QStringList withFleetDatabase(const QStringList &arguments)
{
    QStringList out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--"))
            return out + arguments.mid(i);
        if (a.startsWith(QLatin1String("--fleet="))) {
            out << QStringLiteral("--fleet") << QStringLiteral("--fleet-conninfo") << a.mid(8);
        } else if (a == QLatin1String("--fleet") && i + 1 < arguments.size() && namesDatabase(arguments.at(i + 1))) {
            out << a << QStringLiteral("--fleet-conninfo") << arguments.at(++i);
        } else {
            out << a;
        }
    }
    return out;
}

// Every option, in the order of the help.
const QList<DescribedOption> &describedOptions()
{
    static const QList<DescribedOption> options = [] {
        QList<DescribedOption> all{
            {valued({QStringLiteral("p"), QStringLiteral("port")}, QStringLiteral("port")), portHelp()},
            {flag({QStringLiteral("wait")}),
             {{QStringLiteral("--wait"), CliTexts::WaitHelp}}},
            {valued(QStringLiteral("settle"), QStringLiteral("seconds")),
             {{QStringLiteral("--settle SECONDS"), CliTexts::SettleHelp}}},
            {flag({QStringLiteral("json")}),
             {{QStringLiteral("--json"), CliTexts::JsonHelp}}},
            {flag({QStringLiteral("q"), QStringLiteral("quiet")}),
             {{QStringLiteral("-q, --quiet"), CliTexts::QuietHelp}}},
            {flag({QStringLiteral("verbose")}),
             {{QStringLiteral("--verbose"), CliTexts::VerboseHelp}}},
            {flag({QStringLiteral("yes")}),
             {{QStringLiteral("--yes"), CliTexts::YesHelp}}},
            {flag({QStringLiteral("dry-run")}),
             {{QStringLiteral("--dry-run"), CliTexts::DryRunHelp}}},
            {valued(QStringLiteral("expect-sha256"), QStringLiteral("hex")),
             {{QStringLiteral("--expect-sha256 HEX"), CliTexts::ExpectSha256Help}}},
            {flag({QStringLiteral("list-ports")}),
             {{QStringLiteral("--list-ports"), CliTexts::ListPortsHelp}}},
            {flag({QStringLiteral("names-only")}),
             {{QStringLiteral("--names-only"), CliTexts::NamesOnlyHelp}}},
            {flag({QStringLiteral("history")}),
             {{QStringLiteral("--history [N]"), CliTexts::HistoryHelp}}},
            {flag({QStringLiteral("fleet")}),
             {{QStringLiteral("--fleet [CONNINFO]"), CliTexts::FleetHelp}}},
            {valued(QStringLiteral("image"), QStringLiteral("image")),
             {{QStringLiteral("--image SHA256|FILE"), CliTexts::ImageHelp}}},
            {valued(QStringLiteral("filter"), QStringLiteral("text")),
             {{QStringLiteral("--filter TEXT"), CliTexts::FilterHelp}}},
            {flag({QStringLiteral("csv")}),
             {{QStringLiteral("--csv"), CliTexts::CsvHelp}}},
            {hidden(valued(QStringLiteral("fleet-conninfo"), QStringLiteral("conninfo"))), {}},
            {flag({QStringLiteral("h"), QStringLiteral("help")}), {{QStringLiteral("-h, --help"), CliTexts::HelpHelp}}},
            {flag({QStringLiteral("V"), QStringLiteral("v"), QStringLiteral("version")}),
             {{QStringLiteral("-V, -v, --version"), CliTexts::VersionHelp}}},
        };
        // Before --help, where the system has a folder of devices.
        if (DeviceFolderOption::offered())
            all.insert(all.size() - 2,
                       DescribedOption{DeviceFolderOption::option(),
                                       {{QStringLiteral("--device-dir DIR"), CliTexts::DeviceDirHelp}}});
        return all;
    }();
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
            text += wrapped(line.text(), HelpWidth, start, DescriptionColumn) + QLatin1Char('\n');
        }
    }
    return text;
}

// Why a device path given to --port names no serial device; empty when it
// may: a character device, or nothing yet (an adapter not plugged in is
// told when the port is opened, or waited for by a station).
QString devicePathProblem(const QString &path, const QList<PortSpec> &earlierPorts)
{
    const QString shown = OutsideText::shown(path);
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    if (!S_ISCHR(st.st_mode))
        return CliTexts::notASerialDevice(shown, S_ISDIR(st.st_mode));
    // Two names of one device (a link and its device) are one machine.
    const QString device = QFileInfo(path).canonicalFilePath();
    for (const PortSpec &port : earlierPorts)
        if (const QString earlier = port.devicePath();
            !earlier.isEmpty() && QFileInfo(earlier).canonicalFilePath() == device)
            return CliTexts::sameDeviceTwice(OutsideText::shown(earlier), shown, OutsideText::shown(device));
    return QString();
}

}  // namespace

QString helpText()
{
    return PlatformTexts::cliUsage() + optionsHelp() + PlatformTexts::cliAfterOptions(wrapped(PlatformTexts::comNaming()));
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
        OutputQueue::print(OutputQueue::StandardError,
                           QStringLiteral("flash-firmware-cli: %1\n%2\n").arg(why, CliTexts::TryHelp.toString()));
        exitStatus = UsageError;
        return false;
    };
    if (!parser.parse(withFleetDatabase(arguments)))
        return usage(parser.errorText());
    if (isSet("help")) {
        OutputQueue::print(OutputQueue::StandardOutput, helpText());
        exitStatus = Finished;
        return false;
    }
    if (isSet("version")) {
        const QString line = Texts::versionLine(QCoreApplication::applicationName(),
                                                QCoreApplication::applicationVersion());
        OutputQueue::print(OutputQueue::StandardOutput, line + QLatin1Char('\n'));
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
    options.csv = isSet("csv");
    if (options.csv && !isSet("history"))
        return usage(CliTexts::CsvWithHistory);
    if (options.csv && options.json)
        return usage(CliTexts::CsvOrJson);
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
            if (options.portNames().contains(chosen))
                return portUsage(CliTexts::portNamedTwice(chosen));
            if (!named.devicePath().isEmpty()) {
                const QString problem = devicePathProblem(chosen, options.ports);
                if (!problem.isEmpty())
                    return portUsage(problem);
            }
            options.ports << named;
        }
        // Plain usb means "the only chip": beside a chip named by its serial
        // number it could be the same chip or another one.
        if (options.ports.contains(PortSpec::anyUsb())
            && std::count_if(options.ports.cbegin(), options.ports.cend(),
                             [](const PortSpec &p) { return p.overUsb(); }) > 1)
            return portUsage(CliTexts::PlainUsbBesideAnother);
    }
    if (options.listPorts && options.wait)
        return usage(CliTexts::ListWithoutWait);
    if (isSet("expect-sha256")) {
        options.expectSha256 = normalizedSha256(value("expect-sha256"));
        if (options.expectSha256.isEmpty())
            return usage(CliTexts::expectNotSha256(value("expect-sha256")));
    }
    // The fleet database; a password in its connection string is refused
    // (it belongs in ~/.pgpass or a service file).
    options.fleetConninfo = isSet("fleet-conninfo") ? value("fleet-conninfo") : qEnvironmentVariable(FleetTarget::Variable);
    const FleetTarget fleet = FleetTarget::parse(options.fleetConninfo);
    if (fleet.named() && !fleet.valid())
        return usage(fleet.error);
    options.fleet = isSet("fleet") && isSet("history");
    if (isSet("fleet") && !isSet("fleet-conninfo") && !isSet("history"))
        return usage(CliTexts::FleetWithHistory);
    if (options.fleet && !fleet.named())
        return usage(CliTexts::NoFleetNamed);
    if (isSet("image") && !isSet("history"))
        return usage(CliTexts::ImageWithHistory);
    if (isSet("image")) {
        if (!options.fleet)
            return usage(CliTexts::ImageWithFleet);
        options.imageSha256 = normalizedSha256(value("image"));
        if (options.imageSha256.isEmpty()) {
            QString error;
            options.imageSha256 = sha256OfFile(NativePath(value("image")), &error);
            if (options.imageSha256.isEmpty())
                return usage(CliTexts::imageNeither(value("image"), error));
        }
    }
    if (isSet("filter")) {
        if (!isSet("history"))
            return usage(CliTexts::FilterWithHistory);
        options.filter = value("filter");
    }
    const QStringList files = parser.positionalArguments();
    if (isSet("history")) {
        // The export is the whole history unless a number is given.
        options.history = options.csv ? std::numeric_limits<int>::max() : 20;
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
        // Decoded as the system's file names are (NativePath).
        const QString text = NativePath::fromBytes(raw).text();
        if (NativePath(text).bytes() == raw) {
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
        options.deviceFolder.replace(it.key(), NativePath::fromBytes(it.value()).text());
    return true;
}

}  // namespace Cli
