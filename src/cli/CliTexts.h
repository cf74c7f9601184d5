#pragma once
// What the command-line program says in its own words: the lines of a
// transfer, a dry run and a station, the listings and the usage errors.
// Texts it shares with the window are in common/Texts.h.

#include <QString>
#include <QStringList>

namespace CliTexts {

inline const QString NothingSent = QStringLiteral("Nothing was sent.");
inline const QString GiveYes = QStringLiteral("Give --yes to send it anyway.");
inline const QString DryRunOver = QStringLiteral("Dry run: nothing was sent.");
inline const QString TryHelp = QStringLiteral("Try 'flash-firmware-cli --help'.");


// The transfer.
inline QString sending(const QString &file, qint64 bytes, const QString &destination)
{
    return QStringLiteral("Sending %1 (%2 bytes) to %3").arg(file, QString::number(bytes), destination);
}
inline QString progressLine(int percent, qint64 taken, qint64 total, const QString &seconds)
{
    return QStringLiteral("%1% %2 of %3 bytes in %4 seconds").arg(percent).arg(taken).arg(total).arg(seconds);
}
inline const QString ProgrammingItsFlash = QStringLiteral("The machine is programming its flash.");
inline QString programmingLeft(int seconds, int fieldWidth = 0)
{
    return QStringLiteral("Programming: %1 s left").arg(seconds, fieldWidth);
}
inline const QString StoppingAfterChunk = QStringLiteral("Stopping after the chunk under way...");

// The block of several ports on a terminal: a line per port after its name.
inline const QString BlockOpening = QStringLiteral("opening");
inline const QString BlockSending = QStringLiteral("sending");
inline const QString BlockProgramming = QStringLiteral("programming its flash");
inline const QString BlockStopping = QStringLiteral("stopping after the chunk under way");

inline const QStringList SummaryHeader{QStringLiteral("Port"), QStringLiteral("Device"), QStringLiteral("Ending"),
                                       QStringLiteral("Bytes"), QStringLiteral("Seconds")};

// A dry run.
inline QString readyToSend(const QString &file, qint64 bytes, const QString &destination)
{
    return QStringLiteral("Ready: a real run would send %1 (%2 bytes) to %3").arg(file).arg(bytes).arg(destination);
}

// The station.
inline QString machineAttached(const QString &identity)
{
    return QStringLiteral("machine attached: %1").arg(identity);
}
inline const QString WaitingForMachine = QStringLiteral("waiting for a machine");
inline const QString WaitingForNextMachine = QStringLiteral("waiting for the next machine");
inline const QString WaitingForRemoval = QStringLiteral("waiting until the machine is unplugged");
inline QString notReady(const QString &why, bool retrying)
{
    return QStringLiteral("not ready: %1\n%2")
        .arg(why, retrying ? QStringLiteral("trying again in a second")
                           : QStringLiteral("trying again when the port changes"));
}
inline QString tally(int finished, int failed, int stopped)
{
    QString text = QStringLiteral("%1 finished, %2 failed").arg(finished).arg(failed);
    if (stopped > 0)
        text += QStringLiteral(", %1 stopped").arg(stopped);
    return text;
}

// --verbose: a step, after the seconds since the program started.
inline QString stepLine(double seconds, const QString &step)
{
    return QStringLiteral("%1 s  %2").arg(seconds, 0, 'f', 3).arg(step);
}
inline QString lockTaken(const QString &lockFile) { return QStringLiteral("lock taken: %1").arg(lockFile); }
inline QString lockReleased(const QString &lockFile) { return QStringLiteral("lock released: %1").arg(lockFile); }
inline QString opened(const QString &device)
{
    return device.isEmpty() ? QStringLiteral("opened") : QStringLiteral("opened %1").arg(device);
}
inline QString lineSettingsApplied(const QString &settings)
{
    return QStringLiteral("line settings applied: %1").arg(settings);
}
inline QString drained(const QString &port) { return QStringLiteral("drained: every byte of %1 is on the line").arg(port); }
inline QString closed(const QString &device)
{
    return device.isEmpty() ? QStringLiteral("closed") : QStringLiteral("closed %1").arg(device);
}
inline QString usbCallFailed(const QString &callAndStatus) { return QStringLiteral("USB library: %1").arg(callAndStatus); }

// --list-ports.
inline QString stablePath(const QString &path) { return QStringLiteral("Stable path: ") + path; }
inline const QString NoUsbChip = QStringLiteral("USB  no FTDI chip attached");
inline QString noUsbDriver(const QString &why) { return QStringLiteral("USB  no driver library: %1").arg(why); }
inline QString usbDriver(const QString &driver) { return QStringLiteral("USB  driver: %1").arg(driver); }

// --history.
inline const QStringList HistoryHeader{QStringLiteral("STARTED"), QStringLiteral("PROGRAM"), QStringLiteral("PORT"),
                                       QStringLiteral("ENDING"),  QStringLiteral("BYTES"),   QStringLiteral("SECONDS"),
                                       QStringLiteral("SHA256"),  QStringLiteral("DEVICE"),  QStringLiteral("FILE"),
                                       QStringLiteral("MESSAGE")};

// Usage errors.
inline QString notASerialDevice(const QString &path, bool folder)
{
    return QStringLiteral("--port %1 is not a serial device (%2)")
        .arg(path, folder ? QStringLiteral("a folder") : QStringLiteral("not a character device"));
}
inline QString sameDeviceTwice(const QString &first, const QString &second, const QString &device)
{
    return QStringLiteral("--port %1 and --port %2 are the same device %3; one machine per port").arg(first, second, device);
}
inline QString portNamedTwice(const QString &port)
{
    return QStringLiteral("--port %1 is named twice; one machine per port").arg(port);
}
inline const QString PlainUsbBesideAnother =
    QStringLiteral("--port usb cannot go with another USB port; name each chip by usb:SERIAL or usb@PATH");
inline QString portsFromVariable(const QString &variable, const QString &value)
{
    return QStringLiteral("%1 is \"%2\": ").arg(variable, value);
}
inline const QString DryRunAlone =
    QStringLiteral("--dry-run goes with a transfer, not with --wait, --list-ports or --history");
inline const QString QuietOrVerbose = QStringLiteral("--quiet and --verbose do not go together");
inline const QString SettleWithWait = QStringLiteral("--settle goes with --wait");
inline QString settleNotSeconds(const QString &value)
{
    return QStringLiteral("--settle takes a number of seconds from 0 to 60, not \"%1\"").arg(value);
}
inline const QString ListWithoutWait = QStringLiteral("--list-ports and --wait do not go together");
inline QString expectNotSha256(const QString &value)
{
    return QStringLiteral("--expect-sha256 takes 64 hexadecimal digits, not \"%1\"").arg(value);
}
inline const QString HistoryOneNumber = QStringLiteral("--history takes at most one number");
inline QString historyNotACount(const QString &value)
{
    return QStringLiteral("--history takes a number of rows, not \"%1\"").arg(value);
}
inline const QString ListTakesNoFile = QStringLiteral("--list-ports takes no file");
inline const QString NoFile = QStringLiteral("no firmware file given");
inline const QString OneFile = QStringLiteral("one firmware file at a time");

}  // namespace CliTexts
