#include "FlashCommand.h"

#include "cli/ProgressLine.h"
#include "common/OutsideText.h"
#include "common/Texts.h"
#include "desktop/DesktopSession.h"
#include "firmware/Fingerprint.h"
#include "firmware/ImageCheck.h"
#include "firmware/PublishedChecksum.h"
#include "history/FlashHistory.h"
#include "transfer/HistoryRecorder.h"
#include "ports/DeviceFolderOption.h"
#include "ports/PortNames.h"
#include "ports/PortObstacles.h"
#include "ports/PortPresence.h"
#include "ports/PortSpec.h"
#include "ports/QtSerialControl.h"
#include "transfer/Clock.h"
#include "transfer/D2xx.h"
#include "transfer/DeclareDLL.h"
#include "common/Formats.h"
#include "transfer/Machine.h"
#include "transfer/TransferEngine.h"
#include "ports/UsbDevices.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace Cli {

namespace {

// Breaks a long text into lines of at most 80 characters.
QString wrapped(const QString &text)
{
    QString out;
    int lineLength = 0;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (lineLength > 0 && lineLength + 1 + word.size() > 80) {
            out += QLatin1Char('\n');
            lineLength = 0;
        } else if (lineLength > 0) {
            out += QLatin1Char(' ');
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
    }
    return out;
}

QString helpText()
{
    return QStringLiteral(
        "Usage: flash-firmware-cli [--port PORT]... [--wait [--settle S]] [--json]\n"
        "                          [--yes] [--dry-run] [--expect-sha256 HEX]\n"
        "                          [--device-dir DIR] FILE\n"
        "       flash-firmware-cli --list-ports [--json] [--device-dir DIR]\n"
        "       flash-firmware-cli --history [N] [--json]\n"
        "\n"
        "Writes the firmware image FILE (262404 bytes) into the plotter's flash memory,\n"
        "over its USB chip (the default) or a serial port at 19200 baud 8N2, then waits\n"
        "21 seconds while the machine programs its flash. Do not turn the machine off\n"
        "until the program says \"Finished\".\n"
        "\n"
        "Options:\n"
        "  --port usb|COMn     where the machine is attached; repeat it to flash the\n"
        "                      image into several machines at once (default: the\n"
        "                      ports in FLASH_FIRMWARE_PORT, separated by commas,\n"
        "                      else usb)\n"
        "  --port usb:SERIAL   the FTDI USB chip with that serial number, needed when\n"
        "                      several are attached (--list-ports shows them)\n"
        "  --port usb@PATH     the FTDI USB chip plugged in at that USB path, as\n"
        "                      usb@1-1.2: for chips whose serial number is missing or\n"
        "                      shared (--list-ports names them so)\n"
        "  --port PATH         the serial device at PATH, as /dev/ttyUSB0 or a stable\n"
        "                      /dev/serial/by-id/... link (--list-ports shows them);\n"
        "                      a path that is not a character device is a usage error\n"
        "  --wait              station mode: wait for a machine on each port, flash it,\n"
        "                      wait until it is unplugged, and start over; Ctrl+C ends\n"
        "                      with a tally\n"
        "  --settle SECONDS    station mode: a machine is flashed once its port has been\n"
        "                      there and unchanged this long, and the next one comes\n"
        "                      after a removal this long (default: 1)\n"
        "  --json              JSON Lines on standard output, one object per event\n"
        "                      (see the manual page); messages on standard error\n"
        "  --yes               send a file of another size without asking\n"
        "  --dry-run           check everything up to the first byte (the file, its\n"
        "                      checksums, each port opened and closed, the USB chip),\n"
        "                      say what would be sent where, and send nothing; the\n"
        "                      exit status is the one a real run would have by then\n"
        "  --expect-sha256 HEX send FILE only if its SHA-256 is HEX (as its maker\n"
        "                      published it)\n"
        "  --list-ports        list the serial ports (with their stable paths) and the\n"
        "                      USB chips\n"
        "  --history [N]       print the last N transfers of the flash history (20)\n"
        "  --device-dir DIR    look for serial devices in DIR instead of /dev (also the\n"
        "                      environment variable FLASH_FIRMWARE_DEVICE_DIR), for\n"
        "                      example a folder of links to pseudo-terminals\n"
        "  -h, --help          show this help\n"
        "  -V, -v, --version   show the program's name and version\n"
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
}  // namespace

namespace {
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
        return QStringLiteral("--port %1 is not a serial device (%2)")
            .arg(shown, S_ISDIR(st.st_mode) ? QStringLiteral("a folder") : QStringLiteral("not a character device"));
    // Two names of one device (a link and its device) are one machine.
    const QString device = QFileInfo(path).canonicalFilePath();
    for (const QString &earlier : earlierPorts)
        if (earlier.contains(QLatin1Char('/')) && QFileInfo(earlier).canonicalFilePath() == device)
            return QStringLiteral("--port %1 and --port %2 are the same device %3; one machine per port")
                .arg(OutsideText::shown(earlier), shown, OutsideText::shown(device));
    return QString();
}
}  // namespace

bool parseArguments(const QStringList &arguments, Options &options, int &exitStatus)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption list(QStringLiteral("list-ports"), QString());
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("port"));
    const QCommandLineOption yes(QStringLiteral("yes"), QString());
    const QCommandLineOption wait(QStringLiteral("wait"), QString());
    const QCommandLineOption json(QStringLiteral("json"), QString());
    const QCommandLineOption expect(QStringLiteral("expect-sha256"), QString(), QStringLiteral("hex"));
    const QCommandLineOption history(QStringLiteral("history"), QString());
    const QCommandLineOption settle(QStringLiteral("settle"), QString(), QStringLiteral("seconds"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"), QString());
    parser.addOptions({help, version, list, port, yes, wait, settle, json, DeviceFolderOption::option(), expect,
                       history, dryRun});

    auto usage = [&](QString why) {
        // An argument that is not text shows as one that was never given.
        static const QRegularExpression mark(QStringLiteral("\uFDD0[0-9]+\uFDD1"));
        why.replace(mark, QStringLiteral("\uFFFD"));
        std::fprintf(stderr, "flash-firmware-cli: %s\nTry 'flash-firmware-cli --help'.\n", qPrintable(why));
        exitStatus = UsageError;
        return false;
    };
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(helpText()), stdout);
        exitStatus = Finished;
        return false;
    }
    if (parser.isSet(version)) {
        std::printf("%s\n", qPrintable(Texts::versionLine(QCoreApplication::applicationName(),
                                                          QCoreApplication::applicationVersion())));
        exitStatus = Finished;
        return false;
    }
    options.listPorts = parser.isSet(list);
    options.yes = parser.isSet(yes);
    options.wait = parser.isSet(wait);
    options.json = parser.isSet(json);
    options.dryRun = parser.isSet(dryRun);
    if (options.dryRun && (options.wait || options.listPorts || parser.isSet(history)))
        return usage(QStringLiteral("--dry-run goes with a transfer, not with --wait, --list-ports or --history"));
    if (parser.isSet(settle)) {
        if (!options.wait)
            return usage(QStringLiteral("--settle goes with --wait"));
        bool ok = false;
        const double seconds = parser.value(settle).toDouble(&ok);
        if (!ok || !(seconds >= 0 && seconds <= 60))
            return usage(QStringLiteral("--settle takes a number of seconds from 0 to 60, not \"%1\"")
                             .arg(parser.value(settle)));
        options.settleMs = qRound(seconds * 1000);
    }
    const DeviceFolderOption::Choice devices = DeviceFolderOption::choose(parser);
    if (!devices.error.isEmpty())
        return usage(devices.error);
    options.deviceFolder = devices.folder;
    // The ports come from --port, else from the environment; where they came
    // from is named when one of them is wrong.
    QStringList givenPorts = parser.values(port);
    QString portsFrom;
    const bool portsNeeded = !options.listPorts && !parser.isSet(history);
    if (givenPorts.isEmpty() && portsNeeded && !qEnvironmentVariableIsEmpty(PortVariable)) {
        givenPorts = qEnvironmentVariable(PortVariable).split(QLatin1Char(','));
        portsFrom = QStringLiteral("%1 is \"%2\": ").arg(QLatin1String(PortVariable), qEnvironmentVariable(PortVariable));
    }
    const auto portUsage = [&](const QString &why) { return usage(portsFrom + why); };
    if (!givenPorts.isEmpty()) {
        options.ports.clear();
        for (const QString &value : givenPorts) {
            QString why;
            const PortSpec named = PortSpec::parse(value, &why);
            if (!named.isValid())
                return portUsage(why);
            const QString chosen = named.text();
            if (options.ports.contains(chosen))
                return portUsage(QStringLiteral("--port %1 is named twice; one machine per port").arg(chosen));
            if (named.kind() == PortSpec::Kind::DevicePath) {
                const QString why = devicePathProblem(chosen, options.ports);
                if (!why.isEmpty())
                    return portUsage(why);
            }
            options.ports << chosen;
        }
        // Plain usb means "the only chip": beside a chip named by its serial
        // number it could be the same chip or another one.
        if (options.ports.contains(QStringLiteral("usb"))
            && std::count_if(options.ports.cbegin(), options.ports.cend(),
                             [](const QString &p) { return PortSpec::parse(p).overUsb(); }) > 1)
            return portUsage(QStringLiteral("--port usb cannot go with another USB port; name each chip by usb:SERIAL "
                                            "or usb@PATH"));
    }
    if (options.listPorts && options.wait)
        return usage(QStringLiteral("--list-ports and --wait do not go together"));
    if (parser.isSet(expect)) {
        options.expectSha256 = normalizedSha256(parser.value(expect));
        if (options.expectSha256.isEmpty())
            return usage(QStringLiteral("--expect-sha256 takes 64 hexadecimal digits, not \"%1\"")
                             .arg(parser.value(expect)));
    }
    const QStringList files = parser.positionalArguments();
    if (parser.isSet(history)) {
        options.history = 20;
        if (files.size() > 1 || options.listPorts || options.wait)
            return usage(QStringLiteral("--history takes at most one number"));
        if (files.size() == 1) {
            bool ok = false;
            options.history = files.constFirst().toInt(&ok);
            if (!ok || options.history < 1)
                return usage(QStringLiteral("--history takes a number of rows, not \"%1\"").arg(files.constFirst()));
        }
        return true;
    }
    if (options.listPorts) {
        if (!files.isEmpty())
            return usage(QStringLiteral("--list-ports takes no file"));
        return true;
    }
    if (files.size() != 1)
        return usage(files.isEmpty() ? QStringLiteral("no firmware file given")
                                     : QStringLiteral("one firmware file at a time"));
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

int statusOf(Machine::Ending::Kind kind)
{
    switch (kind) {
    case Machine::Ending::Kind::Finished:
        return Finished;
    case Machine::Ending::Kind::Failed:
        return TransferFailed;
    case Machine::Ending::Kind::NotOpened:
        return NotOpened;
    case Machine::Ending::Kind::Stopped:
        break;
    }
    return Stopped;
}

int combinedStatus(const QList<Machine::Ending::Kind> &endings)
{
    int status = Finished;
    for (const Machine::Ending::Kind kind : endings) {
        const int s = statusOf(kind);
        // Failed before not opened before stopped.
        const auto rank = [](int x) { return x == TransferFailed ? 3 : x == NotOpened ? 2 : x == Stopped ? 1 : 0; };
        if (rank(s) > rank(status))
            status = s;
    }
    return status;
}

namespace {
// Seconds to the millisecond, for JSON.
double milliseconds(double seconds)
{
    return static_cast<double>(qRound64(seconds * 1000)) / 1000;
}
}  // namespace

FlashCommand::FlashCommand(Options options, int out, int err)
    : m_options(std::move(options))
    , m_out(out)
    , m_err(err)
{
    if (m_options.json)
        m_look = Look::Json;
    else if (m_options.wait || (m_options.ports.size() > 1 && !m_out.drawsInPlace()))
        m_look = Look::Lines;
    else if (m_options.ports.size() > 1)
        m_look = Look::Block;
}

FlashCommand::~FlashCommand()
{
    // The rows of the last transfers get a short while to reach the
    // history; a history that takes longer is given up, and said.
    if (m_history && !m_history->finish(FlashHistory::ExitWaitMs) && m_history->takeFirstFailure())
        print(m_err, Texts::historyUnwritable(m_history->filePath(), m_history->givenUpReason()) + QLatin1Char('\n'));
}

void FlashCommand::waitForReaders()
{
    // No transfer runs beside a list: it is written as fast as its reader
    // (a pager) takes it, and none of it is left out.
    m_out.waitForReader();
    m_err.waitForReader();
}

void FlashCommand::print(Output &to, const QString &text)
{
    if (&to == &m_err)
        endLine();
    to.write(text);
}

void FlashCommand::say(Output &to, const Slot &slot, const QString &text, Output::Kind kind)
{
    if (m_look == Look::Single) {
        if (&to == &m_err)
            endLine();
        to.write(text, kind);
        return;
    }
    to.write(tagged(slot, text), kind);
}

QString FlashCommand::tagged(const Slot &slot, const QString &text) const
{
    if (m_look == Look::Single)
        return text;
    // Each line whole in one write, so that the lines of several ports
    // never break into each other.
    QString lines;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines += slot.port + QStringLiteral(": ") + line + QLatin1Char('\n');
    return lines;
}

void FlashCommand::json(const QString &port, const QString &event, QJsonObject fields, Output::Kind kind)
{
    fields.insert(QStringLiteral("schema"), 1);
    fields.insert(QStringLiteral("event"), event);
    fields.insert(QStringLiteral("port"), port.isEmpty() ? QJsonValue() : QJsonValue(port));
    fields.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    m_out.writeBytes(QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n', kind);
}

void FlashCommand::report(const QString &text)
{
    endLine();
    m_out.writeOr(m_err, text);
}

void FlashCommand::endLine()
{
    if (m_lineOpen) {
        m_out.write(QStringLiteral("\n"));
        m_lineOpen = false;
        m_lineWidth = 0;
    }
}

void FlashCommand::drawLine(const QString &line, Output::Kind kind)
{
    // Over the line drawn before; spaces cover what any line before had
    // beyond (a redraw that waited for the terminal may have been replaced
    // by a newer one, so the widest counts).
    QString text = QLatin1Char('\r') + line;
    if (m_lineWidth > line.size())
        text += QString(m_lineWidth - line.size(), QLatin1Char(' '));
    m_out.write(text, kind);
    m_lineWidth = std::max(m_lineWidth, static_cast<int>(line.size()));
    m_lineOpen = true;
}

void FlashCommand::setLine(Slot &slot, const QString &line, Output::Kind kind)
{
    slot.line = line;
    drawBlock(kind);
}

void FlashCommand::drawBlock(Output::Kind kind)
{
    // Back to the block's first line, then every line over its old one.
    QString text;
    if (m_blockDrawn > 0)
        text += QStringLiteral("\033[%1A").arg(m_blockDrawn);
    for (const auto &slot : m_slots)
        text += QLatin1Char('\r') + ProgressLine::fit(slot->line, m_out.columns() - 1) + QStringLiteral("\033[K\n");
    // Only a redraw over a block already drawn may be replaced by the next.
    m_out.write(text, m_blockDrawn > 0 ? kind : Output::Kind::Message);
    m_blockDrawn = static_cast<int>(m_slots.size());
}

void FlashCommand::terminalLost()
{
    if (m_out.isTerminal())
        m_out.close();
    if (m_err.isTerminal())
        m_err.close();
}

void FlashCommand::terminalResized()
{
    m_out.readWidth();
    if (m_look == Look::Block && m_blockDrawn > 0) {
        for (const auto &slot : m_slots)
            slot->lastShown = -1;
        // The old lines may have wrapped: the block starts afresh below.
        m_blockDrawn = 0;
        drawBlock();
        return;
    }
    if (m_look != Look::Single || !m_out.drawsInPlace() || !m_lineOpen || m_slots.empty())
        return;
    // A narrower terminal has wrapped the old line: start afresh below it.
    m_out.write(QStringLiteral("\n"));
    m_lineWidth = 0;
    Slot &slot = *m_slots.front();
    if (slot.machine && slot.machine->engine()->sending()) {
        slot.lastShown = -1;
        showProgress(slot, slot.taken, slot.machine->totalBytes(), slot.elapsed);
    }
}

int FlashCommand::listPorts()
{
    waitForReaders();
    const bool asJson = m_options.json;
    SerialPlaces places;
    places.deviceFolder = m_options.deviceFolder;
    // The COM ports, then serial devices with a stable path but no COM
    // name (beyond COM9), named by that path.
    QList<PortInfo> ports = PortNames(places).ports();
    QStringList stablePaths;
    for (const PortInfo &port : std::as_const(ports))
        stablePaths << PortSpec::stablePath(port.device, places.deviceFolder);
    const QDir byId(places.deviceFolder + QStringLiteral("/serial/by-id"));
    for (const QFileInfo &link : byId.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString device = link.canonicalFilePath();
        const bool named = std::any_of(ports.cbegin(), ports.cend(),
                                       [&](const PortInfo &p) { return p.device == device; });
        if (device.isEmpty() || named)
            continue;
        PortInfo unnumbered;
        unnumbered.name = link.absoluteFilePath();
        unnumbered.device = device;
        ports << unnumbered;
        stablePaths << unnumbered.name;
    }
    for (int i = 0; i < ports.size(); ++i) {
        const PortInfo &port = ports.at(i);
        const QString stablePath = stablePaths.at(i);
        // What --port takes for it.
        const QString portName = port.number > 0 ? port.portName() : stablePath;
        QtSerialControl control(places);
        if (port.number > 0)
            control.setCommPort(port.number);
        else
            control.setPortName(stablePath);
        control.setPortDevice(port.device);
        QString error;
        try {
            control.setPortOpen(true);
            control.setPortOpen(false);
        } catch (const CommError &e) {
            error = QString::fromStdString(e.what());
        }
        if (asJson) {
            json(portName, QStringLiteral("port"),
                 {{QStringLiteral("device"), port.device},
                  {QStringLiteral("stable_path"), stablePath.isEmpty() ? QJsonValue() : QJsonValue(stablePath)},
                  {QStringLiteral("name"), port.name},
                  {QStringLiteral("description"), port.description},
                  {QStringLiteral("manufacturer"), port.manufacturer},
                  {QStringLiteral("serial_number"), port.serialNumber},
                  {QStringLiteral("opens"), error.isEmpty()},
                  {QStringLiteral("error"), error.isEmpty() ? QJsonValue() : QJsonValue(error)}});
            continue;
        }
        const QString state = error.isEmpty() ? QString() : QStringLiteral("  (%1)").arg(error);
        QStringList details = Texts::portDetails(port.device, port.name, port.description, port.manufacturer,
                                                 port.serialNumber)
                                  .split(QLatin1Char('\n'));
        if (!stablePath.isEmpty() && port.number > 0)
            details << QStringLiteral("Stable path: ") + OutsideText::shown(stablePath);
        print(m_out, QStringLiteral("%1  %2%3\n").arg(OutsideText::shown(portName), details.takeFirst(), state));
        for (const QString &line : details)
            print(m_out, QStringLiteral("      %1\n").arg(line));
    }
    // The USB device as the system lists it. Opening it here could take a
    // chip from the kernel's serial driver (libftdi does), so it is not opened.
    d2xx::Library library;
    const QString through = library.functions() ? (library.usesLibftdi() ? QStringLiteral("libftdi") : library.fileName())
                                                : QString();
    DeclareDLL usbDriver(library);
    const QList<d2xx::FtdiDevice> chips = usbDriver.attachedChips();
    const QString usb = QStringLiteral("usb");
    for (const d2xx::FtdiDevice &chip : chips) {
        if (asJson) {
            json(d2xx::usbPortOf(chip, chips).text(), QStringLiteral("usb-chip"),
                 {{QStringLiteral("product"), QStringLiteral("0403:%1").arg(chip.product)},
                  {QStringLiteral("description"), chip.description},
                  {QStringLiteral("serial_number"), chip.serialNumber},
                  {QStringLiteral("node"), chip.node},
                  {QStringLiteral("usb_port"), chip.port},
                  {QStringLiteral("held_by_serial_driver"), chip.heldBySerialDriver},
                  {QStringLiteral("serial_ports"), QJsonArray::fromStringList(chip.serialPorts)}});
            continue;
        }
        print(m_out, QStringLiteral("USB  %1\n").arg(Machine::usbChipEntry(chip, chips)));
    }
    if (asJson) {
        json(usb, QStringLiteral("usb-driver"),
             {{QStringLiteral("driver"), through.isEmpty() ? QJsonValue() : QJsonValue(through)},
              {QStringLiteral("error"), through.isEmpty() ? QJsonValue(library.errorString()) : QJsonValue()}});
        return Finished;
    }
    if (chips.isEmpty())
        print(m_out, QStringLiteral("USB  no FTDI chip attached\n"));
    if (through.isEmpty())
        print(m_out, QStringLiteral("USB  no driver library: %1\n").arg(library.errorString()));
    else
        print(m_out, QStringLiteral("USB  driver: %1\n").arg(through));
    return Finished;
}

bool FlashCommand::start(int &exitStatus)
{
    const ImageCheckResult check = checkImage(m_options.file);
    if (!check.readable) {
        print(m_err, check.error + QLatin1Char('\n'));
        exitStatus = FileRefused;
        return false;
    }
    if (!check.sizeOk() && !m_options.yes) {
        QString question = wrongSizeQuestion(m_options.file, check.length);
        question.replace(QChar(13), QLatin1Char('\n'));
        print(m_err, question + QStringLiteral("\nNothing was sent. Give --yes to send it anyway.\n"));
        exitStatus = FileRefused;
        return false;
    }
    if (!checkFingerprint(check, m_sha256)) {
        exitStatus = FileRefused;
        return false;
    }
    m_job = TransferJob::checked(m_options.file, check, TransferJob::Port::Usb);
    m_job.sha256 = m_sha256;
    m_facts = std::make_unique<HostFacts>();
    if (m_options.dryRun) {
        exitStatus = dryRun();
        return false;
    }
    m_history = std::make_unique<FlashHistory>();
    // The computer must not sleep while a machine is flashed, as with the window.
    m_desktop = std::make_unique<DesktopSession>();

    for (const QString &port : std::as_const(m_options.ports)) {
        auto slot = std::make_unique<Slot>();
        slot->port = port;
        slot->line = QStringLiteral("%1  opening").arg(port, -4);
        m_slots.push_back(std::move(slot));
    }

    if (m_options.wait) {
        SerialPlaces places;
        places.deviceFolder = m_options.deviceFolder;
        m_station = std::make_unique<Station>(std::make_unique<PolledPortPresence>(places), m_options.settleMs);
        connect(m_station.get(), &Station::ready, this, &FlashCommand::machineReady);
        connect(m_station.get(), &Station::waitingForMachine, this,
                [this](const QString &port) { sayWaiting(*slotOf(port), Waiting::NextMachine); });
        connect(m_station.get(), &Station::waitingForRemoval, this,
                [this](const QString &port) { sayWaiting(*slotOf(port), Waiting::Removal); });
        for (const auto &slot : m_slots)
            sayWaiting(*slot, Waiting::FirstMachine);
        m_station->watch(m_options.ports);
        return true;
    }

    if (m_look == Look::Block)
        drawBlock();
    int status = Finished;
    QMetaObject::Connection early = connect(this, &FlashCommand::done, this, [&status](int s) { status = s; });
    for (const auto &slot : m_slots)
        startMachine(*slot);
    disconnect(early);
    if (m_doneSent) {
        exitStatus = status;
        return false;
    }
    return true;
}

bool FlashCommand::checkFingerprint(const ImageCheckResult &check, QString &sha256)
{
    const NativePath path(m_options.file);
    // In JSON Lines the fingerprint is in the started event; people read it
    // on standard error. Where lines carry their port, it goes with each.
    Output &infoOutput = m_look == Look::Json ? m_err : m_out;
    auto info = [&](const QString &text) {
        if (m_look != Look::Lines) {
            print(infoOutput, text);
            return;
        }
        QString lines;
        for (const QString &port : std::as_const(m_options.ports))
            lines += port + QStringLiteral(": ") + text;
        infoOutput.write(lines);
    };
    if (!check.image.isEmpty()) {
        sha256 = sha256Hex(check.image);
    } else {
        // A file of another size is read for its fingerprint now; it must
        // still be the file that was checked.
        QString error;
        FileIdentity identity;
        sha256 = sha256OfFile(path, &error, &identity);
        if (!sha256.isEmpty() && identity != check.identity)
            error = Texts::fileCannotBeRead(path.text(), Texts::FileChangedWhileRead);
        if (!error.isEmpty()) {
            print(m_err, error + QStringLiteral("\nNothing was sent.\n"));
            return false;
        }
    }
    info(Texts::fingerprintLine(sha256) + QLatin1Char('\n'));

    if (!m_options.expectSha256.isEmpty() && m_options.expectSha256 != sha256) {
        print(m_err, Texts::fingerprintMismatch(path.text(), sha256, Texts::ExpectedOption, m_options.expectSha256)
                         + QStringLiteral("\nNothing was sent.\n"));
        return false;
    }
    const PublishedChecksum published = publishedChecksumFor(path);
    switch (published.state) {
    case PublishedChecksum::State::None:
        return true;
    case PublishedChecksum::State::Found:
        if (published.sha256 == sha256) {
            info(Texts::fingerprintMatches(published.file.text()) + QLatin1Char('\n'));
            return true;
        }
        print(m_err, Texts::fingerprintMismatch(path.text(), sha256, published.file.text(), published.sha256)
                         + QStringLiteral("\nNothing was sent.\n"));
        return false;
    case PublishedChecksum::State::Unreadable:
    case PublishedChecksum::State::Unparsable:
        break;
    }
    print(m_err, Texts::checksumFileUnusable(published.file.text(), published.problem)
                     + QStringLiteral("\nNothing was sent.\n"));
    return false;
}

int FlashCommand::printHistory(int count)
{
    waitForReaders();
    const FlashHistory history;
    QString error;
    const QList<HistoryRow> rows = history.lastRows(count, &error);
    if (!error.isEmpty()) {
        print(m_err, Texts::historyUnreadable(history.filePath(), error) + QLatin1Char('\n'));
        return TransferFailed;
    }
    if (m_options.json) {
        // One event per row, every field whole, under the history's own column names.
        for (const HistoryRow &row : std::as_const(rows)) {
            const QStringList values = row.fields();
            QJsonObject fields;
            for (int i = 0; i < FlashHistory::Columns.size() && i < values.size(); ++i)
                fields.insert(FlashHistory::Columns.at(i), values.at(i));
            fields.insert(QStringLiteral("size"), row.size);
            fields.insert(QStringLiteral("bytes"), row.bytes);
            fields.insert(QStringLiteral("seconds"), milliseconds(row.seconds));
            fields.insert(QStringLiteral("sha256"), row.sha256.isEmpty() ? QJsonValue() : QJsonValue(row.sha256));
            fields.insert(QStringLiteral("message"), row.message.isEmpty() ? QJsonValue() : QJsonValue(row.message));
            fields.remove(QStringLiteral("port"));
            json(row.port, QStringLiteral("history"), fields);
        }
        return Finished;
    }
    if (rows.isEmpty()) {
        print(m_out, Texts::historyEmpty(history.filePath()) + QLatin1Char('\n'));
        return Finished;
    }
    // Aligned columns; the fingerprint shortened, the message last: on a
    // terminal all fitted to its width, elsewhere (and in --json) whole.
    const auto fitted = [this](const QString &message, int room) {
        if (!m_out.isTerminal() || message.size() <= room)
            return message;
        return message.left(std::max(room - 1, 0)) + QStringLiteral("…");
    };
    QList<QStringList> table;
    table << QStringList{QStringLiteral("STARTED"), QStringLiteral("PROGRAM"), QStringLiteral("PORT"),
                         QStringLiteral("ENDING"), QStringLiteral("BYTES"), QStringLiteral("SECONDS"),
                         QStringLiteral("SHA256"), QStringLiteral("DEVICE"), QStringLiteral("FILE"),
                         QStringLiteral("MESSAGE")};
    auto oneLine = [](QString text) {
        return OutsideText::shown(text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r')));
    };
    for (const HistoryRow &row : std::as_const(rows)) {
        const QStringList f = row.fields();
        table << QStringList{row.started,  row.program, oneLine(row.port), row.ending, f.at(8), f.at(9),
                             row.sha256.left(12), oneLine(row.device), oneLine(row.file), oneLine(row.message)};
    }
    QList<int> widths(table.constFirst().size(), 0);
    for (const QStringList &line : std::as_const(table))
        for (int i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], int(line.at(i).size()));
    enum { Started, Program, Port, Ending, Bytes, Seconds, Sha256, Device, File, Message };
    QList<int> shown{Started, Program, Port, Ending, Bytes, Seconds, Sha256, Device, File, Message};
    if (m_out.isTerminal()) {
        // Too wide for the terminal: the columns a reader can best do
        // without are left out, the start is shown to the minute, then the
        // file and the port keep their ends (down to MinimumWidth), and the
        // message gets the rest, which is some room at least.
        constexpr int MinimumWidth = 12;
        const int messageRoom = std::min(widths.at(Message), 20);
        const auto width = [&] {
            int sum = messageRoom;
            for (const int i : std::as_const(shown))
                sum += (i == Message ? 0 : widths.at(i)) + 2;
            return sum - 2;
        };
        for (const int column : {Sha256, Device, Program, Seconds, Bytes})
            if (width() > m_out.columns())
                shown.removeOne(column);
        if (width() > m_out.columns()) {
            for (int row = 1; row < table.size(); ++row)
                table[row][Started] = table.at(row).at(Started).left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
            widths[Started] = 16;
        }
        while (width() > m_out.columns()) {
            const int widest = widths.at(File) >= widths.at(Port) ? File : Port;
            if (widths.at(widest) <= MinimumWidth)
                break;
            --widths[widest];
        }
    }
    const auto cut = [](const QString &text, int width) {
        return text.size() <= width ? text : QStringLiteral("…") + text.right(std::max(width - 1, 0));
    };
    for (const QStringList &line : std::as_const(table)) {
        QString text;
        for (const int i : std::as_const(shown)) {
            if (i != Started)
                text += QStringLiteral("  ");
            if (i == Bytes || i == Seconds)
                text += line.at(i).rightJustified(widths.at(i));
            else if (i != Message)
                text += cut(line.at(i), widths.at(i)).leftJustified(widths.at(i));
            else
                text += fitted(line.at(i), m_out.columns() - static_cast<int>(text.size()));
        }
        print(m_out, text.trimmed() + QLatin1Char('\n'));
    }
    return Finished;
}

QString FlashCommand::destination(const Slot &slot) const
{
    return PortSpec::parse(slot.port).destination();
}

int FlashCommand::dryRun()
{
    QList<Machine::Ending::Kind> endings;
    for (const QString &port : std::as_const(m_options.ports)) {
        const PortSpec named = PortSpec::parse(port);
        QString device;
        const QString problem = named.overUsb() ? usbReady(named, device) : serialReady(named, device);
        endings << (problem.isEmpty() ? Machine::Ending::Kind::Finished : Machine::Ending::Kind::NotOpened);
        Slot slot;
        slot.port = port;
        if (m_look == Look::Json) {
            json(port, QStringLiteral("dry_run"),
                 {{QStringLiteral("ready"), problem.isEmpty()},
                  {QStringLiteral("device"), device.isEmpty() ? QJsonValue() : QJsonValue(device)},
                  {QStringLiteral("file"), FlashHistory::escapedFileName(m_options.file.bytes())},
                  {QStringLiteral("size"), m_job.totalBytes},
                  {QStringLiteral("sha256"), m_sha256.isEmpty() ? QJsonValue() : QJsonValue(m_sha256)},
                  {QStringLiteral("message"), problem.isEmpty() ? QJsonValue() : QJsonValue(problem)},
                  {QStringLiteral("exit_status"), problem.isEmpty() ? Finished : NotOpened}});
        }
        if (!problem.isEmpty()) {
            m_look == Look::Single ? print(m_err, problem + QLatin1Char('\n')) : say(m_err, slot, problem);
        } else if (m_look != Look::Json) {
            const QString ready = QStringLiteral("Ready: a real run would send %1 (%2 bytes) to %3")
                                      .arg(OutsideText::shown(m_options.file.text()))
                                      .arg(m_job.totalBytes)
                                      .arg(destination(slot));
            say(m_out, slot,
                ready + (device.isEmpty() || device == port ? QString() : QStringLiteral(" (%1)").arg(OutsideText::shown(device)))
                    + QLatin1Char('\n'));
        }
    }
    print(m_err, QStringLiteral("Dry run: nothing was sent.\n"));
    return m_options.ports.size() > 1 ? combinedStatus(endings) : statusOf(endings.value(0));
}

QString FlashCommand::serialReady(const PortSpec &port, QString &device) const
{
    SerialPlaces places;
    places.deviceFolder = m_options.deviceFolder;
    QtSerialControl control(places);
    if (port.kind() == PortSpec::Kind::DevicePath) {
        control.setPortDevice(port.devicePath());
        control.setPortName(port.devicePath());
        device = QFileInfo(port.devicePath()).canonicalFilePath();
    } else {
        control.setCommPort(port.comNumber());
        const std::optional<PortInfo> info = PortNames(places).port(port.comNumber());
        device = info ? info->device : QString();
        if (info)
            control.setPortDevice(info->device);
    }
    // Opened with the line settings, locked, and closed again: as a
    // transfer would find the port, without a byte on the line.
    try {
        control.setSettings(Texts::LineSettings);
        control.setPortOpen(true);
        control.setPortOpen(false);
    } catch (const CommError &error) {
        // With what stands in the port's way, as a transfer tells it.
        QString message = QString::fromStdString(error.what());
        PortInfo info;
        info.number = port.comNumber();
        info.name = info.device = error.device().isEmpty() ? device : error.device();
        for (const PortInfo &listed : PortNames(places).ports())
            if (listed.device == info.device)
                info = listed;
        for (const QString &cause :
             PortObstacles::causes(*m_facts, info, PortObstacles::Situation::CannotOpen, error.kind(), error.group()))
            message += QLatin1Char('\n') + cause;
        return message + QLatin1Char('\n')
            + Texts::portNotOpened(port.kind() == PortSpec::Kind::DevicePath ? port.devicePath() : port.text());
    }
    return QString();
}

QString FlashCommand::usbReady(const PortSpec &port, QString &device) const
{
    d2xx::Library library;
    DeclareDLL usb(library);
    QString why;
    if (!usb.driverAvailable(&why))
        return why + QLatin1Char('\n') + Texts::UsbLibraryMissingLine;
    const QList<d2xx::FtdiDevice> chips = usb.attachedChips();
    const QList<d2xx::FtdiDevice> named = d2xx::chipsNamedBy(port, chips);
    if (named.size() > 1 && port.kind() != PortSpec::Kind::UsbPlace) {
        QStringList entries;
        for (const d2xx::FtdiDevice &chip : named)
            entries << QStringLiteral("  ") + Machine::usbChipEntry(chip, chips);
        return port.kind() == PortSpec::Kind::AnyUsb
            ? Texts::usbSeveralChips(chips.size(), entries.join(QLatin1Char('\n')))
            : Texts::usbSerialShared(port.serialNumber(), named.size(), entries.join(QLatin1Char('\n')));
    }
    usb.OpenUSBDevice(port.serialNumber(), port.usbPath());
    if (!usb.deviceOpen())
        return Texts::UsbError + QLatin1Char('\n') + usb.failureCause();
    usb.closeDevice();
    if (named.size() == 1)
        device = OutsideText::shown(Texts::usbChipLine(named.first().description, named.first().serialNumber,
                                                       named.first().port));
    return QString();
}

bool FlashCommand::startMachine(Slot &slot)
{
    slot.machine = std::make_unique<Machine>(slot.port, m_options.deviceFolder);
    slot.machine->setSystemFacts(m_facts.get());
    // Each machine's transfer gets its own row in the flash history.
    HistoryRecorder *recorder = HistoryRecorder::attach(*slot.machine->engine(), *m_history, QStringLiteral("cli"));
    connect(recorder, &HistoryRecorder::unwritable, this, [this](const QString &message) {
        print(m_err, message + QLatin1Char('\n'));
    });
    slot.lastShown = -1;
    slot.taken = 0;
    slot.elapsed = 0;
    slot.device.clear();
    Machine *machine = slot.machine.get();
    Slot *s = &slot;

    connect(machine, &Machine::opened, this, [this, s, machine] {
        s->device = machine->device();
        m_desktop->transferOpened();
        switch (m_look) {
        case Look::Single:
            print(m_out, QStringLiteral("Sending %1 (%2 bytes) to %3\n")
                             .arg(OutsideText::shown(m_options.file.text()), QString::number(machine->totalBytes()),
                                  destination(*s)));
            break;
        case Look::Lines:
            say(m_out, *s, QStringLiteral("Sending %1 (%2 bytes) to %3 (%4)\n")
                               .arg(OutsideText::shown(m_options.file.text()), QString::number(machine->totalBytes()),
                                    destination(*s), OutsideText::shown(s->device)));
            break;
        case Look::Block:
            setLine(*s, QStringLiteral("%1  sending").arg(s->port, -4));
            break;
        case Look::Json:
            json(s->port, QStringLiteral("opened"), {{QStringLiteral("device"), s->device}});
            break;
        }
    });
    connect(machine, &Machine::progress, this,
            [this, s](qint64 taken, qint64 total, double elapsed) { showProgress(*s, taken, total, elapsed); });
    connect(machine, &Machine::programmingStarted, this, [this, s](bool waiting) {
        if (m_look == Look::Single)
            endLine();
        if (!waiting)
            return;
        switch (m_look) {
        case Look::Single:
        case Look::Lines:
            say(m_out, *s, Texts::DoNotTurnOff + QStringLiteral(" The machine is programming its flash.\n"));
            break;
        case Look::Block:
            setLine(*s, QStringLiteral("%1  programming its flash").arg(s->port, -4));
            break;
        case Look::Json:
            json(s->port, QStringLiteral("programming"),
                 {{QStringLiteral("seconds_left"), TransferEngine::ProgrammingSeconds}});
            break;
        }
    });
    connect(machine, &Machine::programmingLeft, this, [this, s](int left) { showProgramming(*s, left); });
    connect(machine, &Machine::stopping, this, [this, s] {
        if (m_look == Look::Block)
            setLine(*s, QStringLiteral("%1  stopping after the chunk under way").arg(s->port, -4));
        else
            say(m_err, *s, QStringLiteral("Stopping after the chunk under way...\n"));
    });
    connect(machine, &Machine::ended, this, [this, s](const Machine::Ending &ending) { machineEnded(*s, ending); });

    if (m_look == Look::Json) {
        QJsonObject fields{{QStringLiteral("file"), FlashHistory::escapedFileName(m_options.file.bytes())},
                           {QStringLiteral("size"), m_job.totalBytes},
                           {QStringLiteral("sha256"), m_sha256.isEmpty() ? QJsonValue() : QJsonValue(m_sha256)}};
        if (!slot.identity.isEmpty())
            fields.insert(QStringLiteral("identity"), slot.identity);
        json(s->port, QStringLiteral("started"), fields);
    }
    return machine->start(m_job);
}

void FlashCommand::showProgress(Slot &slot, qint64 taken, qint64 total, double elapsed)
{
    // "100%" only for the whole image: rounded, the last chunks would show it too.
    const int percent = taken < total ? std::min(percentSent(taken, total), 99) : 100;
    slot.taken = taken;
    slot.elapsed = elapsed;
    const double left = taken > 0 ? elapsed * static_cast<double>(total - taken) / static_cast<double>(taken) : 0;
    const bool terminalLine = m_look == Look::Block || (m_look == Look::Single && m_out.drawsInPlace());
    // When the reader lags, progress is left out or redrawn only at its
    // newest; the last, the whole image, is always shown.
    const bool whole = taken == total;
    const Output::Kind lineKind = whole ? Output::Kind::Message : Output::Kind::Progress;
    const Output::Kind redrawKind = whole ? Output::Kind::Message : Output::Kind::Redraw;
    if (!terminalLine && m_look != Look::Json) {
        // Plain lines: one at every tenth of the image.
        const int tenth = percent / 10;
        if (tenth == slot.lastShown)
            return;
        slot.lastShown = tenth;
        say(m_out, slot, QStringLiteral("%1% %2 of %3 bytes in %4 seconds\n")
                             .arg(percent)
                             .arg(taken)
                             .arg(total)
                             .arg(oneDecimal(elapsed)),
            lineKind);
        return;
    }
    // At most once per percent.
    if (percent == slot.lastShown && taken != total)
        return;
    slot.lastShown = percent;
    switch (m_look) {
    case Look::Json:
        json(slot.port, QStringLiteral("progress"),
             {{QStringLiteral("bytes"), taken}, {QStringLiteral("total"), total}, {QStringLiteral("elapsed"), milliseconds(elapsed)}},
             lineKind);
        break;
    case Look::Block:
        setLine(slot, ProgressLine::make(percent, taken, total, elapsed, left, m_out.columns() - 1,
                                         QStringLiteral("%1 ").arg(slot.port, -4)),
                redrawKind);
        break;
    default:
        // One column is left free: a line that reaches the last column
        // makes some terminals start a new row.
        drawLine(ProgressLine::make(percent, taken, total, elapsed, left, m_out.columns() - 1), redrawKind);
        break;
    }
}

void FlashCommand::showProgramming(Slot &slot, int left)
{
    switch (m_look) {
    case Look::Json:
        json(slot.port, QStringLiteral("programming"), {{QStringLiteral("seconds_left"), left}},
             Output::Kind::Progress);
        return;
    case Look::Block:
        setLine(slot, QStringLiteral("%1  Programming: %2 s left").arg(slot.port, -4).arg(left, 2),
                Output::Kind::Redraw);
        return;
    case Look::Single:
        if (m_out.drawsInPlace()) {
            drawLine(ProgressLine::fit(QStringLiteral("Programming: %1 s left").arg(left, 2), m_out.columns() - 1),
                     Output::Kind::Redraw);
            return;
        }
        break;
    case Look::Lines:
        break;
    }
    if (left > 0 && (left % 5 == 0 || left <= 3))
        say(m_out, slot, QStringLiteral("Programming: %1 s left\n").arg(left), Output::Kind::Progress);
}

// Every machine's ending passes here, once: what is shown and kept of it.
void FlashCommand::machineEnded(Slot &slot, const Machine::Ending &ending)
{
    if (m_options.wait && ending.kind == Machine::Ending::Kind::NotOpened) {
        portNotReady(slot, ending);
        return;
    }
    m_endings << ending;
    const bool finished = ending.kind == Machine::Ending::Kind::Finished;
    switch (m_look) {
    case Look::Single:
        if (finished)
            report(ending.message + QLatin1Char('\n'));
        else
            print(m_err, ending.message + QLatin1Char('\n'));
        break;
    case Look::Lines:
        // A finish on standard output, or on standard error when that is gone.
        if (finished)
            m_out.writeOr(m_err, tagged(slot, ending.message));
        else
            say(m_err, slot, ending.message);
        break;
    case Look::Block:
        setLine(slot, QStringLiteral("%1  %2").arg(slot.port, -4, QLatin1Char(' '))
                          .arg(finished ? ending.message : Endings::commandLineWord(ending.kind) + QStringLiteral(": ")
                                                               + ending.statusLine));
        if (!finished)
            m_laterMessages << QStringLiteral("%1: %2").arg(slot.port, ending.message);
        break;
    case Look::Json: {
        QJsonObject fields{{QStringLiteral("device"), slot.device.isEmpty() ? QJsonValue() : QJsonValue(slot.device)},
                           {QStringLiteral("bytes"), ending.delivered},
                           {QStringLiteral("seconds"), milliseconds(ending.seconds)}};
        if (!finished) {
            fields.insert(QStringLiteral("message"), ending.message);
            fields.insert(QStringLiteral("exit_status"), statusOf(ending.kind));
            fields.insert(QStringLiteral("whole_image"), ending.wholeImage);
        }
        json(slot.port, Endings::jsonEvent(ending.kind), fields);
        // For a person watching: the message on standard error.
        say(m_err, slot, ending.message);
        break;
    }
    }

    const bool anyRunning = std::any_of(m_slots.cbegin(), m_slots.cend(),
                                        [](const auto &x) { return x->machine && x->machine->running(); });
    if (!anyRunning)
        m_desktop->transferEnded(ending.kind, ending.message, false);

    if (m_options.wait) {
        if (m_interrupted) {
            if (!anyRunning)
                endStation();
        } else {
            m_station->machineDone(slot.port);
        }
        return;
    }
    if (!anyRunning && static_cast<size_t>(m_endings.size()) == m_slots.size())
        allEnded();
}

void FlashCommand::allEnded()
{
    QList<Machine::Ending::Kind> kinds;
    for (const Machine::Ending &e : std::as_const(m_endings))
        kinds << e.kind;
    if (m_slots.size() > 1 && m_look != Look::Json) {
        printSummary();
        for (const QString &message : std::as_const(m_laterMessages))
            print(m_err, message + QLatin1Char('\n'));
    }
    m_doneSent = true;
    emit done(m_slots.size() > 1 ? combinedStatus(kinds) : statusOf(kinds.value(0)));
}

void FlashCommand::printSummary()
{
    QList<QStringList> rows{{QStringLiteral("Port"), QStringLiteral("Device"), QStringLiteral("Ending"),
                             QStringLiteral("Bytes"), QStringLiteral("Seconds")}};
    for (const auto &slot : m_slots) {
        if (!slot->machine || !slot->machine->hasEnded())
            continue;
        const Machine::Ending &e = slot->machine->ending();
        rows << QStringList{slot->port, slot->device.isEmpty() ? QStringLiteral("-") : OutsideText::shown(slot->device),
                            Endings::commandLineWord(e.kind), QString::number(e.delivered), oneDecimal(e.seconds)};
    }
    QList<int> widths(rows.first().size(), 0);
    for (const QStringList &row : rows)
        for (int i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], static_cast<int>(row[i].size()));
    QString table;
    for (const QStringList &row : rows) {
        QString line;
        for (int i = 0; i < row.size(); ++i) {
            // Numbers to the right, words to the left.
            const bool number = i >= 3;
            line += (number ? row[i].rightJustified(widths[i]) : row[i].leftJustified(widths[i]))
                + (i + 1 < row.size() ? QStringLiteral("  ") : QString());
        }
        table += line.trimmed() == line ? line : line.trimmed();
        table += QLatin1Char('\n');
    }
    m_out.writeOr(m_err, table);
}

void FlashCommand::interrupt()
{
    if (m_options.wait && !m_interrupted) {
        m_interrupted = true;
        m_station->stop();
        for (const auto &slot : m_slots)
            if (slot->machine && slot->machine->running())
                slot->machine->stop();
        // Those still sending end after their chunk; the tally follows them.
        const bool stillRunning = std::any_of(m_slots.cbegin(), m_slots.cend(),
                                              [](const auto &x) { return x->machine && x->machine->running(); });
        if (!stillRunning)
            endStation();
        return;
    }
    for (const auto &slot : m_slots)
        if (slot->machine && slot->machine->running())
            slot->machine->stop();
}

FlashCommand::Slot *FlashCommand::slotOf(const QString &port)
{
    for (const auto &slot : m_slots)
        if (slot->port == port)
            return slot.get();
    return nullptr;
}

void FlashCommand::machineReady(const QString &port, const QString &identity, bool again)
{
    Slot *slot = slotOf(port);
    if (!slot || m_interrupted)
        return;
    slot->identity = identity;
    if (!again) {
        if (m_look == Look::Json)
            json(slot->port, QStringLiteral("attached"), {{QStringLiteral("identity"), identity}});
        else
            say(m_out, *slot, QStringLiteral("machine attached: %1\n").arg(OutsideText::shown(identity)));
    }
    startMachine(*slot);
}

// A port that did not open has no machine that failed: it is not counted,
// and the station tries it again.
void FlashCommand::portNotReady(Slot &slot, const Machine::Ending &ending)
{
    if (m_interrupted) {
        const bool anyRunning = std::any_of(m_slots.cbegin(), m_slots.cend(),
                                            [](const auto &x) { return x->machine && x->machine->running(); });
        if (!anyRunning)
            endStation();
        return;
    }
    const bool retrying = m_station->notOpened(slot.port, ending.mayOpenSoon);
    const QString next = retrying ? QStringLiteral("trying again in a second")
                                  : QStringLiteral("trying again when the port changes");
    if (m_look == Look::Json)
        json(slot.port, QStringLiteral("not_ready"),
             {{QStringLiteral("message"), ending.message}, {QStringLiteral("retrying"), retrying}});
    say(m_err, slot, QStringLiteral("not ready: %1\n%2\n").arg(ending.message, next));
}

void FlashCommand::sayWaiting(const Slot &slot, Waiting what)
{
    if (m_look == Look::Json) {
        json(slot.port, QStringLiteral("waiting"),
             {{QStringLiteral("for"), what == Waiting::Removal ? QStringLiteral("removal") : QStringLiteral("machine")}});
        return;
    }
    say(m_out, slot, what == Waiting::FirstMachine ? QStringLiteral("waiting for a machine\n")
                     : what == Waiting::NextMachine ? QStringLiteral("waiting for the next machine\n")
                                                    : QStringLiteral("waiting until the machine is unplugged\n"));
}

void FlashCommand::endStation()
{
    if (m_doneSent)
        return;
    int finished = 0;
    int failed = 0;
    int stopped = 0;
    for (const Machine::Ending &e : std::as_const(m_endings)) {
        switch (e.kind) {
        case Machine::Ending::Kind::Finished:
            ++finished;
            break;
        case Machine::Ending::Kind::Stopped:
            ++stopped;
            break;
        default:
            ++failed;
            break;
        }
    }
    if (m_look == Look::Json) {
        json(QString(), QStringLiteral("tally"),
             {{QStringLiteral("finished"), finished}, {QStringLiteral("failed"), failed},
              {QStringLiteral("stopped"), stopped}});
    } else {
        QString tally = QStringLiteral("%1 finished, %2 failed").arg(finished).arg(failed);
        if (stopped > 0)
            tally += QStringLiteral(", %1 stopped").arg(stopped);
        m_out.writeOr(m_err, tally + QLatin1Char('\n'));
    }
    m_doneSent = true;
    emit done(failed > 0 ? TransferFailed : stopped > 0 ? Stopped : Finished);
}

}  // namespace Cli
