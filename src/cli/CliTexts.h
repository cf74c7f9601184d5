/*
 * Builds every sentence the command-line program prints, each looked up in the "Texts" translation
 * context. Fixed sentences are Text constants marked with QT_TRANSLATE_NOOP, which only records
 * the English for extraction, so they are translated when a constant is turned into a string.
 * Sentences with values are inline functions that translate the whole sentence first and then fill
 * its %1, %2 markers with QString::arg. Nothing here keeps state. FlashCommand.cpp, for one,
 * chooses among the station-place sentences by the kind of a pinned port's place.
 */
#pragma once
// What the command-line program says in its own words: the lines of a
// transfer, a dry run and a station, the listings and the usage errors.
// Texts it shares with the window are in common/Texts.h; the texts here are
// translated in the same way (constants are Texts::Text, sentences with parts
// are translated whole). Option names, JSON words and the history's words
// stay English.

#include "common/Ending.h"
#include "common/Texts.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace CliTexts {

using Texts::Text;

// FlashCommand::start appends this after the wrong-size message and Texts::NothingSent, joined by
// a space, when it refuses a file because --yes was not given.
inline constexpr Text GiveYes{QT_TRANSLATE_NOOP("Texts", "Give --yes to send it anyway.")};
inline constexpr Text DryRunOver{QT_TRANSLATE_NOOP("Texts", "Dry run: nothing was sent.")};
// The problem given for the port whose look is under way when Ctrl+C ends a dry run;
// FlashCommand::interrupt reports that port as stopped, and the ports after it are never looked
// at.
inline constexpr Text DryRunStopped{QT_TRANSLATE_NOOP("Texts", "Stopped before the USB driver answered.")};
inline constexpr Text TryHelp{QT_TRANSLATE_NOOP("Texts", "Try 'flash-firmware-cli --help'.")};

// The help (--help): each option's line. The usage before them, the --port
// PATH line and what follows the options differ with the system
// (common/PlatformTexts.h).
inline constexpr Text PortHelp{QT_TRANSLATE_NOOP("Texts",
    "where the machine is attached; repeat it to flash the image into several machines at once "
    "(default: the ports in FLASH_FIRMWARE_PORT, separated by commas, else usb)")};
// The help line of the usb:SERIAL form of --port, the form PlainUsbBesideAnother asks for.
inline constexpr Text PortUsbSerialHelp{QT_TRANSLATE_NOOP("Texts",
    "the FTDI USB chip with that serial number, needed when several are attached (--list-ports "
    "shows them)")};
inline constexpr Text PortUsbPathHelp{QT_TRANSLATE_NOOP("Texts",
    "the FTDI USB chip plugged in at that USB path, as usb@1-1.2: for chips whose serial number "
    "is missing or shared (--list-ports names them so)")};
inline constexpr Text WaitHelp{QT_TRANSLATE_NOOP("Texts",
    "station mode: wait for a machine on each port, flash it, wait until it is unplugged, and "
    "start over; Ctrl+C ends with a tally")};
inline constexpr Text SettleHelp{QT_TRANSLATE_NOOP("Texts",
    "station mode: a machine is flashed once its port has been there and unchanged this long, "
    "and the next one comes after a removal this long (default: 1)")};
inline constexpr Text JsonHelp{QT_TRANSLATE_NOOP("Texts",
    "JSON Lines on standard output, one object per event (see the manual page); messages on "
    "standard error")};
inline constexpr Text QuietHelp{QT_TRANSLATE_NOOP("Texts",
    "print only failures and endings (and the table of several ports): no progress, no "
    "fingerprint, nothing while waiting")};
inline constexpr Text VerboseHelp{QT_TRANSLATE_NOOP("Texts",
    "print each step too, after the seconds since the start: the port's lock taken and "
    "released, opened, line settings applied, drained, closed, and every USB library call "
    "that fails with its status")};
inline constexpr Text YesHelp{QT_TRANSLATE_NOOP("Texts", "send a file of another size without asking")};
inline constexpr Text DryRunHelp{QT_TRANSLATE_NOOP("Texts",
    "check everything up to the first byte (the file, its checksums, each port opened and "
    "closed, the USB chip), say what would be sent where, and send nothing; the exit status is "
    "the one a real run would have by then")};
inline constexpr Text ExpectSha256Help{QT_TRANSLATE_NOOP("Texts", "send FILE only if its SHA-256 is HEX (as its maker published it)")};
inline constexpr Text ListPortsHelp{QT_TRANSLATE_NOOP("Texts", "list the serial ports (with their stable paths) and the USB chips")};
inline constexpr Text NamesOnlyHelp{QT_TRANSLATE_NOOP("Texts",
    "with --list-ports: only the names --port takes, one a line, found without "
    "opening any port (with --json, each port's details without \"opens\")")};
inline constexpr Text HistoryHelp{QT_TRANSLATE_NOOP("Texts", "print the last N transfers of the flash history (20)")};
inline constexpr Text CsvHelp{QT_TRANSLATE_NOOP("Texts",
    "with --history: the rows as CSV for a spreadsheet, with a header row (every row unless N is given)")};
inline constexpr Text DeviceDirHelp{QT_TRANSLATE_NOOP("Texts",
    "look for serial devices in DIR instead of /dev (also the environment variable "
    "FLASH_FIRMWARE_DEVICE_DIR), for example a folder of links to pseudo-terminals")};
inline constexpr Text HelpHelp{QT_TRANSLATE_NOOP("Texts", "show this help")};
inline constexpr Text VersionHelp{QT_TRANSLATE_NOOP("Texts", "show the program's name and version")};


// The transfer.
inline QString sending(const QString &file, qint64 bytes, const QString &destination)
{
    // The multi-argument arg() fills all three markers in one pass, so a percent sign followed by
    // digits inside the file name or destination is kept as written; the byte count is turned into
    // text first because that overload takes only strings.
    return QCoreApplication::translate("Texts", "Sending %1 (%2 bytes) to %3")
        .arg(file, QString::number(bytes), destination);
}
inline QString progressLine(int percent, qint64 taken, qint64 total, const QString &seconds)
{
    // Each chained arg() fills the lowest marker left, and the percent sign after %1 stays because
    // a lone % is no marker: 50, 1024, 2048 and "3.2" give "50% 1024 of 2048 bytes in 3.2
    // seconds".
    return QCoreApplication::translate("Texts", "%1% %2 of %3 bytes in %4 seconds")
        .arg(percent)
        .arg(taken)
        .arg(total)
        .arg(seconds);
}
// The parts of the progress bar's line after the share, each with the space or
// comma that leads it.
inline QString bytesOfTotal(const QString &taken, qint64 total)
{
    // `taken` arrives already formatted by the caller and `total` as a number:
    // bytesOfTotal("1,024", 2048) gives " 1,024 of 2048 bytes".
    return QCoreApplication::translate("Texts", " %1 of %2 bytes").arg(taken).arg(total);
}
// Starts with a comma so the caller can append it straight after the bytes: secondsTaken("3.2")
// gives ", 3.2 s".
inline QString secondsTaken(const QString &seconds) { return QCoreApplication::translate("Texts", ", %1 s").arg(seconds); }
inline QString secondsLeft(const QString &seconds)
{
    return QCoreApplication::translate("Texts", ", %1 s left").arg(seconds);
}
inline constexpr Text ProgrammingItsFlash{QT_TRANSLATE_NOOP("Texts", "The machine is programming its flash.")};
inline QString programmingLeft(int seconds, int fieldWidth = 0)
{
    // A positive fieldWidth right-aligns the number with spaces, so programmingLeft(5, 3) gives
    // "Programming:   5 s left" and the line keeps its length as the count falls from 120; the
    // default 0 adds no padding.
    return QCoreApplication::translate("Texts", "Programming: %1 s left").arg(seconds, fieldWidth);
}
inline constexpr Text StoppingAfterChunk{QT_TRANSLATE_NOOP("Texts", "Stopping after the chunk under way...")};

// The block of several ports on a terminal: a line per port after its name.
inline constexpr Text BlockOpening{QT_TRANSLATE_NOOP("Texts", "opening")};
inline constexpr Text BlockSending{QT_TRANSLATE_NOOP("Texts", "sending")};
inline constexpr Text BlockProgramming{QT_TRANSLATE_NOOP("Texts", "programming its flash")};
inline constexpr Text BlockStopping{QT_TRANSLATE_NOOP("Texts", "stopping after the chunk under way")};

// How each port ended, in the table after several ports and in the block of
// several ports. JSON keeps its own words (common/Ending).
inline QString endingWord(EndingKind kind)
{
    // The switch has no default, so a compiler can warn when a kind is added; Stopped breaks out
    // to the return below, which also answers any value outside the listed kinds, so every path
    // returns a word.
    switch (kind) {
    case EndingKind::Finished:
        return QCoreApplication::translate("Texts", "finished");
    case EndingKind::Failed:
        return QCoreApplication::translate("Texts", "failed");
    case EndingKind::NotOpened:
        return QCoreApplication::translate("Texts", "not opened");
    case EndingKind::Stopped:
        break;
    }
    return QCoreApplication::translate("Texts", "stopped");
}

// The table after several ports.
inline QStringList summaryHeader()
{
    // Five columns in the order of the SummaryRow fields that FlashCommand::allEnded fills: port,
    // device, ending kind, bytes delivered and seconds.
    return {QCoreApplication::translate("Texts", "Port"), QCoreApplication::translate("Texts", "Device"),
            QCoreApplication::translate("Texts", "Ending"), QCoreApplication::translate("Texts", "Bytes"),
            QCoreApplication::translate("Texts", "Seconds")};
}

// A dry run.
inline QString readyToSend(const QString &file, qint64 bytes, const QString &destination)
{
    return QCoreApplication::translate("Texts", "Ready: a real run would send %1 (%2 bytes) to %3")
        .arg(file)
        .arg(bytes)
        .arg(destination);
}

// The station.
inline QString machineAttached(const QString &identity)
{
    return QCoreApplication::translate("Texts", "machine attached: %1").arg(identity);
}
inline constexpr Text WaitingForMachine{QT_TRANSLATE_NOOP("Texts", "waiting for a machine")};
inline constexpr Text WaitingForNextMachine{QT_TRANSLATE_NOOP("Texts", "waiting for the next machine")};
inline constexpr Text WaitingForRemoval{QT_TRANSLATE_NOOP("Texts", "waiting until the machine is unplugged")};
inline QString notReady(const QString &why, bool retrying)
{
    // Two whole sentences instead of one with a variable tail, so each translates as a unit.
    // FlashCommand passes true when a refused open is retried after a second
    // (Machine::notReadyTryingAgain) and false from portNotReady, when the station waits for the
    // port to change. The \n puts the retry note on a line of its own.
    return retrying ? QCoreApplication::translate("Texts", "not ready: %1\ntrying again in a second").arg(why)
                    : QCoreApplication::translate("Texts", "not ready: %1\ntrying again when the port changes").arg(why);
}
inline QString tally(int finished, int failed, int stopped)
{
    // The stopped count appears only when some machine was stopped: tally(3, 1, 0) gives "3
    // finished, 1 failed" and tally(3, 1, 2) gives "3 finished, 1 failed, 2 stopped".
    if (stopped > 0)
        return QCoreApplication::translate("Texts", "%1 finished, %2 failed, %3 stopped")
            .arg(finished)
            .arg(failed)
            .arg(stopped);
    return QCoreApplication::translate("Texts", "%1 finished, %2 failed").arg(finished).arg(failed);
}

// --verbose: a step, after the seconds since the program started.
// `seconds` in the operator's number form (common/Formats).
inline QString stepLine(const QString &seconds, const QString &step)
{
    // Not translated, as it holds only layout: two spaces part the time from the step, filled in
    // one pass, so stepLine("0.42", "opened") gives "0.42 s  opened".
    return QStringLiteral("%1 s  %2").arg(seconds, step);
}
inline QString lockTaken(const QString &lockFile)
{
    return QCoreApplication::translate("Texts", "lock taken: %1").arg(lockFile);
}
inline QString lockReleased(const QString &lockFile)
{
    return QCoreApplication::translate("Texts", "lock released: %1").arg(lockFile);
}
inline QString opened(const QString &device)
{
    // An empty device gives the bare word, so the line never ends in a dangling space.
    return device.isEmpty() ? QCoreApplication::translate("Texts", "opened")
                            : QCoreApplication::translate("Texts", "opened %1").arg(device);
}
inline QString lineSettingsApplied(const QString &settings)
{
    return QCoreApplication::translate("Texts", "line settings applied: %1").arg(settings);
}
inline QString drained(const QString &port)
{
    return QCoreApplication::translate("Texts", "drained: every byte of %1 is on the line").arg(port);
}
inline QString closed(const QString &device)
{
    // As with opened(), an empty device drops the name from the line.
    return device.isEmpty() ? QCoreApplication::translate("Texts", "closed")
                            : QCoreApplication::translate("Texts", "closed %1").arg(device);
}
inline QString usbCallFailed(const QString &callAndStatus)
{
    return QCoreApplication::translate("Texts", "USB library: %1").arg(callAndStatus);
}

// --list-ports.

// --history: the headings of its columns (the history's own column names,
// in capitals), in the operator's language.
inline QStringList historyHeader()
{
    // The array is fixed at compile time and holds the untranslated texts; each call turns all ten
    // into strings, so the headings come out in the language in use at that call.
    static constexpr Text headings[]{
        Text{QT_TRANSLATE_NOOP("Texts", "STARTED")}, Text{QT_TRANSLATE_NOOP("Texts", "PROGRAM")},
        Text{QT_TRANSLATE_NOOP("Texts", "PORT")},    Text{QT_TRANSLATE_NOOP("Texts", "ENDING")},
        Text{QT_TRANSLATE_NOOP("Texts", "BYTES")},   Text{QT_TRANSLATE_NOOP("Texts", "SECONDS")},
        Text{QT_TRANSLATE_NOOP("Texts", "SHA256")},  Text{QT_TRANSLATE_NOOP("Texts", "DEVICE")},
        Text{QT_TRANSLATE_NOOP("Texts", "FILE")},    Text{QT_TRANSLATE_NOOP("Texts", "MESSAGE")}};
    QStringList names;
    for (const Text &heading : headings)
        names << heading.toString();
    return names;
}

// Usage errors.
inline QString notASerialDevice(const QString &path, bool folder)
{
    // `folder` picks one of two whole sentences: the path is a folder, or any other file that is
    // not a character device.
    return folder ? QCoreApplication::translate("Texts", "--port %1 is not a serial device (a folder)").arg(path)
                  : QCoreApplication::translate("Texts", "--port %1 is not a serial device (not a character device)")
                        .arg(path);
}
inline QString sameDeviceTwice(const QString &first, const QString &second, const QString &device)
{
    // One-pass arg() keeps any of the three names from being read as a marker for the others.
    return QCoreApplication::translate("Texts", "--port %1 and --port %2 are the same device %3; one machine per port")
        .arg(first, second, device);
}
inline QString portNamedTwice(const QString &port)
{
    return QCoreApplication::translate("Texts", "--port %1 is named twice; one machine per port").arg(port);
}
// Asks that each chip be named by its serial number or USB path, the forms that PortUsbSerialHelp
// and PortUsbPathHelp describe.
inline constexpr Text PlainUsbBesideAnother{
    QT_TRANSLATE_NOOP("Texts", "--port usb cannot go with another USB port; name each chip by usb:SERIAL or usb@PATH")};
// Put before a usage error about a port that came from the environment.
inline QString portsFromVariable(const QString &variable, const QString &value)
{
    // Ends in a colon and a space so the usage error is appended on the same line, as in
    // 'FLASH_FIRMWARE_PORT is "COM3,COM3": ' followed by that error's text.
    return QCoreApplication::translate("Texts", "%1 is \"%2\": ").arg(variable, value);
}
inline constexpr Text DryRunAlone{
    QT_TRANSLATE_NOOP("Texts", "--dry-run goes with a transfer, not with --wait, --list-ports or --history")};
inline constexpr Text QuietOrVerbose{QT_TRANSLATE_NOOP("Texts", "--quiet and --verbose do not go together")};
inline constexpr Text SettleWithWait{QT_TRANSLATE_NOOP("Texts", "--settle goes with --wait")};
inline QString settleNotSeconds(const QString &value)
{
    return QCoreApplication::translate("Texts", "--settle takes a number of seconds from 0 to 60, not \"%1\"").arg(value);
}
inline constexpr Text ListWithoutWait{QT_TRANSLATE_NOOP("Texts", "--list-ports and --wait do not go together")};
inline QString expectNotSha256(const QString &value)
{
    // A SHA-256 digest is 256 bits, four per hexadecimal digit, hence 64 digits.
    return QCoreApplication::translate("Texts", "--expect-sha256 takes 64 hexadecimal digits, not \"%1\"").arg(value);
}
inline constexpr Text CsvWithHistory{QT_TRANSLATE_NOOP("Texts", "--csv goes with --history")};
inline constexpr Text CsvOrJson{QT_TRANSLATE_NOOP("Texts", "--csv and --json do not go together")};
inline constexpr Text FleetHelp{QT_TRANSLATE_NOOP("Texts",
    "the fleet database (a libpq connection string or URI; default: FLASH_FIRMWARE_FLEET) to which every "
    "row of the flash history also goes; with --history alone: print the fleet's last rows with their station")};
inline constexpr Text ImageHelp{QT_TRANSLATE_NOOP("Texts",
    "with --history --fleet: only the transfers of the image with this SHA-256 (or of this file's)")};
inline constexpr Text FilterHelp{QT_TRANSLATE_NOOP("Texts",
    "with --history (and --fleet): only the transfers whose file, port, ending or device holds TEXT, "
    "whatever its case")};
inline constexpr Text FilterWithHistory{QT_TRANSLATE_NOOP("Texts", "--filter goes with --history")};
inline constexpr Text FleetWithHistory{QT_TRANSLATE_NOOP("Texts",
    "--fleet without a connection string goes with --history")};
inline constexpr Text NoFleetNamed{QT_TRANSLATE_NOOP("Texts",
    "--history --fleet needs the fleet database: set FLASH_FIRMWARE_FLEET or give --fleet CONNINFO")};
inline constexpr Text ImageWithHistory{QT_TRANSLATE_NOOP("Texts", "--image goes with --history")};
inline constexpr Text ImageWithFleet{QT_TRANSLATE_NOOP("Texts", "--image goes with --history --fleet")};
inline QString imageNeither(const QString &given, const QString &error)
{
    // `error` follows the colon as the reason the given text was not taken as an image file
    // either.
    return Texts::Tr::tr("--image takes a SHA-256 (64 hex digits) or an image file; \"%1\" is neither: %2")
        .arg(given, error);
}
// Left in English, unlike historyHeader(), with STATION where the local history has PROGRAM. It is
// inline const rather than constexpr because QStringList is not a literal type, and inline gives
// one list for every file that includes this header.
inline const QStringList FleetHeader{QStringLiteral("STARTED"), QStringLiteral("STATION"), QStringLiteral("PORT"),
                                     QStringLiteral("ENDING"), QStringLiteral("BYTES"), QStringLiteral("SECONDS"),
                                     QStringLiteral("SHA256"), QStringLiteral("DEVICE"), QStringLiteral("FILE"),
                                     QStringLiteral("MESSAGE")};
inline QString historyNoMatch(const QString &file, const QString &filter)
{
    return Texts::Tr::tr("No transfer in %1 holds \"%2\" in its file, port, ending or device.").arg(file, filter);
}
inline QString fleetEmpty(const QString &shown)
{
    return Texts::Tr::tr("The fleet database %1 holds no transfer that matches.").arg(shown);
}
inline constexpr Text HistoryOneNumber{QT_TRANSLATE_NOOP("Texts", "--history takes at most one number")};
inline QString historyNotACount(const QString &value)
{
    return QCoreApplication::translate("Texts", "--history takes a number of rows, not \"%1\"").arg(value);
}
inline constexpr Text ListTakesNoFile{QT_TRANSLATE_NOOP("Texts", "--list-ports takes no file")};
inline constexpr Text NoFile{QT_TRANSLATE_NOOP("Texts", "no firmware file given")};
inline constexpr Text OneFile{QT_TRANSLATE_NOOP("Texts", "one firmware file at a time")};

// A station's ports, each kept for one place for as long as it runs.
inline QString stationPortAtUsbPort(const QString &port, const QString &usbPath, const QString &placePath)
{
    // FlashCommand::tellPlace chooses this for a place pinned by path that also knows its USB
    // port; a place of the same kind without one gets stationPortAtPlace.
    return QCoreApplication::translate("Texts", "%1 is the adapter at USB port %2 (%3) for this station")
        .arg(port, usbPath, placePath);
}
inline QString stationPortAtPlace(const QString &port, const QString &placePath)
{
    return QCoreApplication::translate("Texts", "%1 is the adapter plugged in at %2 for this station").arg(port, placePath);
}
inline QString stationPortAtUsbPath(const QString &port, const QString &usbPath)
{
    // For a place of kind UsbPath, whose path is itself the USB port.
    return QCoreApplication::translate("Texts", "%1 is the adapter at USB port %2 for this station").arg(port, usbPath);
}
inline QString stationPortIsDevice(const QString &port, const QString &device)
{
    // For a place of kind Device, which is known only by its device path.
    return QCoreApplication::translate("Texts", "%1 is %2 for this station (no USB place is known for it)")
        .arg(port, device);
}
inline QString stationPortIsLink(const QString &port, const QString &link)
{
    // For a place of kind Name that has a COM number and a path: a path that is a symbolic link
    // gets this line, any other path the built-in line below.
    return QCoreApplication::translate("Texts", "%1 is the device that the link %2 leads to, for this station")
        .arg(port, link);
}
inline QString stationPortIsBuiltIn(const QString &port, const QString &device)
{
    return QCoreApplication::translate("Texts", "%1 is the built-in port %2 for this station").arg(port, device);
}
// --list-ports: where an adapter is plugged in.
inline constexpr Text NamesOnlyWithList{QT_TRANSLATE_NOOP("Texts", "--names-only goes with --list-ports")};

}  // namespace CliTexts
